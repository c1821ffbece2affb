// The batch rename transaction: the clash check, the rename that never replaces, which files
// go through temporary names, and every step's failures, real and injected, down to the
// folder's exact contents.
#include "core/renamebatch.h"

#include "core/filepath.h"
#include "core/folderlisting.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"

#include <QScopeGuard>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using L = QStringList;

namespace {

// Files each hold their own name, so a moved file can be traced; a name ending in "/"
// is made a folder, one ending in "@" a link to nowhere.
bool fill(const TempFolder &folder, const QStringList &names)
{
    for (const QString &name : names) {
        bool made = false;
        if (name.endsWith(QLatin1Char('/')))
            made = QDir(folder.path()).mkdir(name.chopped(1));
        else if (name.endsWith(QLatin1Char('@')))
            made = QFile::link(QStringLiteral("nowhere.jpg"), folder.filePath(name.chopped(1)));
        else
            made = folder.add(name, {}, encodeFileName(name));
        if (!made)
            return false;
    }
    return true;
}

// The folder's whole state, sorted: "name:content" per file, "name/" per folder,
// "name@" per symbolic link; names that are not UTF-8 by their exact bytes.
QStringList snapshot(const QString &folderPath)
{
    QStringList list;
    for (const QString &name : listFolderEntryNames(folderPath)) {
        const QString path = folderPath + QLatin1Char('/') + name;
        struct stat info;
        if (::lstat(encodeFileName(path).constData(), &info) != 0) {
            list << name + QLatin1Char('?');
        } else if (S_ISLNK(info.st_mode)) {
            list << name + QLatin1Char('@');
        } else if (S_ISDIR(info.st_mode)) {
            list << name + QLatin1Char('/');
        } else {
            QFile file;
            list << name + QLatin1Char(':') + (openForReading(file, path) ? decodeFileName(file.readAll()) : QString());
        }
    }
    list.sort();
    return list;
}

QStringList snapshot(const TempFolder &folder)
{
    return snapshot(folder.path());
}

} // namespace

class tst_RenameBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolateSettings(); }
    void init() { clearSettings(); }

    void clashMessage();
    void clashes_data();
    void clashes();
    void clashesWhereCaseFolds_data();
    void clashesWhereCaseFolds();
    void noReplace_data();
    void noReplace();
    void executeOnDisk_data();
    void executeOnDisk();
    void renameCalls_data();
    void renameCalls();
    void injectedFailures_data();
    void injectedFailures();

private:
    void verifyResult(const TempFolder &folder, const RenameBatch &batch, const RenameBatchResult &result,
                      QStringList after, const QStringList &failed);
};

// What every run must leave: the exact folder, the failures in batch order, each failed
// file under the name the result gives, every other file under its new name, and one
// summary line per failure.
void tst_RenameBatch::verifyResult(const TempFolder &folder, const RenameBatch &batch,
                                   const RenameBatchResult &result, QStringList after,
                                   const QStringList &failed)
{
    after.sort();
    const QStringList now = snapshot(folder);
    QCOMPARE(now, after);

    QStringList failedNames;
    for (const RenameFailure &failure : result.failures) {
        failedNames << failure.oldName;
        QVERIFY2(!failure.reason.isEmpty(), qPrintable(failure.oldName));
        // A file removed from under the batch is nowhere; any other is where it is said to be.
        const QString content = QLatin1Char(':') + failure.oldName;
        const bool exists = std::any_of(now.cbegin(), now.cend(),
                                        [&](const QString &entry) { return entry.endsWith(content); });
        if (exists)
            QVERIFY2(now.contains(failure.currentName + content), qPrintable(failure.oldName));
    }
    QCOMPARE(failedNames, failed);
    QCOMPARE(result.succeeded(), failed.isEmpty());

    for (qsizetype i = 0; i < batch.oldNames().size(); ++i) {
        if (!failed.contains(batch.oldNames().at(i)))
            QVERIFY(now.contains(batch.newNames().at(i) + QLatin1Char(':') + batch.oldNames().at(i)));
    }

    const QStringList lines = result.summary().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), failed.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).startsWith(QLatin1Char('"') + failed.at(i) + QLatin1Char('"')), qPrintable(lines.at(i)));
}

