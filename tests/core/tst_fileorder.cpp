// File order, folder listing, and grouping of companion files.
#include "core/datepattern.h"
#include "core/filename.h"
#include "core/filepath.h"
#include "core/fileorder.h"
#include "core/kregex.h"
#include "core/mediakinds.h"
#include "tests/support/tempfolder.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using Groups = QList<QStringList>;

namespace {

// The order written out step by step with regular expressions, to check the hand-made
// split and the precomputed keys against.
bool referenceLessThan(const QString &a, const QString &b)
{
    static const QRegularExpression split =
        kregex(QStringLiteral("^(.+)(\\.(?:\\d|%1)+)\\z").arg(QLatin1String(kWordClass)));
    const auto parts = [](const QString &name) {
        const QRegularExpressionMatch m = split.match(name.toLower());
        return m.hasMatch() ? std::make_pair(m.captured(1), m.captured(2))
                            : std::make_pair(QString(), QString());
    };
    const auto [baseA, extA] = parts(a);
    const auto [baseB, extB] = parts(b);
    if (baseA != baseB)
        return baseA < baseB;
    if (isAudioFile(a) != isAudioFile(b))
        return isAudioFile(a);
    return extA < extB;
}

// Grouping as a walk over texts: a head's group grows into "head:member:member", and a
// later head compares its key with that whole text. Counts how often a head took in a
// text that was already a group, so the random test can show it reached that case.
QStringList referenceGroup(QStringList items, int mode, int *groupsTakenIn = nullptr)
{
    if (mode != ExactMatching && mode != NumberMatching)
        return items;
    static const QRegularExpression jpeg =
        kregex(QStringLiteral("(.+)\\.(jpg|jpeg)\\z"), Qt::CaseInsensitive);
    static const QRegularExpression extension =
        kregex(QStringLiteral("(.+)\\.(?:\\d|%1)+\\z").arg(QLatin1String(kWordClass)));
    static const QRegularExpression nonDigit = kregex(QStringLiteral("\\D"));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QRegularExpressionMatch head = jpeg.match(items.at(i));
        if (!head.hasMatch())
            continue;
        QString key = head.captured(1);
        if (mode == NumberMatching)
            key.remove(nonDigit);
        for (qsizetype j = 0; j < items.size();) {
            if (j == i) {
                ++j;
                continue;
            }
            const QRegularExpressionMatch m = extension.match(items.at(j));
            QString other = m.hasMatch() ? m.captured(1) : QString();
            if (mode == NumberMatching)
                other.remove(nonDigit);
            if (key.compare(other, Qt::CaseInsensitive) != 0) {
                ++j;
                continue;
            }
            if (groupsTakenIn && items.at(j).contains(u':'))
                ++*groupsTakenIn;
            items[i] += u':' + items.at(j);
            if (j < i)
                --i;
            items.removeAt(j);
        }
    }
    return items;
}

QStringList texts(const Groups &groups)
{
    QStringList list;
    for (const QStringList &group : groups)
        list.append(groupText(group));
    return list;
}

QString pick(QRandomGenerator &random, const QStringList &pool)
{
    return pool.at(random.bounded(int(pool.size())));
}

// Names from a few bases and extensions, so that equal keys, case variants, digit
// variants and extension-less names meet often. A few hold ":", the way a group text
// looks, so that a JPEG named like a group's text can take that group in.
QString randomName(QRandomGenerator &random)
{
    static const QStringList bases{
        "IMG_1", "img_1", "IMG_11", "DSC_0042", "IMG0042", "a", "A", "a1", "B1", "b", "1",
        "11", "111", "x.1", "", "a.jpg:a", "1.JPG:B1",
        "\u00DF",       // sharp s: folds to itself, never to "ss"
        "SS",
        "\u212A", "k",  // Kelvin sign folds to k
        "\u03C2", "\u03A3", // final sigma and capital sigma fold to sigma
        "\u0661",       // Arabic-Indic one: a decimal digit
        "\U0001D7CF",   // mathematical bold one: a digit outside the 16-bit range
        "\u00E9"};
    static const QStringList extensions{".jpg", ".JPEG", ".Jpg", ".jpeg", ".wav", ".WAV",
                                        ".mov", ".png", ".mp3", "", "", ".b-c", ".tar.gz",
                                        ".\u0301"};
    QString name = pick(random, bases);
    if (random.bounded(4) == 0)
        name += pick(random, bases);
    return name + pick(random, extensions);
}

