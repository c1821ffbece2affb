// The settings store: keys, defaults, array layout and the list operations, also on a
// store that was edited by hand.
#include "core/settings.h"

#include "tests/support/testsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
const QString builtIn = QStringLiteral("YYYY.MM.DD-hh.mm.ss");
const QString commandGroup = QStringLiteral("slideshowUserDefinedCommand");
const QString viewerGroup = QStringLiteral("slideshowUserDefinedViewer");

// Every key below group (relative to it), sorted.
QStringList keysUnder(const QString &group)
{
    QSettings &settings = settingsStore();
    settings.beginGroup(group);
    QStringList keys = settings.allKeys();
    settings.endGroup();
    keys.sort();
    return keys;
}

// The keys an array of n elements named name occupies, relative to its group.
QStringList arrayKeys(const QString &name, int n)
{
    QStringList keys{name + "/size"};
    for (int i = 1; i <= n; ++i)
        keys << QStringLiteral("%1/%2/%1").arg(name).arg(i);
    keys.sort();
    return keys;
}

// Replaces the store's file by ini, as a user with a text editor would, and makes the
// store read it again (a sync without pending changes re-reads the file).
bool handEdit(const QByteArray &ini)
{
    settingsStore().sync();
    // The store makes its folder only when it first writes, and a test run alone may be first.
    QDir().mkpath(QFileInfo(settingsFilePath()).path());
    QFile file(settingsFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ini) != ini.size())
        return false;
    file.close();
    settingsStore().sync();
    return settingsStore().status() == QSettings::NoError;
}

void storePatterns(const QStringList &patterns)
{
    for (const QString &pattern : patterns)
        addDatePattern(pattern);
}

// Writes pending changes to the file and reads them back from it, so that what a test
// reads next has been through the file's text form.
void roundTripThroughFile()
{
    settingsStore().sync();
    settingsStore().sync();
}

struct SizeSetting
{
    int (*read)();
    void (*write)(int);
    void (*reset)();
    bool (*has)();
    int (*readBounded)();
};

const SizeSetting sizeSettings[] = {
    {readImageIconSize, writeImageIconSize, resetImageIconSize, hasImageIconSize,
     readBoundedImageIconSize},
    {readFirstAndLastImageSize, writeFirstAndLastImageSize, resetFirstAndLastImageSize,
     hasFirstAndLastImageSize, readBoundedFirstAndLastImageSize},
};
} // namespace

class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void theOneStore();
    void emptyStoreReadsDefaults();
    void startMessage();
    void imageSizes_data();
    void imageSizes();
    void boundedImageSizes_data();
    void boundedImageSizes();
    void advanceSeconds_data();
    void advanceSeconds();

    void selectedIndex();
    void addAndEditPatterns();
    void removeDatePattern_data();
    void removeDatePattern();

    void stringArrayLayout();
    void textsSurviveTheFile();

    void commandRecords();
    void removeCommand_data();
    void removeCommand();
    void moveCommand_data();
    void moveCommand();
    void viewerRecords();

    void handEditedSelectedIndex_data();
    void handEditedSelectedIndex();
    void handEditedArraySize_data();
    void handEditedArraySize();
    void handEditedRecordArrays();

    void notARegularFile_data();
    void notARegularFile();
};

void tst_Settings::initTestCase()
{
    isolateSettings();
}

void tst_Settings::init()
{
    clearSettings();
}

void tst_Settings::theOneStore()
{
    QSettings &store = settingsStore();
    QCOMPARE(&store, &settingsStore());
    QCOMPARE(store.organizationName(), QStringLiteral("Ostrelund"));
    QCOMPARE(store.applicationName(), QStringLiteral("Kestrune"));
    QCOMPARE(store.format(), QSettings::NativeFormat);
    QCOMPARE(store.scope(), QSettings::UserScope);
#ifdef Q_OS_LINUX
    const QFileInfo file(settingsFilePath());
    QCOMPARE(file.fileName(), QStringLiteral("Kestrune.conf"));
    QCOMPARE(file.dir().dirName(), QStringLiteral("Ostrelund"));
#endif
}