void tst_RenameBatch::clashMessage()
{
    QCOMPARE((NameClash{QStringLiteral("b.jpg"), QStringLiteral("a.jpg"), QString()}.message()),
             QStringLiteral("Rename conflict: can't rename \"b.jpg\" to \"a.jpg\""));
    const std::optional<NameClash> noFileName = findNameClash({"a.jpg"}, {"x/a.jpg"}, {"a.jpg"});
    QVERIFY(noFileName);
    QVERIFY(noFileName->message().startsWith(QStringLiteral("Can't rename \"a.jpg\" to \"x/a.jpg\": ")));
}

void tst_RenameBatch::clashes_data()
{
    QTest::addColumn<L>("oldNames");
    QTest::addColumn<L>("newNames");
    QTest::addColumn<L>("folder");
    QTest::addColumn<L>("clash"); // old and new name of the clash and any leftover, or empty

    const L ab{"a.jpg", "b.jpg"};
    QTest::newRow("empty batch") << L{} << L{} << ab << L{};
    QTest::newRow("swap") << ab << L{"b.jpg", "a.jpg"} << ab << L{};
    QTest::newRow("identity entry") << ab << L{"a.jpg", "c.jpg"} << ab << L{};
    QTest::newRow("shift along a chain") << ab << L{"b.jpg", "c.jpg"} << ab << L{};
    QTest::newRow("case only differs from a file outside") << L{"b.jpg"} << L{"A.jpg"} << ab << L{};
    QTest::newRow("taken outside") << L{"b.jpg"} << L{"a.jpg"} << ab << L{"b.jpg", "a.jpg"};
    QTest::newRow("taken by a second copy of an old name")
        << L{"a.jpg"} << L{"b.jpg"} << L{"a.jpg", "b.jpg", "b.jpg"} << L{"a.jpg", "b.jpg"};
    QTest::newRow("same new name twice") << ab << L{"c.jpg", "c.jpg"} << ab << L{"b.jpg", "c.jpg"};
    QTest::newRow("temporary name left over")
        << ab << L{"x.jpg", "y.jpg"} << L{"a.jpg", "b.jpg", "b.jpg.KestruneTmp"}
        << L{"b.jpg", "y.jpg", "b.jpg.KestruneTmp"};
    QTest::newRow("new name is a temporary name of the batch")
        << ab << L{"b.jpg.KestruneTmp", "c.jpg"} << ab << L{"a.jpg", "b.jpg.KestruneTmp"};
    // Appended or replaced text typed by the user can make a name that is no file name;
    // it is refused before the preview, not after it.
    QTest::newRow("separator in a new name") << ab << L{"a.jpg", "sub/b.jpg"} << ab << L{"b.jpg", "sub/b.jpg"};
    QTest::newRow("dot dot as a new name") << ab << L{"..", "c.jpg"} << ab << L{"a.jpg", ".."};
    QTest::newRow("empty new name") << ab << L{"c.jpg", ""} << ab << L{"b.jpg", ""};
    QTest::newRow("first clash in batch order")
        << L{"a.jpg", "b.jpg", "c.jpg"} << L{"x.jpg", "z.jpg", "y.jpg"}
        << L{"a.jpg", "b.jpg", "c.jpg", "c.jpg.KestruneTmp", "z.jpg"} << L{"b.jpg", "z.jpg"};
    // Only the batch's own temporary names count; one of a file outside it is no leftover.
    QTest::newRow("temporary name of a file outside the batch")
        << L{"a.jpg"} << L{"x.jpg"} << L{"a.jpg", "b.jpg", "b.jpg.KestruneTmp"} << L{};
}

void tst_RenameBatch::clashes()
{
    QFETCH(L, oldNames);
    QFETCH(L, newNames);
    QFETCH(L, folder);
    QFETCH(L, clash);

    const std::optional<NameClash> found = findNameClash(oldNames, newNames, folder);
    QCOMPARE(found.has_value(), !clash.isEmpty());
    if (found) {
        L got{found->oldName, found->newName};
        if (!found->leftoverName.isEmpty())
            got << found->leftoverName;
        QCOMPARE(got, clash);
    }
}

