// Renames where the file system differs from the local disk: one that cannot refuse an
// existing target (the lookup fallback, with a file made inside its window), exFAT through
// FUSE (letter case, names it refuses), names at the length limit, a read-only mount and a
// folder the user may not write.
#include "core/batchjournal.h"
#include "core/batchrecovery.h"
#include "core/constants.h"
#include "core/filepath.h"
#include "core/folderlisting.h"
#include "core/renamebatch.h"
#include "tests/support/exfatmount.h"
#include "tests/support/namedfiles.h"
#include "tests/support/tempfolder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

// Set by a test: the next renameat onto this path first finds a file made there by
// another program, with O_EXCL as a careful program makes a new file.
QByteArray intruderPath;
bool intruderMade = false;

} // namespace

// Stands in for the C library's renameat in this test program (the core library is linked
// in statically, so its calls come here), and hands every call on to the real one.
extern "C" int renameat(int oldFolder, const char *oldPath, int newFolder, const char *newPath)
{
    using Renameat = int (*)(int, const char *, int, const char *);
    static const auto real = reinterpret_cast<Renameat>(::dlsym(RTLD_NEXT, "renameat"));
    if (!intruderPath.isEmpty()
        && (intruderPath == newPath || intruderPath.endsWith(QByteArray("/") + newPath))) {
        const int fd = ::open(intruderPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        intruderPath.clear();
        if (fd >= 0) {
            intruderMade = ::write(fd, "intruder", 8) == 8;
            ::close(fd);
        }
    }
    return real(oldFolder, oldPath, newFolder, newPath);
}

namespace {

// While set, every fsync and unlink of the program, in order: "sync <path>", "unlink <path>".
bool watchingDisk = false;
QStringList diskEvents;

} // namespace

// The folder a descriptor is open on is found through /proc; the call goes on unchanged.
extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (watchingDisk) {
        char path[4096];
        const ssize_t length = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), path,
                                          sizeof path - 1);
        diskEvents << QStringLiteral("sync ") + QString::fromLocal8Bit(path, length > 0 ? length : 0);
    }
    return real(fd);
}

extern "C" int unlink(const char *path)
{
    using Unlink = int (*)(const char *);
    static const auto real = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlink"));
    if (watchingDisk)
        diskEvents << QStringLiteral("unlink ") + QString::fromLocal8Bit(path);
    return real(path);
}

extern "C" int unlinkat(int folder, const char *path, int flags)
{
    using Unlinkat = int (*)(int, const char *, int);
    static const auto real = reinterpret_cast<Unlinkat>(::dlsym(RTLD_NEXT, "unlinkat"));
    if (watchingDisk)
        diskEvents << QStringLiteral("unlink ") + QString::fromLocal8Bit(path);
    return real(folder, path, flags);
}

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class tst_RenameFileSystems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_exfat.reset(); }

    void intruderInTheWindow();
    void exfatBatch_data();
    void exfatBatch();
    void caseFoldingFound_data();
    void caseFoldingFound();
    void refusedNames_data();
    void refusedNames();
    void longNames();
    void readOnlyMount();
    void folderNotWritable();
    void folderSyncedBeforeRecordGoes_data();
    void folderSyncedBeforeRecordGoes();

private:
    QTemporaryDir m_records;
    std::unique_ptr<ExfatMount> m_exfat;
};

void tst_RenameFileSystems::initTestCase()
{
    QVERIFY(m_records.isValid());
    setBatchJournalFolder(m_records.path());
    m_exfat = std::make_unique<ExfatMount>();
    if (!m_exfat->isMounted())
        qInfo("exFAT cases will be skipped: %s", qPrintable(m_exfat->reason()));
}