void tst_Settings::emptyStoreReadsDefaults()
{
    QCOMPARE(readDatePatterns(), QStringList{builtIn});
    QCOMPARE(readSelectedDatePatternIndex(), 0);
    QCOMPARE(readSelectedDatePattern(), builtIn);
    QCOMPARE(readImageIconSize(), 75);
    QCOMPARE(readFirstAndLastImageSize(), 200);
    QVERIFY(!hasImageIconSize());
    QVERIFY(!hasFirstAndLastImageSize());
    QCOMPARE(readUserDefinedCommandKeys(), QStringList());
    QCOMPARE(readUserDefinedViewerKeys(), QStringList());
    QCOMPARE(readHideStartMessage(), false);
    // Defaults are never written, not even by reading them.
    QCOMPARE(settingsStore().allKeys(), QStringList());
}

void tst_Settings::startMessage()
{
    writeHideStartMessage(true);
    QCOMPARE(readHideStartMessage(), true);
    writeHideStartMessage(false);
    QCOMPARE(readHideStartMessage(), false);
    QVERIFY(settingsStore().contains("hideStartMessage"));
    roundTripThroughFile();
    QCOMPARE(readHideStartMessage(), false);
}

void tst_Settings::imageSizes_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("defaultSize");
    QTest::newRow("icon size") << 0 << "mainGui/imageIconSize" << 75;
    QTest::newRow("first and last size") << 1 << "mainGui/firstAndLastImageSize" << 200;
}

void tst_Settings::imageSizes()
{
    QFETCH(int, which);
    QFETCH(QString, key);
    QFETCH(int, defaultSize);
    const SizeSetting &size = sizeSettings[which];

    size.write(120);
    QCOMPARE(size.read(), 120);
    QVERIFY(size.has());
    QCOMPARE(settingsStore().allKeys(), QStringList{key});
    roundTripThroughFile();
    QCOMPARE(size.read(), 120);

    // Writing the default is a choice of the user and is kept; only a reset removes it.
    size.write(defaultSize);
    QVERIFY(size.has());
    size.reset();
    QVERIFY(!size.has());
    QCOMPARE(settingsStore().allKeys(), QStringList());
    QCOMPARE(size.read(), defaultSize);

    settingsStore().setValue(key, "abc");
    QCOMPARE(size.read(), 0);
}

void tst_Settings::advanceSeconds_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<int>("seconds");
    QTest::newRow("absent") << QVariant() << 5;
    QTest::newRow("chosen") << QVariant(12) << 12;
    QTest::newRow("as text in the file") << QVariant("30") << 30;
    QTest::newRow("hand-edited 0") << QVariant(0) << 1;
    QTest::newRow("hand-edited huge") << QVariant(1000000) << 3600;
    QTest::newRow("not a number") << QVariant("soon") << 5;
}

void tst_Settings::advanceSeconds()
{
    QFETCH(QVariant, stored);
    QFETCH(int, seconds);
    if (stored.isValid())
        settingsStore().setValue(QStringLiteral("slideshow/advanceSeconds"), stored);
    roundTripThroughFile();
    QCOMPARE(readSlideshowAdvanceSeconds(), seconds);
    writeSlideshowAdvanceSeconds(7);
    QCOMPARE(settingsStore().allKeys(), QStringList{"slideshow/advanceSeconds"});
    QCOMPARE(readSlideshowAdvanceSeconds(), 7);
}

void tst_Settings::boundedImageSizes_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<int>("bounded");

    QTest::newRow("icon absent") << 0 << QVariant() << 75;
    QTest::newRow("icon field emptied") << 0 << QVariant(0) << 25;
    QTest::newRow("icon on the way to 50") << 0 << QVariant(5) << 25;
    QTest::newRow("icon smallest") << 0 << QVariant(25) << 25;
    QTest::newRow("icon largest") << 0 << QVariant(200) << 200;
    QTest::newRow("icon hand-edited huge") << 0 << QVariant(5000) << 200;
    QTest::newRow("icon negative") << 0 << QVariant(-40) << 25;
    QTest::newRow("first and last absent") << 1 << QVariant() << 200;
    QTest::newRow("first and last emptied") << 1 << QVariant(0) << 100;
    QTest::newRow("first and last inside") << 1 << QVariant(321) << 321;
    QTest::newRow("first and last huge") << 1 << QVariant(99999) << 500;
}