void tst_RenameBatch::clashesWhereCaseFolds_data()
{
    QTest::addColumn<bool>("foldsCase");
    QTest::addColumn<L>("oldNames");
    QTest::addColumn<L>("newNames");
    QTest::addColumn<L>("folder");
    QTest::addColumn<QString>("clash"); // the new name of the clash, or empty
    QTest::addColumn<QString>("reason");

    const L ab{"a.jpg", "b.jpg"};
    QTest::newRow("two new names in other letters") << true << ab << L{"N.jpg", "n.jpg"} << ab << "n.jpg" << "";
    QTest::newRow("two new names in other letters, case kept") << false << ab << L{"N.jpg", "n.jpg"} << ab << "" << "";
    QTest::newRow("a file outside in other letters") << true << L{"b.jpg"} << L{"A.JPG"} << ab << "A.JPG" << "";
    QTest::newRow("non-ASCII letters") << true << L{"a.jpg"} << L{"\u00c4.jpg"} << L{"a.jpg", "\u00e4.jpg"}
                                       << "\u00c4.jpg" << "";
    QTest::newRow("own letter case") << true << L{"k.JPG"} << L{"k.jpg"} << L{"k.JPG"} << "" << "";
    QTest::newRow("swap in other letters") << true << L{"a.JPG", "b.JPG"} << L{"b.jpg", "a.jpg"}
                                           << L{"a.JPG", "b.JPG"} << "" << "";
    QTest::newRow("temporary name in other letters")
        << true << ab << L{"B.JPG.kestrunetmp", "c.jpg"} << ab << "B.JPG.kestrunetmp" << "";
    const QString windows = QStringLiteral("the name ends in a dot or a space, which this file system takes but "
                                           "Windows can't open");
    QTest::newRow("ends in a dot") << true << L{"a.jpg"} << L{"a."} << ab << "a." << windows;
    QTest::newRow("ends in a space") << true << L{"a.jpg"} << L{"a.jpg "} << ab << "a.jpg " << windows;
    QTest::newRow("ends in a dot, case kept") << false << L{"a.jpg"} << L{"a."} << ab << "" << "";
}

// Where the file system folds letter case (exFAT), "N.jpg" and "n.jpg" are one name: a
// batch that plans both used to pass the check and stop half-way.
void tst_RenameBatch::clashesWhereCaseFolds()
{
    QFETCH(bool, foldsCase);
    QFETCH(L, oldNames);
    QFETCH(L, newNames);
    QFETCH(L, folder);
    QFETCH(QString, clash);
    QFETCH(QString, reason);
    const std::optional<NameClash> found = findNameClash(oldNames, newNames, folder, foldsCase);
    QCOMPARE(found ? found->newName : QString(), clash);
    if (found)
        QCOMPARE(found->reason, reason);
}

void tst_RenameBatch::noReplace_data()
{
    QTest::addColumn<QString>("how"); // "atomic", "by lookup" or "in folder" (FolderRenamer)
    QTest::addColumn<L>("files");
    QTest::addColumn<QString>("link"); // "b.jpg" made a hard link to a.jpg, or dangling
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<L>("after");

    for (const QString &how : {QStringLiteral("atomic"), QStringLiteral("by lookup"), QStringLiteral("in folder")}) {
        const QByteArray prefix = how.toUtf8() + ": ";
        QTest::newRow(prefix + "free target") << how << L{"a.jpg"} << QString() << "b.jpg" << true << L{"b.jpg:a.jpg"};
        QTest::newRow(prefix + "existing target")
            << how << L{"a.jpg", "b.jpg"} << QString() << "b.jpg" << false << L{"a.jpg:a.jpg", "b.jpg:b.jpg"};
        QTest::newRow(prefix + "folder as target")
            << how << L{"a.jpg", "b.jpg/"} << QString() << "b.jpg" << false << L{"a.jpg:a.jpg", "b.jpg/"};
        QTest::newRow(prefix + "dangling link as target")
            << how << L{"a.jpg"} << "dangling" << "b.jpg" << false << L{"a.jpg:a.jpg", "b.jpg@"};
        // Same inode under two names: rename(2) would do nothing and answer success.
        QTest::newRow(prefix + "hard link as target")
            << how << L{"a.jpg"} << "hard" << "b.jpg" << false << L{"a.jpg:a.jpg", "b.jpg:a.jpg"};
        QTest::newRow(prefix + "missing source") << how << L{} << QString() << "b.jpg" << false << L{};
    }
}