QStringList randomNames(QRandomGenerator &random, int maxCount)
{
    QStringList names;
    const int count = random.bounded(maxCount + 1);
    for (int i = 0; i < count; ++i)
        names.append(randomName(random));
    return names;
}

} // namespace

class tst_FileOrder : public QObject
{
    Q_OBJECT
private slots:
    void order_data();
    void order();
    void sortsExampleFolder();
    void comparatorMatchesReference();
    void sortMatchesComparator();

    void listsFilesOnly();
    void listsNothingForMissingFolder();
    void listsExactBytes();
    void quickCaseMatchesQt_data();
    void quickCaseMatchesQt();

    void grouping_data();
    void grouping();
    void groupingMatchesReference_data();
    void groupingMatchesReference();

    void sortIntoLists_data();
    void sortIntoLists();
};

// Each row: a must come strictly before b, or neither before the other.
void tst_FileOrder::order_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("audio first on equal base") << "a.wav" << "a.jpg" << false;
    QTest::newRow("audio first, letter case ignored") << "IMG_1.wav" << "IMG_1.JPG" << false;
    QTest::newRow("audio first, not by extension") << "a.wav" << "a.avi" << false;
    QTest::newRow("then extension") << "IMG_1.JPG" << "IMG_1.mov" << false;
    QTest::newRow("two audio by extension") << "a.mp3" << "a.wav" << false;
    QTest::newRow("base before audio") << "a.png" << "b.wav" << false;
    QTest::newRow("letter case ignored") << "a.png" << "B.jpg" << false;
    QTest::newRow("no extension, empty base") << "x" << "a.jpg" << false;
    QTest::newRow("hidden audio has empty base") << ".wav" << "x" << false;
    QTest::newRow("shorter base first") << "a.jpg" << "a-1.aac" << false;
    QTest::newRow("only the last extension splits") << "a.txt" << "a.tar.gz" << false;
    QTest::newRow("non-word tail is no extension") << "z.b-c" << "a.jpg" << false;
    QTest::newRow("code units, not code points") << "\U0001F600.jpg" << "\uFF21.jpg" << false;
    QTest::newRow("accent after z") << "z.jpg" << "\u00E9.jpg" << false;
    QTest::newRow("case variants equal") << "A.JPG" << "a.jpg" << true;
    QTest::newRow("no extensions equal") << "x" << "y" << true;
}

void tst_FileOrder::order()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(fileNameLessThan(a, b), !equal);
    QVERIFY(!fileNameLessThan(b, a));
    QCOMPARE(fileOrderKey(a) < fileOrderKey(b), !equal);
    QVERIFY(!(fileOrderKey(b) < fileOrderKey(a)));
}

void tst_FileOrder::sortsExampleFolder()
{
    QStringList names{"IMG_1.mov", "B.jpg", "IMG_1.JPG", "a.png", "x", "IMG_1.wav", "a.jpg", "a.wav"};
    sortFileNames(names);
    QCOMPARE(names, (QStringList{"x", "a.wav", "a.jpg", "a.png", "B.jpg", "IMG_1.wav", "IMG_1.JPG",
                                 "IMG_1.mov"}));
}

void tst_FileOrder::comparatorMatchesReference()
{
    QRandomGenerator random(20140101);
    static const QStringList extra{"\u0130.jpg", "i.jpg", ".jpg", "a.", "a..wav", "A.MP3", "\U0001F600"};
    for (int round = 0; round < 200; ++round) {
        QStringList names = randomNames(random, 12);
        names.append(pick(random, extra));
        for (const QString &a : std::as_const(names)) {
            for (const QString &b : std::as_const(names))
                QVERIFY2(fileNameLessThan(a, b) == referenceLessThan(a, b),
                         qPrintable(a + " vs " + b));
        }
    }
}