// The views draw with what these give, so a half-typed or emptied field never makes
// 1-pixel pictures; the store keeps what the user typed.
void tst_Settings::boundedImageSizes()
{
    QFETCH(int, which);
    QFETCH(QVariant, stored);
    QFETCH(int, bounded);
    const SizeSetting &size = sizeSettings[which];
    if (stored.isValid())
        size.write(stored.toInt());
    QCOMPARE(size.readBounded(), bounded);
    QCOMPARE(size.has(), stored.isValid());
    if (stored.isValid())
        QCOMPARE(size.read(), stored.toInt());
}

void tst_Settings::selectedIndex()
{
    storePatterns({"A", "B"});
    writeSelectedDatePatternIndex(2);
    QCOMPARE(settingsStore().value("datePattern/selectedIndex").toInt(), 2);
    QCOMPARE(readSelectedDatePatternIndex(), 2);
    QCOMPARE(readSelectedDatePattern(), QStringLiteral("B"));

    writeSelectedDatePatternIndex(0);
    QVERIFY(!settingsStore().contains("datePattern/selectedIndex"));
    QCOMPARE(readSelectedDatePatternIndex(), 0);
    QCOMPARE(readSelectedDatePattern(), builtIn);
}

void tst_Settings::addAndEditPatterns()
{
    // No checks here: a duplicate and an empty text are stored as given.
    storePatterns({"A", "A", ""});
    QCOMPARE(readDatePatterns(), (QStringList{builtIn, "A", "A", ""}));
    QCOMPARE(keysUnder("datePattern"), arrayKeys("list", 3));
    QCOMPARE(settingsStore().value("datePattern/list/2/list").toString(), QStringLiteral("A"));

    writeSelectedDatePatternIndex(2);
    editDatePattern(3, "C");
    addDatePattern("D");
    QCOMPARE(readDatePatterns(), (QStringList{builtIn, "A", "A", "C", "D"}));
    QCOMPARE(readSelectedDatePatternIndex(), 2);

    // The built-in pattern and rows that do not exist are left alone.
    editDatePattern(0, "X");
    editDatePattern(5, "X");
    editDatePattern(-1, "X");
    QCOMPARE(readDatePatterns(), (QStringList{builtIn, "A", "A", "C", "D"}));
}

void tst_Settings::removeDatePattern_data()
{
    using L = QStringList;
    QTest::addColumn<L>("stored");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("index");
    QTest::addColumn<L>("storedAfter");
    QTest::addColumn<int>("selectedAfter"); // the raw entry; 0 means absent

    QTest::newRow("before the active one") << L{"A", "B", "C"} << 2 << 1 << L{"B", "C"} << 1;
    QTest::newRow("the active one") << L{"A", "B", "C"} << 2 << 2 << L{"A", "C"} << 0;
    QTest::newRow("after the active one") << L{"A", "B", "C"} << 2 << 3 << L{"A", "B"} << 2;
    QTest::newRow("last stored, active") << L{"A"} << 1 << 1 << L{} << 0;
    QTest::newRow("last stored, built-in active") << L{"A"} << 0 << 1 << L{} << 0;
    QTest::newRow("built-in refused") << L{"A", "B"} << 2 << 0 << L{"A", "B"} << 2;
    QTest::newRow("beyond the list refused") << L{"A", "B"} << 2 << 3 << L{"A", "B"} << 2;
}