void tst_RenameBatch::noReplace()
{
    QFETCH(QString, how);
    QFETCH(L, files);
    QFETCH(QString, link);
    QFETCH(QString, to);
    QFETCH(bool, renamed);
    QFETCH(L, after);

    TempFolder folder;
    QVERIFY(fill(folder, files));
    if (!link.isEmpty()) {
#ifdef Q_OS_UNIX
        const QByteArray target = QFile::encodeName(folder.filePath(to));
        const QByteArray source = link == QLatin1String("hard") ? QFile::encodeName(folder.filePath("a.jpg"))
                                                                : QByteArray("nowhere.jpg");
        QCOMPARE(link == QLatin1String("hard") ? ::link(source, target) : ::symlink(source, target), 0);
#else
        QSKIP("links are made with POSIX calls");
#endif
    }

    QString reason;
    const QString from = folder.filePath("a.jpg");
    bool done = false;
    if (how == QLatin1String("in folder"))
        done = FolderRenamer(folder.path()).rename(QStringLiteral("a.jpg"), to, &reason);
    else if (how == QLatin1String("by lookup"))
        done = renameNoReplaceByLookup(from, folder.filePath(to), &reason);
    else
        done = renameNoReplace(from, folder.filePath(to), &reason);
    QCOMPARE(done, renamed);
    if (!done)
        QVERIFY(!reason.isEmpty());
    after.sort();
    QCOMPARE(snapshot(folder), after);
}