void tst_FileOrder::sortMatchesComparator()
{
    QRandomGenerator random(4711);
    for (int round = 0; round < 200; ++round) {
        const QStringList input = randomNames(random, 40);
        QStringList fast = input;
        sortFileNames(fast);
        QStringList slow = input;
        std::sort(slow.begin(), slow.end(), fileNameLessThan);

        QStringList fastSorted = fast, inputSorted = input;
        fastSorted.sort();
        inputSorted.sort();
        QCOMPARE(fastSorted, inputSorted); // nothing lost or doubled
        // Names with equal keys may stand in either order; their keys may not.
        QCOMPARE(fast.size(), slow.size());
        for (qsizetype i = 0; i < fast.size(); ++i) {
            const FileOrderKey f = fileOrderKey(fast.at(i));
            const FileOrderKey s = fileOrderKey(slow.at(i));
            QVERIFY2(f.base() == s.base() && f.extension() == s.extension() && f.audio == s.audio,
                     qPrintable(fast.join('|') + " / " + slow.join('|')));
        }
    }
}

void tst_FileOrder::listsFilesOnly()
{
    TempFolder folder;
    QVERIFY(folder.add("a.jpg"));
    QVERIFY(folder.add("b c.wav"));
    QVERIFY(folder.add("a:b.jpg"));
    QVERIFY(folder.add(".hidden.jpg"));
    QVERIFY(QDir(folder.path()).mkdir("sub.jpg"));
    QVERIFY(folder.add("sub.jpg/inner.jpg"));
    QVERIFY(QFile::link(folder.filePath("a.jpg"), folder.filePath("link.jpg")));
    QVERIFY(QFile::link(folder.filePath("gone.jpg"), folder.filePath("broken.jpg")));
    QVERIFY(QFile::link(folder.filePath("sub.jpg"), folder.filePath("folderlink")));

    QStringList names = listFolderFiles(folder.path());
    names.sort();
    QCOMPARE(names, (QStringList{"a.jpg", "a:b.jpg", "b c.wav", "link.jpg"}));
}

void tst_FileOrder::listsNothingForMissingFolder()
{
    TempFolder folder;
    QVERIFY(folder.add("a.jpg"));
    QCOMPARE(listFolderFiles(folder.filePath("missing")), QStringList());
    QCOMPARE(listFolderFiles(folder.filePath("a.jpg")), QStringList());
    QCOMPARE(listFolderFiles(QString()), QStringList());
}

// Names that are not UTF-8 come back as the very bytes they are, also from a folder whose
// own name is not UTF-8, and never as the names that merely show alike.
void tst_FileOrder::listsExactBytes()
{
    TempFolder folder;
    const QString sub = folder.filePath(decodeFileName("Ordner_\xe4"));
    QCOMPARE(::mkdir(encodeFileName(sub).constData(), 0700), 0);
    QStringList names{decodeFileName("Urlaub_M\xfcnchen.jpg"), decodeFileName("bad\xff\xfe.jpg"),
                      QStringLiteral("bad\uFFFD\uFFFD.jpg")};
    const auto removeAll = qScopeGuard([&] {
        for (const QString &name : std::as_const(names))
            ::unlink(encodeFileName(sub + u'/' + name).constData());
        ::rmdir(encodeFileName(sub).constData());
    });
    for (const QString &name : std::as_const(names))
        QVERIFY(folder.add(QFileInfo(sub).fileName() + u'/' + name));
    names.sort();

    QStringList files = listFolderFiles(sub);
    files.sort();
    QCOMPARE(files, names);
    QStringList entries = listFolderEntryNames(sub);
    entries.sort();
    QCOMPARE(entries, names);
    QVERIFY(listFolderEntryNames(folder.path()).contains(QFileInfo(sub).fileName()));
}

// The quick way for ASCII names gives what Qt gives, and every other name takes Qt's way.
void tst_FileOrder::quickCaseMatchesQt_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("capitals") << "IMG_0001.JPG";
    QTest::newRow("no capitals") << "2014.11.29-13.05.07.jpg";
    QTest::newRow("empty") << "";
    QTest::newRow("null") << QString();
    QTest::newRow("all ASCII around the letters") << "AZ@[`{az09~";
    QTest::newRow("umlaut") << u"M\u00DCNCHEN.JPG"_qs;
    QTest::newRow("sharp s folds to two letters") << u"Stra\u00DFe.JPG"_qs;
    QTest::newRow("dotted capital I lowers to two units") << u"\u0130MG.JPG"_qs;
    QTest::newRow("kelvin sign") << u"\u212A.jpg"_qs;
    QTest::newRow("kept byte") << "A" + QString(QChar(0xDCFC)) + "B.JPG";
}