void tst_Settings::removeDatePattern()
{
    QFETCH(QStringList, stored);
    QFETCH(int, selected);
    QFETCH(int, index);
    QFETCH(QStringList, storedAfter);
    QFETCH(int, selectedAfter);

    storePatterns(stored);
    writeSelectedDatePatternIndex(selected);
    ::removeDatePattern(index);

    QCOMPARE(readDatePatterns(), QStringList{builtIn} + storedAfter);
    QCOMPARE(settingsStore().value("datePattern/selectedIndex", 0).toInt(), selectedAfter);
    QCOMPARE(settingsStore().contains("datePattern/selectedIndex"), selectedAfter != 0);
    if (storedAfter.isEmpty()) {
        QCOMPARE(keysUnder("datePattern"), QStringList());
        QCOMPARE(readSelectedDatePattern(), builtIn);
    } else {
        QStringList expected = arrayKeys("list", int(storedAfter.size()));
        if (selectedAfter != 0)
            expected << "selectedIndex";
        expected.sort();
        QCOMPARE(keysUnder("datePattern"), expected);
    }
}

void tst_Settings::stringArrayLayout()
{
    QSettings &settings = settingsStore();
    settings.setValue("g/other", "kept");
    settings.beginGroup("g");
    writeStringArray(settings, "arr", {"a", "b", "c"});
    settings.endGroup();
    QCOMPARE(keysUnder("g"), arrayKeys("arr", 3) + QStringList{"other"});
    QCOMPARE(settings.value("g/arr/size").toInt(), 3);
    QCOMPARE(settings.value("g/arr/2/arr").toString(), QStringLiteral("b"));

    // A shorter list leaves nothing of the longer one, strays below the name included.
    settings.setValue("g/arr/9/arr", "stray");
    settings.setValue("g/arr/extra", "stray");
    settings.beginGroup("g");
    writeStringArray(settings, "arr", {"x"});
    QCOMPARE(readStringArray(settings, "arr"), QStringList{"x"});
    settings.endGroup();
    QCOMPARE(keysUnder("g"), arrayKeys("arr", 1) + QStringList{"other"});

    settings.beginGroup("g");
    writeStringArray(settings, "arr", {});
    settings.endGroup();
    QCOMPARE(keysUnder("g"), (QStringList{"arr/size", "other"}));
    QCOMPARE(settings.value("g/arr/size").toInt(), 0);
    roundTripThroughFile();
    settings.beginGroup("g");
    QCOMPARE(readStringArray(settings, "arr"), QStringList());
    QCOMPARE(readStringArray(settings, "absent"), QStringList());
    settings.endGroup();
}

void tst_Settings::textsSurviveTheFile()
{
    // Texts the file format has to escape: separators, quotes, its own markers, spaces at
    // the ends, texts that look like other types.
    const QStringList texts{"a, b", "\"quoted\"", "@Invalid()", "@Variant(x)", " lead", "trail ",
                            "back\\slash", "semi;colon", "#hash", "key=value", "[group]", "true",
                            "007", "", "Åsa 日本 \u00e9", "line\nbreak", "<FilePath>"};
    for (const QString &text : texts)
        addDatePattern(text);
    const QString key = addUserDefinedCommand("name, with comma", "Ctrl+Shift+,", "/opt/my app/run",
                                              texts);
    roundTripThroughFile();

    QCOMPARE(readDatePatterns(), QStringList{builtIn} + texts);
    QString name, shortcut, program;
    QStringList arguments;
    readUserDefinedCommand(key, name, shortcut, program, arguments);
    QCOMPARE(name, QStringLiteral("name, with comma"));
    QCOMPARE(shortcut, QStringLiteral("Ctrl+Shift+,"));
    QCOMPARE(program, QStringLiteral("/opt/my app/run"));
    QCOMPARE(arguments, texts);
    QCOMPARE(readUserDefinedCommandKeys(), QStringList{key});
}