void tst_RenameBatch::executeOnDisk_data()
{
    QTest::addColumn<L>("files");
    QTest::addColumn<L>("oldNames");
    QTest::addColumn<L>("newNames");
    QTest::addColumn<QString>("meanwhile"); // done between check and execute
    QTest::addColumn<QString>("clash");     // check()'s message, or empty
    QTest::addColumn<L>("after");
    QTest::addColumn<L>("failed");

    const L ab{"a.jpg", "b.jpg"};
    const L abc{"a.jpg", "b.jpg", "c.jpg"};
    const L untouched2{"a.jpg:a.jpg", "b.jpg:b.jpg"};

    QTest::newRow("swap") << ab << ab << L{"b.jpg", "a.jpg"} << QString() << QString()
                          << L{"a.jpg:b.jpg", "b.jpg:a.jpg"} << L{};
    QTest::newRow("identity entry") << ab << ab << L{"a.jpg", "c.jpg"} << QString() << QString()
                                    << L{"a.jpg:a.jpg", "c.jpg:b.jpg"} << L{};
    QTest::newRow("shift along a chain") << abc << abc << L{"b.jpg", "c.jpg", "d.jpg"} << QString() << QString()
                                         << L{"b.jpg:a.jpg", "c.jpg:b.jpg", "d.jpg:c.jpg"} << L{};
    QTest::newRow("empty batch") << ab << L{} << L{} << QString() << QString() << untouched2 << L{};
    QTest::newRow("case only differs from a file outside")
        << ab << L{"b.jpg"} << L{"A.jpg"} << QString() << QString() << L{"A.jpg:b.jpg", "a.jpg:a.jpg"} << L{};

    // Each name is its exact bytes: a name that is not UTF-8 is never taken for the file
    // whose name shows alike, not even while both wait under temporary names.
    const QString latin1 = decodeFileName("Urlaub_M\xfcnchen.jpg");
    const QString bad = decodeFileName("bad\xff\xfe.jpg");
    const QString twin = QStringLiteral("bad\uFFFD\uFFFD.jpg");
    QTest::newRow("names that are not UTF-8")
        << L{latin1, bad, twin} << L{latin1, bad} << L{"x.jpg", "y.jpg"} << QString() << QString()
        << L{"x.jpg:" + latin1, "y.jpg:" + bad, twin + ':' + twin} << L{};
    QTest::newRow("look-alikes swap") << L{bad, twin} << L{bad, twin} << L{twin, bad} << QString() << QString()
                                      << L{bad + ':' + twin, twin + ':' + bad} << L{};
    QTest::newRow("look-alike taken outside")
        << L{bad, twin} << L{bad} << L{twin} << QString()
        << "Rename conflict: can't rename \"" + bad + "\" to \"" + twin + '"' << L{bad + ':' + bad, twin + ':' + twin}
        << L{bad};

    // Refused by the check; executed anyway, the batch still replaces nothing.
    QTest::newRow("taken outside") << ab << L{"b.jpg"} << L{"a.jpg"} << QString()
                                   << "Rename conflict: can't rename \"b.jpg\" to \"a.jpg\"" << untouched2
                                   << L{"b.jpg"};
    QTest::newRow("same new name twice") << ab << ab << L{"c.jpg", "c.jpg"} << QString()
                                         << "Rename conflict: can't rename \"b.jpg\" to \"c.jpg\""
                                         << L{"b.jpg:b.jpg", "c.jpg:a.jpg"} << L{"b.jpg"};
    QTest::newRow("hidden file as target") << L{"a.jpg", ".b.jpg"} << L{"a.jpg"} << L{".b.jpg"} << QString()
                                           << "Rename conflict: can't rename \"a.jpg\" to \".b.jpg\""
                                           << L{"a.jpg:a.jpg", ".b.jpg:.b.jpg"} << L{"a.jpg"};
    QTest::newRow("folder as target") << L{"a.jpg", "b.jpg/"} << L{"a.jpg"} << L{"b.jpg"} << QString()
                                      << "Rename conflict: can't rename \"a.jpg\" to \"b.jpg\""
                                      << L{"a.jpg:a.jpg", "b.jpg/"} << L{"a.jpg"};
    QTest::newRow("dangling link as target") << L{"a.jpg", "b.jpg@"} << L{"a.jpg"} << L{"b.jpg"} << QString()
                                             << "Rename conflict: can't rename \"a.jpg\" to \"b.jpg\""
                                             << L{"a.jpg:a.jpg", "b.jpg@"} << L{"a.jpg"};
    // The swap must never take the older temporary file for a.jpg.
    QTest::newRow("temporary name left over")
        << L{"a.jpg", "b.jpg", "a.jpg.KestruneTmp"} << ab << L{"b.jpg", "a.jpg"} << QString()
        << "Can't rename \"a.jpg\" to \"b.jpg\": \"a.jpg.KestruneTmp\" is left over from an interrupted "
           "rename and must be dealt with first"
        << L{"a.jpg:a.jpg", "b.jpg:b.jpg", "a.jpg.KestruneTmp:a.jpg.KestruneTmp"} << ab;
    // No file waits, so no temporary name is used and the older file stays as it is.
    QTest::newRow("temporary name left over, no file waits")
        << L{"a.jpg", "b.jpg", "a.jpg.KestruneTmp"} << ab << L{"x.jpg", "y.jpg"} << QString()
        << "Can't rename \"a.jpg\" to \"x.jpg\": \"a.jpg.KestruneTmp\" is left over from an interrupted "
           "rename and must be dealt with first"
        << L{"x.jpg:a.jpg", "y.jpg:b.jpg", "a.jpg.KestruneTmp:a.jpg.KestruneTmp"} << L{};
    // b.jpg waits under the name a.jpg asks for: a.jpg must not take it.
    QTest::newRow("new name is a temporary name of the batch")
        << ab << ab << L{"b.jpg.KestruneTmp", "a.jpg"} << QString()
        << "Rename conflict: can't rename \"a.jpg\" to \"b.jpg.KestruneTmp\"" << untouched2 << ab;

    // Pass the check; one file listed twice must not be renamed twice, nor reported as kept.
    QTest::newRow("same old name twice") << ab << L{"a.jpg", "a.jpg"} << L{"x.jpg", "y.jpg"} << QString()
                                         << QString() << untouched2 << L{"a.jpg", "a.jpg"};
    QTest::newRow("same old name twice, once kept") << ab << L{"a.jpg", "a.jpg"} << L{"a.jpg", "c.jpg"} << QString() << QString()
                                                    << untouched2 << L{"a.jpg", "a.jpg"};

    // Refused by the check, and by the run itself should a caller skip the check.
    QTest::newRow("new name with a folder part")
        << L{"a.jpg", "b.jpg", "sub/"} << ab << L{"x.jpg", "sub/y.jpg"} << QString()
        << QStringLiteral("Can't rename \"b.jpg\" to \"sub/y.jpg\": a file name can't be empty, \".\" or \"..\", or hold \"/\"")
        << L{"a.jpg:a.jpg", "b.jpg:b.jpg", "sub/"} << ab;
    // Direct renames stand on their own; moving files aside is all or nothing.
    QTest::newRow("file removed after the check") << abc << abc << L{"x.jpg", "y.jpg", "z.jpg"} << "remove b.jpg"
                                                  << QString() << L{"x.jpg:a.jpg", "z.jpg:c.jpg"} << L{"b.jpg"};
    QTest::newRow("file removed after the check, cycle")
        << abc << abc << L{"b.jpg", "c.jpg", "a.jpg"} << "remove b.jpg" << QString()
        << L{"a.jpg:a.jpg", "c.jpg:c.jpg"} << abc;
    QTest::newRow("target made after the check")
        << ab << ab << L{"x.jpg", "y.jpg"} << "make y.jpg" << QString()
        << L{"b.jpg:b.jpg", "x.jpg:a.jpg", "y.jpg:y.jpg"} << L{"b.jpg"};
    // c.jpg cannot become d.jpg nor go back, since b.jpg is c.jpg now: the chain goes back.
    QTest::newRow("shift, last target made after the check")
        << abc << abc << L{"b.jpg", "c.jpg", "d.jpg"} << "make d.jpg" << QString()
        << L{"a.jpg:a.jpg", "b.jpg:b.jpg", "c.jpg:c.jpg", "d.jpg:d.jpg"} << abc;
    QTest::newRow("read-only folder")
        << ab << ab << L{"x.jpg", "y.jpg"} << "read-only" << QString() << untouched2 << ab;
}