void tst_FileOrder::quickCaseMatchesQt()
{
    QFETCH(QString, name);
    QCOMPARE(lowerCased(name), name.toLower());
    QCOMPARE(caseFolded(name), name.toCaseFolded());
}

void tst_FileOrder::grouping_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Groups>("groups");
    using L = QStringList;

    const L trio{"IMG_1.wav", "IMG_1.JPG", "IMG_1.mov"};
    QTest::newRow("exact: head first, members in list order")
        << trio << int(ExactMatching) << Groups{{"IMG_1.JPG", "IMG_1.wav", "IMG_1.mov"}};
    QTest::newRow("no grouping") << trio << int(NoGrouping) << Groups{{"IMG_1.wav"}, {"IMG_1.JPG"}, {"IMG_1.mov"}};
    QTest::newRow("unknown mode") << trio << 3 << Groups{{"IMG_1.wav"}, {"IMG_1.JPG"}, {"IMG_1.mov"}};
    QTest::newRow("exact: members before and after, positions kept")
        << L{"a.mov", "a.wav", "a.jpg", "b.txt", "A.PNG", "c.jpg", "c"} << int(ExactMatching)
        << Groups{{"a.jpg", "a.mov", "a.wav", "A.PNG"}, {"b.txt"}, {"c.jpg"}, {"c"}};
    QTest::newRow("exact: a second JPEG is a member")
        << L{"a.jpg", "b.wav", "a.jpeg", "A.JPG"} << int(ExactMatching)
        << Groups{{"a.jpg", "a.jpeg", "A.JPG"}, {"b.wav"}};
    QTest::newRow("exact: only the last extension counts")
        << L{"x.jpg", "x.tar.gz", "x.tar.jpg"} << int(ExactMatching)
        << Groups{{"x.jpg"}, {"x.tar.jpg", "x.tar.gz"}};
    QTest::newRow("exact: different digits stay apart")
        << L{"DSC_0042.jpg", "IMG0042.wav"} << int(ExactMatching)
        << Groups{{"DSC_0042.jpg"}, {"IMG0042.wav"}};
    QTest::newRow("number: same digits, different letters")
        << L{"DSC_0042.jpg", "IMG0042.wav"} << int(NumberMatching)
        << Groups{{"DSC_0042.jpg", "IMG0042.wav"}};
    QTest::newRow("number: leading zeros count")
        << L{"DSC_0042.jpg", "IMG42.wav"} << int(NumberMatching)
        << Groups{{"DSC_0042.jpg"}, {"IMG42.wav"}};
    QTest::newRow("number: no digits gathers no digits and no extension")
        << L{"a.wav", "b.jpg", "c", "d1.wav", "e.png", "x.jpeg"} << int(NumberMatching)
        << Groups{{"b.jpg", "a.wav", "c", "e.png", "x.jpeg"}, {"d1.wav"}};
    QTest::newRow("exact: no extension never joins")
        << L{"b.jpg", "b", "c"} << int(ExactMatching) << Groups{{"b.jpg"}, {"b"}, {"c"}};
    for (int mode : {int(ExactMatching), int(NumberMatching)}) {
        QTest::addRow("mode %d: no JPEG, no head", mode)
            << L{"a.png", "a.wav", "a.mov"} << mode << Groups{{"a.png"}, {"a.wav"}, {"a.mov"}};
        QTest::addRow("mode %d: bare .jpg heads nothing", mode)
            << L{".jpg", ".jpeg", "a.wav"} << mode << Groups{{".jpg"}, {".jpeg"}, {"a.wav"}};
        QTest::addRow("mode %d: name with colon stays whole", mode)
            << L{"a:b1.jpg", "a:b1.wav"} << mode << Groups{{"a:b1.jpg", "a:b1.wav"}};
    }
    // A group's text ends in its last member's extension; a later JPEG whose key is the
    // text before it takes in the whole group.
    QTest::newRow("number: later head takes in a group")
        << L{"A1.jpg", "B1.wav", "C11.jpg"} << int(NumberMatching)
        << Groups{{"C11.jpg", "A1.jpg", "B1.wav"}};
    QTest::newRow("exact: later head takes in a group")
        << L{"a.jpg", "a.wav", "a.jpg:a.jpg"} << int(ExactMatching)
        << Groups{{"a.jpg:a.jpg", "a.jpg", "a.wav"}};
}