void tst_Settings::commandRecords()
{
    const QString first = addUserDefinedCommand("Show", "F5", "viewer", {"<FilePath>", "-x", "1"});
    const QString second = addUserDefinedCommand("Map", "Ctrl+M", "mapper", {});
    const QRegularExpression uuid("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$");
    QVERIFY2(uuid.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(uuid.match(second).hasMatch(), qPrintable(second));
    QVERIFY(first != second);
    QCOMPARE(readUserDefinedCommandKeys(), (QStringList{first, second}));
    QCOMPARE(settingsStore().value(commandGroup + "/" + first + "/arguments/1/arguments").toString(),
             QStringLiteral("<FilePath>"));

    QString name, shortcut, program;
    QStringList arguments;
    readUserDefinedCommand(first, name, shortcut, program, arguments);
    QCOMPARE(name, QStringLiteral("Show"));
    QCOMPARE(shortcut, QStringLiteral("F5"));
    QCOMPARE(program, QStringLiteral("viewer"));
    QCOMPARE(arguments, (QStringList{"<FilePath>", "-x", "1"}));

    // Saving an edited record with fewer arguments leaves no old argument behind and does
    // not touch the key list.
    writeUserDefinedCommand(first, "Show all", "F6", "viewer2", {"<FilePath>"});
    QCOMPARE(keysUnder(commandGroup + "/" + first),
             (arrayKeys("arguments", 1) + QStringList{"name", "program", "shortcut"}));
    readUserDefinedCommand(first, name, shortcut, program, arguments);
    QCOMPARE(name, QStringLiteral("Show all"));
    QCOMPARE(shortcut, QStringLiteral("F6"));
    QCOMPARE(program, QStringLiteral("viewer2"));
    QCOMPARE(arguments, QStringList{"<FilePath>"});
    QCOMPARE(readUserDefinedCommandKeys(), (QStringList{first, second}));

    // A key without a record gives empty fields, whatever the variables held before.
    readUserDefinedCommand("{00000000-0000-0000-0000-000000000000}", name, shortcut, program,
                           arguments);
    QCOMPARE(name, QString());
    QCOMPARE(shortcut, QString());
    QCOMPARE(program, QString());
    QCOMPARE(arguments, QStringList());
}

void tst_Settings::removeCommand_data()
{
    // Keys "#0" to "#2" stand for the three listed commands, "#orphan" for a record that
    // is not in the list.
    using L = QStringList;
    QTest::addColumn<QString>("key");
    QTest::addColumn<L>("listAfter");
    QTest::addColumn<L>("recordsAfter");

    const L all{"#0", "#1", "#2", "#orphan"};
    QTest::newRow("listed") << "#1" << L{"#0", "#2"} << L{"#0", "#2", "#orphan"};
    QTest::newRow("record not in the list") << "#orphan" << L{"#0", "#1", "#2"} << L{"#0", "#1", "#2"};
    QTest::newRow("no such key") << "{nothing}" << L{"#0", "#1", "#2"} << all;
    // These name the list group itself or the key list: nothing may go with them.
    QTest::newRow("empty key") << "" << L{"#0", "#1", "#2"} << all;
    QTest::newRow("key named list") << "list" << L{"#0", "#1", "#2"} << all;
    QTest::newRow("key with a slash") << "list/size" << L{"#0", "#1", "#2"} << all;
}

void tst_Settings::removeCommand()
{
    QFETCH(QString, key);
    QFETCH(QStringList, listAfter);
    QFETCH(QStringList, recordsAfter);

    QMap<QString, QString> keys;
    for (int i = 0; i < 3; ++i)
        keys.insert(QStringLiteral("#%1").arg(i), addUserDefinedCommand(QString::number(i), "", "p", {"a"}));
    keys.insert("#orphan", "{orphan}");
    writeUserDefinedCommand("{orphan}", "orphan", "", "p", {"a"});
    const auto resolve = [&](const QStringList &symbols) {
        QStringList resolved;
        for (const QString &symbol : symbols)
            resolved << keys.value(symbol);
        return resolved;
    };

    removeUserDefinedCommand(keys.value(key, key));

    QCOMPARE(readUserDefinedCommandKeys(), resolve(listAfter));
    settingsStore().beginGroup(commandGroup);
    QStringList records = settingsStore().childGroups();
    settingsStore().endGroup();
    records.removeOne("list");
    records.sort();
    QStringList expectedRecords = resolve(recordsAfter);
    expectedRecords.sort();
    QCOMPARE(records, expectedRecords);
}

void tst_Settings::moveCommand_data()
{
    using L = QList<int>;
    QTest::addColumn<int>("which"); // -1: a key that is not in the list
    QTest::addColumn<int>("offset");
    QTest::addColumn<L>("orderAfter");

    QTest::newRow("first up") << 0 << -1 << L{0, 1, 2};
    QTest::newRow("last down") << 2 << 1 << L{0, 1, 2};
    QTest::newRow("absent key") << -1 << 1 << L{0, 1, 2};
    QTest::newRow("first down") << 0 << 1 << L{1, 0, 2};
    QTest::newRow("last up") << 2 << -1 << L{0, 2, 1};
    QTest::newRow("middle up") << 1 << -1 << L{1, 0, 2};
    QTest::newRow("first two down") << 0 << 2 << L{1, 2, 0};
    QTest::newRow("first three down") << 0 << 3 << L{0, 1, 2};
}

void tst_Settings::moveCommand()
{
    QFETCH(int, which);
    QFETCH(int, offset);
    QFETCH(QList<int>, orderAfter);

    QStringList keys;
    for (int i = 0; i < 3; ++i)
        keys << addUserDefinedCommand(QString::number(i), "", "p", {});
    // A rewrite of the list removes everything below it, so this entry shows whether the
    // list was written at all.
    const QString probe = commandGroup + "/list/probe";
    settingsStore().setValue(probe, "untouched");

    moveUserDefinedCommand(which < 0 ? QStringLiteral("{absent}") : keys.at(which), offset);

    QStringList expected;
    for (int i : orderAfter)
        expected << keys.at(i);
    QCOMPARE(readUserDefinedCommandKeys(), expected);
    QCOMPARE(settingsStore().contains(probe), expected == keys);
}

void tst_Settings::viewerRecords()
{
    const QString first = addUserDefinedViewer("*.jpg", "imgview", {"<FilePath>", "--full"});
    const QString second = addUserDefinedViewer("*.mp4", "player", {"<FilePath>"});
    QCOMPARE(first.size(), 38);
    QCOMPARE(readUserDefinedViewerKeys(), (QStringList{first, second}));
    QCOMPARE(settingsStore().value(viewerGroup + "/" + first + "/filter").toString(),
             QStringLiteral("*.jpg"));

    writeUserDefinedViewer(first, "*.png", "imgview2", {"-v"});
    QCOMPARE(keysUnder(viewerGroup + "/" + first),
             (arrayKeys("arguments", 1) + QStringList{"filter", "program"}));
    QString filter, program;
    QStringList arguments;
    readUserDefinedViewer(first, filter, program, arguments);
    QCOMPARE(filter, QStringLiteral("*.png"));
    QCOMPARE(program, QStringLiteral("imgview2"));
    QCOMPARE(arguments, QStringList{"-v"});

    moveUserDefinedViewer(first, -1);
    QCOMPARE(readUserDefinedViewerKeys(), (QStringList{first, second}));
    moveUserDefinedViewer(second, -1);
    QCOMPARE(readUserDefinedViewerKeys(), (QStringList{second, first}));

    removeUserDefinedViewer(second);
    QCOMPARE(readUserDefinedViewerKeys(), QStringList{first});
    readUserDefinedViewer(second, filter, program, arguments);
    QCOMPARE(filter, QString());
    QCOMPARE(program, QString());
    QCOMPARE(arguments, QStringList());
    // Viewers and commands keep to their own groups.
    QCOMPARE(readUserDefinedCommandKeys(), QStringList());
}

void tst_Settings::handEditedSelectedIndex_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("inside the list") << QByteArray("3") << 3 << "C";
    QTest::newRow("negative") << QByteArray("-1") << 0 << builtIn;
    QTest::newRow("list size") << QByteArray("4") << 0 << builtIn;
    QTest::newRow("just beyond the added") << QByteArray("5") << 0 << builtIn;
    QTest::newRow("far beyond") << QByteArray("99") << 0 << builtIn;
    QTest::newRow("beyond int") << QByteArray("2147483648") << 0 << builtIn;
    QTest::newRow("not a number") << QByteArray("abc") << 0 << builtIn;
}