void tst_RenameBatch::executeOnDisk()
{
    QFETCH(L, files);
    QFETCH(L, oldNames);
    QFETCH(L, newNames);
    QFETCH(QString, meanwhile);
    QFETCH(QString, clash);
    QFETCH(L, after);
    QFETCH(L, failed);

    TempFolder folder;
    QVERIFY(fill(folder, files));
    const RenameBatch batch(folder.path(), oldNames, newNames);
    const std::optional<NameClash> found = batch.check();
    QCOMPARE(found ? found->message() : QString(), clash);

    const QString argument = meanwhile.section(QLatin1Char(' '), 1);
    if (meanwhile.startsWith(QLatin1String("remove ")))
        QVERIFY(QFile::remove(folder.filePath(argument)));
    else if (meanwhile.startsWith(QLatin1String("make ")))
        QVERIFY(fill(folder, {argument}));

    const auto writable = QFile::permissions(folder.path());
    const auto restore = qScopeGuard([&] { QFile::setPermissions(folder.path(), writable); });
    if (meanwhile == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                         | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        const QString probe = folder.filePath(oldNames.first());
        if (renameNoReplace(probe, probe + ".probe")) {
            QVERIFY(renameNoReplace(probe + ".probe", probe));
            QSKIP("folder permissions do not stop renames for this user (root); the injected failures "
                  "cover the same way");
        }
    }

    verifyResult(folder, batch, batch.execute(), after, failed);
}