void tst_FileOrder::grouping()
{
    QFETCH(QStringList, items);
    QFETCH(int, mode);
    QFETCH(Groups, groups);
    QCOMPARE(groupFiles(items, mode), groups);
}

void tst_FileOrder::groupingMatchesReference_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<int>("rounds");
    QTest::newRow("exact, short lists") << int(ExactMatching) << 10 << 1000;
    QTest::newRow("exact, long lists") << int(ExactMatching) << 60 << 60;
    QTest::newRow("number, short lists") << int(NumberMatching) << 10 << 1000;
    QTest::newRow("number, long lists") << int(NumberMatching) << 60 << 60;
}

void tst_FileOrder::groupingMatchesReference()
{
    QFETCH(int, mode);
    QFETCH(int, maxCount);
    QFETCH(int, rounds);
    QRandomGenerator random(quint32(1000 * mode + maxCount));
    int groupsTakenIn = 0;
    for (int round = 0; round < rounds; ++round) {
        const QStringList items = randomNames(random, maxCount);
        const QStringList expected = referenceGroup(items, mode, &groupsTakenIn);
        const Groups groups = groupFiles(items, mode);
        QVERIFY2(texts(groups) == expected,
                 qPrintable(items.join('|') + "\n got " + texts(groups).join('|') + "\n want "
                            + expected.join('|')));
        qsizetype total = 0;
        for (const QStringList &group : groups)
            total += group.size();
        QCOMPARE(total, items.size());
    }
    // The rare case of a whole group joining a later head must have come up.
    QVERIFY2(groupsTakenIn > 0, "no group joined a later head");
}

void tst_FileOrder::sortIntoLists_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("workFiles");
    QTest::addColumn<Groups>("unrenamed");
    using L = QStringList;

    const L folder{"IMG_1.mov", "2014.11.29-13.05.07-Paris.wav", "IMG_1.JPG", "2014.11.29.jpg",
                   "IMG_1.wav", "141129_130507.jpg", "2014.11.29-13.05.07.jpg"};
    QTest::newRow("built-in pattern, exact")
        << folder << QString(kDefaultDatePattern) << int(ExactMatching)
        << L{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07-Paris.wav"}
        << Groups{{"141129_130507.jpg"}, {"2014.11.29.jpg"}, {"IMG_1.JPG", "IMG_1.wav", "IMG_1.mov"}};
    QTest::newRow("built-in pattern, no grouping")
        << folder << QString(kDefaultDatePattern) << int(NoGrouping)
        << L{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07-Paris.wav"}
        << Groups{{"141129_130507.jpg"}, {"2014.11.29.jpg"}, {"IMG_1.wav"}, {"IMG_1.JPG"}, {"IMG_1.mov"}};
    // Work files never join a group: under the built-in pattern the two names dated
    // 13.05.07 carry the same digits but stay single work files; under another pattern
    // they are unrenamed and group.
    QTest::newRow("built-in pattern, number")
        << folder << QString(kDefaultDatePattern) << int(NumberMatching)
        << L{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07-Paris.wav"}
        << Groups{{"141129_130507.jpg"}, {"2014.11.29.jpg"}, {"IMG_1.JPG", "IMG_1.wav", "IMG_1.mov"}};
    QTest::newRow("short pattern, number")
        << folder << QStringLiteral("YYMMDD_hhmmss") << int(NumberMatching)
        << L{"141129_130507.jpg"}
        << Groups{{"2014.11.29.jpg"}, {"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07-Paris.wav"},
                  {"IMG_1.JPG", "IMG_1.wav", "IMG_1.mov"}};
    QTest::newRow("empty folder") << L{} << QString(kDefaultDatePattern) << int(ExactMatching)
                                  << L{} << Groups{};
}

void tst_FileOrder::sortIntoLists()
{
    QFETCH(QStringList, names);
    QFETCH(QString, pattern);
    QFETCH(int, mode);
    QFETCH(QStringList, workFiles);
    QFETCH(Groups, unrenamed);
    const FolderLists lists = ::sortIntoLists(names, pattern, mode);
    QCOMPARE(lists.workFiles, workFiles);
    QCOMPARE(lists.unrenamed, unrenamed);
}

QTEST_GUILESS_MAIN(tst_FileOrder)
#include "tst_fileorder.moc"