void tst_Settings::handEditedSelectedIndex()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, index);
    QFETCH(QString, pattern);

    QVERIFY(handEdit("[datePattern]\n"
                     "list\\1\\list=A\n"
                     "list\\2\\list=B\n"
                     "list\\3\\list=C\n"
                     "list\\size=3\n"
                     "selectedIndex="
                     + stored + "\n"));
    QCOMPARE(readDatePatterns(), (QStringList{builtIn, "A", "B", "C"}));
    QCOMPARE(readSelectedDatePatternIndex(), index);
    QCOMPARE(readSelectedDatePattern(), pattern);
    // An index found outside the list is mended in the store, so patterns added later
    // (which bring 4 and 5 inside the list) do not make one of them active.
    QCOMPARE(settingsStore().contains("datePattern/selectedIndex"), index != 0);
    storePatterns({"D", "E"});
    QCOMPARE(readSelectedDatePatternIndex(), index);
    QCOMPARE(readSelectedDatePattern(), pattern);
}

void tst_Settings::handEditedArraySize_data()
{
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<QByteArray>("elements");
    QTest::addColumn<QStringList>("stored");

    const QByteArray firstAndThird = "list\\1\\list=A\nlist\\3\\list=C\n";
    QTest::newRow("size fits") << QByteArray("3") << firstAndThird << QStringList{"A", "", "C"};
    QTest::newRow("size too small") << QByteArray("2") << firstAndThird << QStringList{"A"};
    QTest::newRow("two thousand million") << QByteArray("2000000000") << firstAndThird
                                          << QStringList{"A", "", "C"};
    QTest::newRow("huge size, no elements") << QByteArray("2000000000") << QByteArray()
                                            << QStringList();
    QTest::newRow("negative") << QByteArray("-1") << firstAndThird << QStringList();
    QTest::newRow("not a number") << QByteArray("abc") << firstAndThird << QStringList();
    QTest::newRow("positions not written as numbers")
        << QByteArray("2000000000") << QByteArray("list\\1\\list=A\nlist\\02\\list=B\nlist\\x\\list=X\n")
        << QStringList{"A"};
    // Only what is there is read, however far apart the positions.
    QTest::newRow("lone element at two thousand million")
        << QByteArray("2000000000") << QByteArray("list\\2000000000\\list=A\n") << QStringList{"A"};
    QTest::newRow("lone element at one million")
        << QByteArray("1000000") << QByteArray("list\\1000000\\list=A\n") << QStringList{"A"};
    QTest::newRow("gaps as many as the elements")
        << QByteArray("9") << QByteArray("list\\1\\list=A\nlist\\3\\list=C\nlist\\5\\list=E\n")
        << QStringList{"A", "", "C", "", "E"};
    QTest::newRow("gap longer than the elements")
        << QByteArray("9") << QByteArray("list\\1\\list=A\nlist\\2\\list=B\nlist\\9\\list=I\n")
        << QStringList{"A", "B", "I"};
    QTest::newRow("elements in file order 3, 1, 2")
        << QByteArray("3") << QByteArray("list\\3\\list=C\nlist\\1\\list=A\nlist\\2\\list=B\n")
        << QStringList{"A", "B", "C"};
}