// Which files wait under a temporary name and in which order the renames run: the exact
// calls of the rename primitive, then the folder.
void tst_RenameBatch::renameCalls_data()
{
    QTest::addColumn<L>("oldNames");
    QTest::addColumn<L>("newNames");
    QTest::addColumn<L>("calls"); // "from>to"

    const auto tmp = [](const char *name) { return QString::fromUtf8(name) + QStringLiteral(".KestruneTmp"); };
    const auto call = [](const QString &from, const QString &to) { return from + QLatin1Char('>') + to; };

    // Dated names are never names of the batch: one rename per file.
    const L camera{"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0002.JPG", "MVI_0003.MOV"};
    const L dated{"2021.05.01-10.00.00.CR2", "2021.05.01-10.00.00.JPG", "2021.05.01-10.00.00a.JPG",
                  "2021.05.01-10.02.13.MOV"};
    L direct;
    for (qsizetype i = 0; i < camera.size(); ++i)
        direct << call(camera.at(i), dated.at(i));
    QTest::newRow("rename to date") << camera << dated << direct;

    QTest::newRow("swap") << L{"a.jpg", "b.jpg"} << L{"b.jpg", "a.jpg"}
                          << L{call("a.jpg", tmp("a.jpg")), call("b.jpg", tmp("b.jpg")),
                               call(tmp("a.jpg"), "b.jpg"), call(tmp("b.jpg"), "a.jpg")};
    QTest::newRow("three-cycle") << L{"a.jpg", "b.jpg", "c.jpg"} << L{"b.jpg", "c.jpg", "a.jpg"}
                                 << L{call("a.jpg", tmp("a.jpg")), call("b.jpg", tmp("b.jpg")),
                                      call("c.jpg", tmp("c.jpg")), call(tmp("a.jpg"), "b.jpg"),
                                      call(tmp("b.jpg"), "c.jpg"), call(tmp("c.jpg"), "a.jpg")};
    // b.jpg is renamed away before a.jpg comes back from its temporary name.
    QTest::newRow("chain") << L{"a.jpg", "b.jpg"} << L{"b.jpg", "c.jpg"}
                           << L{call("a.jpg", tmp("a.jpg")), call("b.jpg", "c.jpg"), call(tmp("a.jpg"), "b.jpg")};
    QTest::newRow("chain listed from its end") << L{"b.jpg", "a.jpg"} << L{"c.jpg", "b.jpg"}
                                               << L{call("a.jpg", tmp("a.jpg")), call("b.jpg", "c.jpg"),
                                                    call(tmp("a.jpg"), "b.jpg")};
    QTest::newRow("shift by one") << L{"a.jpg", "b.jpg", "c.jpg"} << L{"b.jpg", "c.jpg", "d.jpg"}
                                  << L{call("a.jpg", tmp("a.jpg")), call("b.jpg", tmp("b.jpg")),
                                       call("c.jpg", "d.jpg"), call(tmp("a.jpg"), "b.jpg"),
                                       call(tmp("b.jpg"), "c.jpg")};
    QTest::newRow("identity entry") << L{"a.jpg", "b.jpg"} << L{"a.jpg", "c.jpg"} << L{call("b.jpg", "c.jpg")};
    QTest::newRow("letter case only") << L{"a.jpg"} << L{"A.jpg"} << L{call("a.jpg", "A.jpg")};
    // On a case-insensitive file system b.jpg holds B.jpg until it is renamed.
    QTest::newRow("new name held in another letter case")
        << L{"a.jpg", "b.jpg"} << L{"B.jpg", "c.jpg"}
        << L{call("a.jpg", tmp("a.jpg")), call("b.jpg", "c.jpg"), call(tmp("a.jpg"), "B.jpg")};
    QTest::newRow("empty batch") << L{} << L{} << L{};
}

void tst_RenameBatch::renameCalls()
{
    QFETCH(L, oldNames);
    QFETCH(L, newNames);
    QFETCH(L, calls);

    TempFolder folder;
    QVERIFY(fill(folder, oldNames));
    const RenameBatch batch(folder.path(), oldNames, newNames);
    QVERIFY(!batch.check());

    QStringList made;
    const auto logging = [&](const FolderRenamer &renamer, const QString &from, const QString &to, QString *reason) {
        made << from + QLatin1Char('>') + to;
        return renamer.rename(from, to, reason);
    };
    const RenameBatchResult result = batch.execute(logging);
    QCOMPARE(made, calls);

    L after;
    for (qsizetype i = 0; i < oldNames.size(); ++i)
        after << newNames.at(i) + QLatin1Char(':') + oldNames.at(i);
    verifyResult(folder, batch, result, after, {});
}