// Another program makes the target between the lookup and the rename. Before, its file
// was replaced and the rename reported success; now the rename only ever replaces the
// program's own empty placeholder, which the other program cannot make anew.
void tst_RenameFileSystems::intruderInTheWindow()
{
    TempFolder folder;
    QVERIFY(fillWithOwnNames(folder.path(), {"a.jpg"}));
    const QString target = folder.filePath("b.jpg");
    intruderPath = encodeFileName(target);
    intruderMade = false;
    QString reason;
    const bool renamed = renameNoReplaceByLookup(folder.filePath("a.jpg"), target, &reason);
    intruderPath.clear();
    const QStringList after = folderSnapshot(folder.path());
    if (intruderMade) {
        // The other program's file stays, and the rename says it failed.
        QVERIFY2(!renamed, "reported success over another program's new file");
        QCOMPARE(after, (QStringList{"a.jpg:a.jpg", "b.jpg:intruder"}));
    } else {
        QVERIFY2(renamed, qPrintable(reason));
        QCOMPARE(after, QStringList{"b.jpg:a.jpg"});
    }
    // A failed rename leaves no placeholder behind.
    QVERIFY(fillWithOwnNames(folder.path(), {"c.jpg"}));
    QVERIFY(!renameNoReplaceByLookup(folder.filePath("missing.jpg"), folder.filePath("d.jpg"), &reason));
    QVERIFY(!QFile::exists(folder.filePath("d.jpg")));
}

void tst_RenameFileSystems::exfatBatch_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("oldNames");
    QTest::addColumn<QStringList>("newNames");
    QTest::addColumn<QStringList>("after");
    using L = QStringList;
    QTest::newRow("letter case only") << L{"a.JPG", "b.jpg"} << L{"a.JPG"} << L{"a.jpg"}
                                      << L{"a.jpg:a.JPG", "b.jpg:b.jpg"};
    QTest::newRow("letter case of a swap") << L{"a.JPG", "b.JPG"} << L{"a.JPG", "b.JPG"} << L{"b.jpg", "a.jpg"}
                                           << L{"a.jpg:b.JPG", "b.jpg:a.JPG"};
    QTest::newRow("another file's name in other letters")
        << L{"a.JPG", "b.jpg"} << L{"a.JPG"} << L{"B.JPG"} << L{"a.JPG:a.JPG", "b.jpg:b.jpg"};
    QTest::newRow("swap") << L{"a.jpg", "b.jpg", "c.jpg"} << L{"a.jpg", "b.jpg", "c.jpg"}
                          << L{"b.jpg", "a.jpg", "d.jpg"} << L{"a.jpg:b.jpg", "b.jpg:a.jpg", "d.jpg:c.jpg"};
}

void tst_RenameFileSystems::exfatBatch()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, oldNames);
    QFETCH(QStringList, newNames);
    QFETCH(QStringList, after);
    if (!m_exfat->isMounted())
        QSKIP(qPrintable(QStringLiteral("no exFAT file system: ") + m_exfat->reason()));
    const QString folder = m_exfat->path() + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(fillWithOwnNames(folder, files));
    const RenameBatchResult result = RenameBatch(folder, oldNames, newNames).execute({}, true);
    const bool refused = QByteArray(QTest::currentDataTag()) == "another file's name in other letters";
    QVERIFY2(result.succeeded() != refused, qPrintable(result.summary()));
    QCOMPARE(folderSnapshot(folder), after);
}

void tst_RenameFileSystems::caseFoldingFound_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QStringList>("files"); // what the folder holds; without letters the probe decides
    QTest::newRow("exFAT") << "exfat" << QStringList{"a.jpg", "b.jpg"};
    QTest::newRow("exFAT, no letters") << "exfat" << QStringList{"1", "2"};
    QTest::newRow("local") << "local" << QStringList{"a.jpg", "b.jpg"};
    QTest::newRow("local, no letters") << "local" << QStringList{"1", "2"};
}

// Whether names are compared case-insensitively is found out on the folder itself. On
// exFAT a batch giving two files "N.jpg" and "n.jpg" is refused before any rename, as is a
// name ending in a dot; elsewhere both pass.
void tst_RenameFileSystems::caseFoldingFound()
{
    QFETCH(QString, fileSystem);
    QFETCH(QStringList, files);
    const bool exfat = fileSystem == QLatin1String("exfat");
    if (exfat && !m_exfat->isMounted())
        QSKIP(qPrintable(QStringLiteral("no exFAT file system: ") + m_exfat->reason()));
    TempFolder local;
    const QString folder = exfat ? m_exfat->path() + QStringLiteral("/case-")
                                       + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(',')
                                 : local.path();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(fillWithOwnNames(folder, files));
    const QStringList before = folderSnapshot(folder);
    QCOMPARE(foldsLetterCase(folder, listFolderEntryNames(folder)), exfat);
    QCOMPARE(folderSnapshot(folder), before); // the probe leaves nothing behind

    const std::optional<NameClash> twice = RenameBatch(folder, files, {"N.jpg", "n.jpg"}).check();
    QCOMPARE(twice.has_value(), exfat);
    const std::optional<NameClash> dot = RenameBatch(folder, {files.first()}, {"x."}).check();
    QCOMPARE(dot.has_value(), exfat);
}