void tst_Settings::handEditedArraySize()
{
    QFETCH(QByteArray, size);
    QFETCH(QByteArray, elements);
    QFETCH(QStringList, stored);

    QVERIFY(handEdit("[datePattern]\n" + elements + "list\\size=" + size + "\n"));
    QCOMPARE(readDatePatterns(), QStringList{builtIn} + stored);
    QCOMPARE(readSelectedDatePattern(), builtIn);
}

// The argument arrays of commands and viewers, and their key lists, are read the same way.
void tst_Settings::handEditedRecordArrays()
{
    const QByteArray key = "{6f1c2b1e-0d7a-4c36-9d0e-3c1f7a2b9e40}";
    QVERIFY(handEdit("[slideshowUserDefinedCommand]\n"
                     "list\\size=2000000000\nlist\\2000000000\\list=" + key + "\n"
                     + key + "\\name=Show\n"
                     + key + "\\arguments\\size=2000000000\n"
                     + key + "\\arguments\\1\\arguments=-v\n"
                     + key + "\\arguments\\2000000000\\arguments=<FilePath>\n"
                     "[slideshowUserDefinedViewer]\n"
                     "list\\size=1000000\nlist\\1000000\\list=" + key + "\n"
                     + key + "\\filter=*.jpg\n"
                     + key + "\\arguments\\size=1000000\n"
                     + key + "\\arguments\\1000000\\arguments=<FilePath>\n"));
    QCOMPARE(readUserDefinedCommandKeys(), QStringList{key});
    QString name, shortcut, program;
    QStringList arguments;
    readUserDefinedCommand(key, name, shortcut, program, arguments);
    QCOMPARE(name, QStringLiteral("Show"));
    QCOMPARE(arguments, (QStringList{"-v", "<FilePath>"}));

    QCOMPARE(readUserDefinedViewerKeys(), QStringList{key});
    QString filter;
    readUserDefinedViewer(key, filter, program, arguments);
    QCOMPARE(filter, QStringLiteral("*.jpg"));
    QCOMPARE(arguments, QStringList{"<FilePath>"});
}