// Two batches; the rename primitive fails on the listed calls.
// The cycle a->b->c->a with a plain entry d->e: calls 1-3 move a, b, c to their temporary
// names, call 4 renames d straight to e, calls 5-7 move a, b, c on to their new names;
// later calls are ways back.
// The shift a->b->c->d: calls 1-2 move a and b to their temporary names, call 3 renames c
// to d, calls 4-5 move a and b on.
void tst_RenameBatch::injectedFailures_data()
{
    QTest::addColumn<L>("oldNames");
    QTest::addColumn<L>("newNames");
    QTest::addColumn<QList<int>>("failingCalls");
    QTest::addColumn<L>("after");
    QTest::addColumn<L>("failed");

    const L all{"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    const L cycle{"b.jpg", "c.jpg", "a.jpg", "e.jpg"};
    const L untouched{"a.jpg:a.jpg", "b.jpg:b.jpg", "c.jpg:c.jpg", "d.jpg:d.jpg"};
    const L cycleBack{"a.jpg:a.jpg", "b.jpg:b.jpg", "c.jpg:c.jpg", "e.jpg:d.jpg"};
    for (int call = 1; call <= 3; ++call)
        QTest::addRow("cycle: phase one, call %d", call) << all << cycle << QList<int>{call} << untouched << all;
    QTest::newRow("cycle: direct rename, call 4")
        << all << cycle << QList<int>{4} << L{"a.jpg:c.jpg", "b.jpg:a.jpg", "c.jpg:b.jpg", "d.jpg:d.jpg"}
        << L{"d.jpg"};
    // a.jpg fails and goes back, so c.jpg cannot take a.jpg nor go back to c.jpg, now b.jpg's.
    for (int call = 5; call <= 7; ++call)
        QTest::addRow("cycle: from temporary name, call %d", call)
            << all << cycle << QList<int>{call} << cycleBack << L{"a.jpg", "b.jpg", "c.jpg"};
    QTest::newRow("cycle: no failure") << all << cycle << QList<int>{8}
                                       << L{"a.jpg:c.jpg", "b.jpg:a.jpg", "c.jpg:b.jpg", "e.jpg:d.jpg"} << L{};

    QTest::newRow("cycle: phase one, way back retried") << all << cycle << QList<int>{2, 3} << untouched << all;
    QTest::newRow("cycle: phase one, way back fails twice")
        << all << cycle << QList<int>{2, 3, 4}
        << L{"a.jpg.KestruneTmp:a.jpg", "b.jpg:b.jpg", "c.jpg:c.jpg", "d.jpg:d.jpg"} << all;
    // a.jpg stays under its temporary name, c.jpg takes a.jpg: c.jpg and b.jpg go back for it.
    QTest::newRow("cycle: way back fails") << all << cycle << QList<int>{5, 6} << cycleBack
                                           << L{"a.jpg", "b.jpg", "c.jpg"};
    // Putting c.jpg back for b.jpg fails halfway: c.jpg returns to its new name a.jpg.
    QTest::newRow("cycle: chain back fails")
        << all << cycle << QList<int>{6, 11}
        << L{"a.jpg:c.jpg", "b.jpg:a.jpg", "b.jpg.KestruneTmp:b.jpg", "e.jpg:d.jpg"} << L{"b.jpg"};

    const L abc{"a.jpg", "b.jpg", "c.jpg"};
    const L shift{"b.jpg", "c.jpg", "d.jpg"};
    const L shiftUntouched{"a.jpg:a.jpg", "b.jpg:b.jpg", "c.jpg:c.jpg"};
    QTest::newRow("shift: phase one, call 2") << abc << shift << QList<int>{2} << shiftUntouched << abc;
    // c.jpg keeps its name, so b.jpg cannot take it; b.jpg finds its own name taken by a.jpg,
    // which goes back for it.
    QTest::newRow("shift: direct rename, call 3") << abc << shift << QList<int>{3} << shiftUntouched << abc;
    QTest::newRow("shift: from temporary name, call 5")
        << abc << shift << QList<int>{5} << L{"a.jpg:a.jpg", "b.jpg:b.jpg", "d.jpg:c.jpg"} << L{"a.jpg", "b.jpg"};
    // a.jpg cannot leave b.jpg: b.jpg stays under its temporary name and says so.
    QTest::newRow("shift: chain back fails")
        << abc << shift << QList<int>{5, 8} << L{"b.jpg:a.jpg", "b.jpg.KestruneTmp:b.jpg", "d.jpg:c.jpg"}
        << L{"b.jpg"};
    QTest::newRow("shift: no failure") << abc << shift << QList<int>{6}
                                       << L{"b.jpg:a.jpg", "c.jpg:b.jpg", "d.jpg:c.jpg"} << L{};
}

void tst_RenameBatch::injectedFailures()
{
    QFETCH(L, oldNames);
    QFETCH(L, newNames);
    QFETCH(QList<int>, failingCalls);
    QFETCH(L, after);
    QFETCH(L, failed);

    TempFolder folder;
    QVERIFY(fill(folder, oldNames));
    const RenameBatch batch(folder.path(), oldNames, newNames);
    QVERIFY(!batch.check());

    int calls = 0;
    const auto flaky = [&](const FolderRenamer &renamer, const QString &from, const QString &to, QString *reason) {
        if (failingCalls.contains(++calls)) {
            *reason = QStringLiteral("injected failure");
            return false;
        }
        return renamer.rename(from, to, reason);
    };
    verifyResult(folder, batch, batch.execute(flaky), after, failed);
    // The last row of each batch fails a call that must never come.
    if (failed.isEmpty())
        QCOMPARE(calls, failingCalls.constLast() - 1);
}

QTEST_GUILESS_MAIN(tst_RenameBatch)
#include "tst_renamebatch.moc"