void tst_RenameFileSystems::refusedNames_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("says");
    QTest::newRow("colon") << "b:c.jpg" << "the file system does not accept the name \"b:c.jpg\"";
    QTest::newRow("question mark") << "what?.jpg" << "the file system does not accept the name \"what?.jpg\"";
}

// exFAT refuses some characters; the system then says "No such file or directory", which
// would send the user looking for a missing file.
void tst_RenameFileSystems::refusedNames()
{
    QFETCH(QString, newName);
    QFETCH(QString, says);
    if (!m_exfat->isMounted())
        QSKIP(qPrintable(QStringLiteral("no exFAT file system: ") + m_exfat->reason()));
    const QString folder = m_exfat->path() + QStringLiteral("/refused-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(fillWithOwnNames(folder, {"a.jpg"}));
    const RenameBatchResult result = RenameBatch(folder, {"a.jpg"}, {newName}).execute({}, true);
    QCOMPARE(result.failures.size(), 1);
    QCOMPARE(result.failures.first().reason, says);
    QCOMPARE(folderSnapshot(folder), QStringList{"a.jpg:a.jpg"});
}

// Two names of 247 bytes swap: each temporary name would be 259 bytes, over the limit of
// 255. They are shortened, still end in ".KestruneTmp", and stay two names. A new name
// that is too long itself is named as the one too long.
void tst_RenameFileSystems::longNames()
{
    TempFolder folder;
    const QString a = QString(243, QLatin1Char('a')) + QStringLiteral(".jpg");
    const QString b = QString(243, QLatin1Char('a')) + QStringLiteral(".JPG");
    QVERIFY(fillWithOwnNames(folder.path(), {a, b}));
    const int limit = folderNameLimit(folder.path());
    QCOMPARE(limit, 255);
    const QString temporaryA = temporaryNameFor(a, limit);
    const QString temporaryB = temporaryNameFor(b, limit);
    QVERIFY(temporaryA != temporaryB);
    QCOMPARE(encodeFileName(temporaryA).size(), 255);
    QVERIFY(temporaryA.endsWith(Kestrune::temporarySuffix));
    QVERIFY(temporaryA.startsWith(a.left(200)));
    // Cut between characters: a name of two-byte letters never loses half a letter.
    const QString wide = QString(200, QChar(0x00e9)) + QStringLiteral(".jpg");
    QCOMPARE(decodeFileName(encodeFileName(temporaryNameFor(wide, limit))), temporaryNameFor(wide, limit));
    QVERIFY(encodeFileName(temporaryNameFor(wide, limit)).size() <= 255);
    QCOMPARE(temporaryNameFor(QStringLiteral("short.jpg"), limit), QStringLiteral("short.jpg.KestruneTmp"));

    const RenameBatchResult swap = RenameBatch(folder.path(), {a, b}, {b, a}).execute({}, true);
    QVERIFY2(swap.succeeded(), qPrintable(swap.summary()));
    QStringList swapped{a + ':' + b, b + ':' + a};
    swapped.sort();
    QCOMPARE(folderSnapshot(folder.path()), swapped);

    const QString tooLong = QString(300, QLatin1Char('z'));
    const RenameBatchResult direct = RenameBatch(folder.path(), {a}, {tooLong}).execute({}, true);
    QCOMPARE(direct.failures.size(), 1);
    QCOMPARE(direct.failures.first().reason,
             QStringLiteral("the name \"%1\" is too long for this file system").arg(tooLong));
}

// Nothing can be renamed; nothing changes, nothing is left under a temporary name, and
// the reason is the system's.
void tst_RenameFileSystems::readOnlyMount()
{
    TempFolder source;
    TempFolder mountPoint;
    QVERIFY(fillWithOwnNames(source.path(), {"a.jpg", "b.jpg", "c.jpg"}));
    if (::geteuid() != 0 || !run("mount", {"--bind", source.path(), mountPoint.path()}))
        QSKIP("a bind mount needs root and a system that allows mounts");
    const bool readOnly = run("mount", {"-o", "remount,ro,bind", mountPoint.path()});
    const auto unmount = qScopeGuard([&] { run("umount", {mountPoint.path()}); });
    if (!readOnly)
        QSKIP("the bind mount could not be made read-only");
    const QStringList before = folderSnapshot(mountPoint.path());
    const RenameBatchResult result =
        RenameBatch(mountPoint.path(), {"a.jpg", "b.jpg", "c.jpg"}, {"b.jpg", "a.jpg", "d.jpg"}).execute({}, true);
    QCOMPARE(result.failures.size(), 3);
    QVERIFY2(result.summary().contains(qt_error_string(EROFS)), qPrintable(result.summary()));
    QCOMPARE(folderSnapshot(mountPoint.path()), before);
    QVERIFY(planRecovery(mountPoint.path()).isEmpty());
}

void tst_RenameFileSystems::folderNotWritable()
{
    if (::geteuid() == 0)
        QSKIP("running as root: permission bits do not stop root from writing");
    TempFolder folder;
    QVERIFY(fillWithOwnNames(folder.path(), {"a.jpg", "b.jpg", "c.jpg"}));
    QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    const QStringList before = folderSnapshot(folder.path());
    const RenameBatchResult result =
        RenameBatch(folder.path(), {"a.jpg", "b.jpg", "c.jpg"}, {"b.jpg", "a.jpg", "d.jpg"}).execute({}, true);
    QCOMPARE(result.failures.size(), 3);
    QVERIFY2(result.summary().contains(qt_error_string(EACCES)), qPrintable(result.summary()));
    QCOMPARE(folderSnapshot(folder.path()), before);
    QVERIFY(planRecovery(folder.path()).isEmpty());
}

void tst_RenameFileSystems::folderSyncedBeforeRecordGoes_data()
{
    QTest::addColumn<bool>("recovery");
    QTest::newRow("batch") << false;
    QTest::newRow("recovery") << true;
}

// The record of a batch is what brings it back after a power cut. Removed before the
// renames themselves are on the disk, a batch that was reported done could come back with
// its files at their old names and nothing to tell why: the photo folder is flushed first.
void tst_RenameFileSystems::folderSyncedBeforeRecordGoes()
{
    QFETCH(bool, recovery);
    TempFolder folder;
    QVERIFY(fillWithOwnNames(folder.path(), {"a.jpg", "b.jpg", "c.jpg"}));
    const RenameBatch batch(folder.path(), {"a.jpg", "b.jpg", "c.jpg"}, {"b.jpg", "a.jpg", "d.jpg"});
    diskEvents.clear();
    RenameBatchResult result;
    if (recovery) {
        // A batch cut short before its first rename: only its record is there.
        const FolderRenamer renamer(folder.path());
        const JournalBatch record{folder.path(),
                                  {{"a.jpg", "a.jpg.KestruneTmp", "b.jpg", true, renamer.inodeOf("a.jpg"), 5},
                                   {"b.jpg", "b.jpg.KestruneTmp", "a.jpg", true, renamer.inodeOf("b.jpg"), 5},
                                   {"c.jpg", "c.jpg.KestruneTmp", "d.jpg", false, renamer.inodeOf("c.jpg"), 5}}};
        QVERIFY(writeRunningBatch(record));
        const RecoveryPlan plan = planRecovery(folder.path());
        watchingDisk = true;
        result = recoverBatch(plan, RecoveryDirection::Finish);
    } else {
        watchingDisk = true;
        result = batch.execute({}, true);
    }
    watchingDisk = false;
    QVERIFY2(result.succeeded(), qPrintable(result.summary()));
    QCOMPARE(folderSnapshot(folder.path()), (QStringList{"a.jpg:b.jpg", "b.jpg:a.jpg", "d.jpg:c.jpg"}));
    QVERIFY(!readRunningBatch(folder.path()));
    const QString photos = QStringLiteral("sync ") + QFileInfo(folder.path()).canonicalFilePath();
    const qsizetype synced = diskEvents.lastIndexOf(photos);
    const qsizetype removed = diskEvents.indexOf(QRegularExpression(QStringLiteral("^unlink .*\\.running$")));
    QVERIFY2(removed >= 0, qPrintable(diskEvents.join(QLatin1Char('\n'))));
    QVERIFY2(synced >= 0 && synced < removed, qPrintable(diskEvents.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_RenameFileSystems)
#include "tst_renamefilesystems.moc"