void tst_Settings::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("which"); // the program's file, or the organization's fallback
    QTest::addColumn<bool>("read");     // whether the stored size (150) is read
    QTest::newRow("regular file") << "file" << "Ostrelund/Kestrune.conf" << true;
    QTest::newRow("link to a regular file") << "link to file" << "Ostrelund/Kestrune.conf" << true;
    QTest::newRow("FIFO") << "fifo" << "Ostrelund/Kestrune.conf" << false;
    QTest::newRow("link to a FIFO") << "link to fifo" << "Ostrelund/Kestrune.conf" << false;
    QTest::newRow("folder") << "folder" << "Ostrelund/Kestrune.conf" << false;
    QTest::newRow("FIFO as the organization's file") << "fifo" << "Ostrelund.conf" << false;
}

// A fresh start with something odd where the settings file goes: a FIFO used to hang the
// program before any window. Now the store starts from the defaults, says so, and leaves
// the odd file as it was when a setting changes.
void tst_Settings::notARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, which);
    QFETCH(bool, read);
    QTemporaryDir store;
    QVERIFY(store.isValid());
    QVERIFY(QDir(store.path()).mkpath(QStringLiteral("Ostrelund")));
    const QString path = store.filePath(which);
    const QString regular = store.filePath(QStringLiteral("stored.conf"));
    const QString fifo = store.filePath(QStringLiteral("pipe"));
    {
        QFile file(regular);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[mainGui]\nimageIconSize=150\n");
    }
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    if (kind == QLatin1String("file"))
        QVERIFY(QFile::rename(regular, path));
    else if (kind == QLatin1String("link to file"))
        QVERIFY(QFile::link(regular, path));
    else if (kind == QLatin1String("fifo"))
        QVERIFY(QFile::rename(fifo, path));
    else if (kind == QLatin1String("link to fifo"))
        QVERIFY(QFile::link(fifo, path));
    else
        QVERIFY(QDir().mkpath(path));

    QProcess child;
    child.start(QStringLiteral(KESTRUNE_SETTINGSREADER), {store.path()});
    // A hang would never end; a generous wait only tells it from a slow start.
    const bool finished = child.waitForFinished(120000);
    if (!finished)
        child.kill();
    QVERIFY2(finished, "the store hung on the settings file");
    QCOMPARE(child.exitCode(), 0);
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines.at(0), read ? QByteArray("150") : QByteArray("75"));
    QCOMPARE(lines.at(1).isEmpty(), read);
    if (!read) {
        QVERIFY2(lines.at(1).contains("not a regular file"), lines.at(1).constData());
        // Said once: the log has it a single time.
        QCOMPARE(child.readAllStandardError().count("not a regular file"), 1);
        // The odd file is left as it was, not replaced by the new setting.
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(S_ISREG(info.st_mode), false);
    }
}

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
