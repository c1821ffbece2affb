// A batch cut short by a crash: its record, and recovery forwards and backwards from every
// point a real child process can die at, on the local file system and on exFAT.
#include "core/batchjournal.h"
#include "core/batchrecovery.h"
#include "core/constants.h"
#include "core/filepath.h"
#include "core/folderlisting.h"
#include "core/renamebatch.h"
#include "tests/support/exfatmount.h"
#include "tests/support/namedfiles.h"
#include "tests/support/tempfolder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Batch
{
    QStringList oldNames;
    QStringList newNames;
};

// A ring of three, a swap, a shift along a chain, plain renames, a letter-case change and
// (where the file system takes it; exFAT does not) a name that is not UTF-8: every way a
// file moves in a batch.
Batch mixedBatch(bool withNameNotUtf8 = true)
{
    Batch batch{{"r1.jpg", "r2.jpg", "r3.jpg", "s1.jpg", "s2.jpg", "c1.jpg", "c2.jpg", "c3.jpg", "d1.jpg",
                 "d2.jpg", "k.JPG"},
                {"r2.jpg", "r3.jpg", "r1.jpg", "s2.jpg", "s1.jpg", "c2.jpg", "c3.jpg", "c4.jpg", "e1.jpg",
                 "e2.jpg", "k.jpg"}};
    if (withNameNotUtf8) {
        batch.oldNames << decodeFileName(QByteArray("bad\xff.jpg"));
        batch.newNames << QStringLiteral("good.jpg");
    }
    return batch;
}

// A folder's worth of dated names shifted by one step: every file but the last waits.
Batch shiftBatch(int count)
{
    Batch batch;
    for (int i = 0; i < count; ++i) {
        batch.oldNames << QStringLiteral("2014.11.29-13.05.%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        batch.newNames << QStringLiteral("2014.11.29-13.05.%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'));
    }
    // And a swap in the middle of it.
    batch.oldNames << QStringLiteral("a.jpg") << QStringLiteral("b.jpg");
    batch.newNames << QStringLiteral("b.jpg") << QStringLiteral("a.jpg");
    return batch;
}

// The small exFAT image holds only a few folders of a thousand files.
struct RemovedAfterwards
{
    QString path;
    ~RemovedAfterwards()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
};

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// What the folder must hold when every file of the batch has its old (or new) name.
QStringList expected(const Batch &batch, bool forward)
{
    QStringList list;
    for (qsizetype i = 0; i < batch.oldNames.size(); ++i)
        list << (forward ? batch.newNames.at(i) : batch.oldNames.at(i)) + QLatin1Char(':') + batch.oldNames.at(i);
    list.sort();
    return list;
}

QString writeList(const QString &folder, const Batch &batch)
{
    QByteArray text;
    for (qsizetype i = 0; i < batch.oldNames.size(); ++i)
        text += encodeFileName(batch.oldNames.at(i)).toHex() + ' ' + encodeFileName(batch.newNames.at(i)).toHex() + '\n';
    const QString path = folder + QStringLiteral("/list");
    return writeFile(path, text) ? path : QString();
}

} // namespace

class tst_BatchRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void recordRoundTrip();
    void damagedRecord_data();
    void damagedRecord();
    void recordWrittenBeforeFirstRename();
    void completedBatches();
    void crashAtEveryPoint_data();
    void cleanupTestCase() { m_exfat.reset(); }
    void crashAtEveryPoint();
    void recoveryCutShort_data();
    void recoveryCutShort();
    void crashInsidePlaceholderRename_data();
    void crashInsidePlaceholderRename();
    void crashAtRandomMoments_data();
    void crashAtRandomMoments();
    void leftoversWithoutRecord();
    void hostileRecord_data();
    void hostileRecord();
    void recordFolderIsPrivate();
    void plantedRecordFiles();

private:
    QString folderFor(const QString &fileSystem, std::unique_ptr<TempFolder> &local);
    void recoverAndCheck(const QString &folder, const Batch &batch, bool forward, const QString &where);

    QTemporaryDir m_records;
    QTemporaryDir m_lists;
    std::unique_ptr<ExfatMount> m_exfat;
};

void tst_BatchRecovery::initTestCase()
{
    QVERIFY(m_records.isValid());
    setBatchJournalFolder(m_records.path());
}

void tst_BatchRecovery::init()
{
    QDir(m_records.path()).removeRecursively();
    QDir().mkpath(m_records.path());
}

void tst_BatchRecovery::recordRoundTrip()
{
    const QString notUtf8 = decodeFileName(QByteArray("\xc3(\xff\xfe.jpg"));
    const QString folder = decodeFileName(QByteArray("/tmp/f\xe9lder"));
    const QList<JournalBatch> batches{
        {folder, {{notUtf8, notUtf8 + Kestrune::temporarySuffix, QStringLiteral("2014 x.jpg"), true, 42},
                  {QStringLiteral("a b.jpg"), QString(), QStringLiteral("\u00e9\U0001F600.jpg"), false, 0}}},
        {QStringLiteral("/tmp/other"), {}}};
    const std::optional<QList<JournalBatch>> read = decodeJournal(encodeJournal(batches));
    QVERIFY(read);
    QCOMPARE(read->size(), 2);
    QCOMPARE(read->at(0).folderPath, folder);
    QCOMPARE(read->at(0).entries, batches.at(0).entries);
    QCOMPARE(encodeFileName(read->at(0).entries.at(0).oldName), QByteArray("\xc3(\xff\xfe.jpg"));
    QVERIFY(read->at(1).entries.isEmpty());

    // Stored and found again by the folder, and gone once removed.
    QVERIFY(!readRunningBatch(folder));
    QString reason;
    QVERIFY2(writeRunningBatch(batches.at(0), &reason), qPrintable(reason));
    const std::optional<JournalBatch> running = readRunningBatch(folder);
    QVERIFY(running);
    QCOMPARE(running->entries, batches.at(0).entries);
    QVERIFY(!readRunningBatch(QStringLiteral("/tmp/other")));
    QVERIFY(removeRunningBatch(folder));
    QVERIFY(!readRunningBatch(folder));
}

void tst_BatchRecovery::damagedRecord_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray whole = encodeJournal({{QStringLiteral("/f"), {{"a", "a.KestruneTmp", "b", true, 1}}}});
    QTest::newRow("whole") << whole; // the one that reads
    QTest::newRow("cut short") << whole.left(whole.size() - 3);
    QTest::newRow("no end") << whole.left(whole.indexOf("end"));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other text") << QByteArray("KestruneBatches 1\nrm -rf /\nend\n");
    QTest::newRow("odd hex") << QByteArray("KestruneBatches 1\nbatch 2f6 1\nentry 1 61 - 62 0\nend\n");
    QTest::newRow("fewer entries") << QByteArray("KestruneBatches 1\nbatch 2f66 2\nentry 1 61 - 62 0\nend\n");
    QTest::newRow("empty old name") << QByteArray("KestruneBatches 1\nbatch 2f66 1\nentry 1 - - 62 0\nend\n");
}

void tst_BatchRecovery::damagedRecord()
{
    QFETCH(QByteArray, text);
    const bool readable = QByteArray(QTest::currentDataTag()) == "whole";
    QCOMPARE(bool(decodeJournal(text)), readable);
}

void tst_BatchRecovery::recordWrittenBeforeFirstRename()
{
    TempFolder folder;
    const Batch batch = mixedBatch();
    QVERIFY(fillWithOwnNames(folder.path(), batch.oldNames));
    int calls = 0;
    bool recordedAtFirst = false;
    const RenamePrimitive watching = [&](const FolderRenamer &renamer, const QString &from, const QString &to,
                                         QString *reason) {
        if (calls++ == 0) {
            const std::optional<JournalBatch> record = readRunningBatch(folder.path());
            recordedAtFirst = record && record->entries.size() == batch.oldNames.size();
        }
        return renamer.rename(from, to, reason);
    };
    const RenameBatchResult result = RenameBatch(folder.path(), batch.oldNames, batch.newNames).execute(watching, true);
    QVERIFY2(result.succeeded(), qPrintable(result.summary()));
    QVERIFY(recordedAtFirst);
    QVERIFY(!readRunningBatch(folder.path()));

    // A batch stopped by a failure removes its record too: every file is back.
    const RenamePrimitive failing = [&](const FolderRenamer &renamer, const QString &from, const QString &to,
                                        QString *reason) {
        if (to == QLatin1String("d1.jpg"))
            return false;
        return renamer.rename(from, to, reason);
    };
    const Batch back{batch.newNames, batch.oldNames};
    QVERIFY(!RenameBatch(folder.path(), back.oldNames, back.newNames).execute(failing, true).succeeded());
    QVERIFY(!readRunningBatch(folder.path()));
    QVERIFY(planRecovery(folder.path()).isEmpty());

    // Without a place for the record nothing is renamed.
    TempFolder blocked;
    QVERIFY(blocked.add(QStringLiteral("file")));
    setBatchJournalFolder(blocked.filePath(QStringLiteral("file")));
    const QStringList before = folderSnapshot(folder.path());
    const RenameBatchResult refused = RenameBatch(folder.path(), back.oldNames, back.newNames).execute({}, true);
    setBatchJournalFolder(m_records.path());
    QCOMPARE(refused.failures.size(), back.oldNames.size());
    QVERIFY2(refused.failures.first().reason.contains(QLatin1String("record")), qPrintable(refused.summary()));
    QCOMPARE(folderSnapshot(folder.path()), before);
}

void tst_BatchRecovery::completedBatches()
{
    const QString folder = QStringLiteral("/tmp/some folder");
    QVERIFY(!lastCompletedBatch(folder));
    for (int i = 0; i < completedBatchLimit + 5; ++i)
        QVERIFY(recordCompletedBatch({folder, {{QString::number(i), {}, QStringLiteral("n"), false, 0}}}));
    // The newest first, the oldest dropped beyond the limit.
    for (int i = completedBatchLimit + 4; i >= 5; --i) {
        const std::optional<JournalBatch> last = lastCompletedBatch(folder);
        QVERIFY(last);
        QCOMPARE(last->entries.first().oldName, QString::number(i));
        QVERIFY(dropLastCompletedBatch(folder));
    }
    QVERIFY(!lastCompletedBatch(folder));

    // What a batch with a failure records: the renames that happened.
    const RenameBatch batch(folder, {"a", "b", "c"}, {"x", "b", "z"});
    RenameBatchResult result;
    result.failures << RenameFailure{"c", "z", "c", "no"};
    const JournalBatch done = RenameBatch::completedPart(batch, result);
    QCOMPARE(done.entries.size(), 1);
    QCOMPARE(done.entries.first().oldName, QStringLiteral("a"));
    QCOMPARE(done.entries.first().newName, QStringLiteral("x"));
}

QString tst_BatchRecovery::folderFor(const QString &fileSystem, std::unique_ptr<TempFolder> &local)
{
    if (fileSystem == QLatin1String("exfat")) {
        if (!m_exfat)
            m_exfat = std::make_unique<ExfatMount>();
        if (!m_exfat->isMounted())
            return QString();
        const QString folder = m_exfat->path() + QLatin1Char('/') + QString::number(QRandomGenerator::global()->generate());
        return QDir().mkpath(folder) ? folder : QString();
    }
    local = std::make_unique<TempFolder>();
    return local->path();
}

void tst_BatchRecovery::recoverAndCheck(const QString &folder, const Batch &batch, bool forward, const QString &where)
{
    const RecoveryPlan plan = planRecovery(folder);
    const RenameBatchResult result =
        recoverBatch(plan, forward ? RecoveryDirection::Finish : RecoveryDirection::RollBack);
    QVERIFY2(result.succeeded(), qPrintable(where + QLatin1Char(' ') + result.summary()));
    // Nothing lost, nothing under a temporary name, every file under the name it should have.
    QCOMPARE(folderSnapshot(folder), expected(batch, forward));
    QVERIFY2(!readRunningBatch(folder), qPrintable(where));
    QVERIFY2(planRecovery(folder).isEmpty(), qPrintable(where));
}

void tst_BatchRecovery::crashAtEveryPoint_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<bool>("forward");
    QTest::newRow("local, finish") << "local" << true;
    QTest::newRow("local, roll back") << "local" << false;
    QTest::newRow("exFAT, finish") << "exfat" << true;
    QTest::newRow("exFAT, roll back") << "exfat" << false;
}

// A real process is killed after each rename call of the batch in turn, from before the
// first to after the last (where only the record's removal is missing); each time the
// folder is then recovered.
void tst_BatchRecovery::crashAtEveryPoint()
{
    QFETCH(QString, fileSystem);
    QFETCH(bool, forward);
    const Batch batch = mixedBatch(fileSystem != QLatin1String("exfat"));
    const QString list = writeList(m_lists.path(), batch);
    QVERIFY(!list.isEmpty());
    int crashes = 0;
    for (int killAfter = 0;; ++killAfter) {
        std::unique_ptr<TempFolder> local;
        const QString folder = folderFor(fileSystem, local);
        if (folder.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no exFAT file system to test on: ") + m_exfat->reason()));
        QVERIFY(fillWithOwnNames(folder, batch.oldNames));
        QProcess child;
        child.start(QStringLiteral(KESTRUNE_BATCHCRASHER),
                    {m_records.path(), folder, QString::number(killAfter), list});
        QVERIFY(child.waitForFinished(60000));
        const QString where = QStringLiteral("killed after %1 renames").arg(killAfter);
        if (child.exitStatus() == QProcess::NormalExit) {
            // Past the last rename: the batch ran to its end and removed its record.
            QCOMPARE(child.exitCode(), 0);
            QVERIFY(killAfter > 0);
            QCOMPARE(folderSnapshot(folder), expected(batch, true));
            QVERIFY(!readRunningBatch(folder));
            break;
        }
        ++crashes;
        QVERIFY2(readRunningBatch(folder), qPrintable(where));
        recoverAndCheck(folder, batch, forward, where);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("%d crash points recovered", crashes);
    QVERIFY(crashes > batch.oldNames.size());
}

void tst_BatchRecovery::crashInsidePlaceholderRename_data()
{
    QTest::addColumn<QStringList>("oldNames");
    QTest::addColumn<QStringList>("newNames");
    QTest::addColumn<bool>("forward");
    const QStringList ring{"a.jpg", "b.jpg", "c.jpg"};
    const QStringList ringNew{"b.jpg", "c.jpg", "a.jpg"};
    const Batch mixed = mixedBatch();
    QTest::newRow("ring, finish") << ring << ringNew << true;
    QTest::newRow("ring, roll back") << ring << ringNew << false;
    QTest::newRow("mixed, finish") << mixed.oldNames << mixed.newNames << true;
    QTest::newRow("mixed, roll back") << mixed.oldNames << mixed.newNames << false;
}

// Where the file system has no no-replace rename (exFAT, vfat, many network mounts), a
// rename first makes an empty placeholder under the target name and then renames onto it.
// Here that way is forced on the local file system and the process dies inside every
// rename in turn, between the placeholder and the rename: recovery must not take the
// empty file for a photo.
void tst_BatchRecovery::crashInsidePlaceholderRename()
{
    QFETCH(QStringList, oldNames);
    QFETCH(QStringList, newNames);
    QFETCH(bool, forward);
    const Batch batch{oldNames, newNames};
    const QString list = writeList(m_lists.path(), batch);
    QVERIFY(!list.isEmpty());
    int placeholdersSeen = 0;
    for (int killAfter = 0;; ++killAfter) {
        TempFolder folder;
        QVERIFY(fillWithOwnNames(folder.path(), batch.oldNames));
        QProcess child;
        child.start(QStringLiteral(KESTRUNE_BATCHCRASHER),
                    {m_records.path(), folder.path(), QString::number(killAfter), list, "placeholder"});
        QVERIFY(child.waitForFinished(60000));
        if (child.exitStatus() == QProcess::NormalExit) {
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(folderSnapshot(folder.path()), expected(batch, true));
            break;
        }
        const QString where = QStringLiteral("killed inside rename %1").arg(killAfter + 1);
        QVERIFY2(readRunningBatch(folder.path()), qPrintable(where));
        placeholdersSeen += int(planRecovery(folder.path()).placeholders.size());
        recoverAndCheck(folder.path(), batch, forward, where);
        if (QTest::currentTestFailed())
            return;
    }
    // Every death left one.
    QVERIFY(placeholdersSeen > batch.oldNames.size());
}

void tst_BatchRecovery::recoveryCutShort_data()
{
    QTest::addColumn<bool>("firstForward");
    QTest::addColumn<bool>("thenForward");
    QTest::newRow("finish, then finish") << true << true;
    QTest::newRow("finish, then roll back") << true << false;
    QTest::newRow("roll back, then finish") << false << true;
    QTest::newRow("roll back, then roll back") << false << false;
}

// The recovery itself can be cut short: the record stays, and the next try, either way,
// still brings every file to one of its names.
void tst_BatchRecovery::recoveryCutShort()
{
    QFETCH(bool, firstForward);
    QFETCH(bool, thenForward);
    const Batch batch = mixedBatch();
    const QString list = writeList(m_lists.path(), batch);
    for (int stopAfter = 0;; ++stopAfter) {
        TempFolder folder;
        QVERIFY(fillWithOwnNames(folder.path(), batch.oldNames));
        QProcess child;
        // In the middle of the second phase: some files moved aside, some renamed.
        child.start(QStringLiteral(KESTRUNE_BATCHCRASHER), {m_records.path(), folder.path(), "9", list});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        int calls = 0;
        const RenamePrimitive dying = [&](const FolderRenamer &renamer, const QString &from, const QString &to,
                                          QString *reason) {
            return ++calls <= stopAfter && renamer.rename(from, to, reason);
        };
        const RenameBatchResult first = recoverBatch(planRecovery(folder.path()),
                                                     firstForward ? RecoveryDirection::Finish : RecoveryDirection::RollBack,
                                                     dying);
        const QString where = QStringLiteral("first recovery stopped after %1 renames").arg(stopAfter);
        if (first.succeeded()) {
            // Not cut short after all: done, and the record gone.
            QCOMPARE(folderSnapshot(folder.path()), expected(batch, firstForward));
            QVERIFY(!readRunningBatch(folder.path()));
            QVERIFY(stopAfter > 0);
            break;
        }
        QVERIFY2(readRunningBatch(folder.path()), qPrintable(where));
        recoverAndCheck(folder.path(), batch, thenForward, where);
        if (QTest::currentTestFailed())
            break;
    }
}

void tst_BatchRecovery::crashAtRandomMoments_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<bool>("forward");
    QTest::newRow("local, finish") << "local" << true;
    QTest::newRow("local, roll back") << "local" << false;
    // No no-replace rename there: a kill can land between a placeholder and its rename.
    QTest::newRow("exFAT, finish") << "exfat" << true;
    QTest::newRow("exFAT, roll back") << "exfat" << false;
}

// A bigger batch killed from outside, at any moment, as a power cut would.
void tst_BatchRecovery::crashAtRandomMoments()
{
    QFETCH(QString, fileSystem);
    QFETCH(bool, forward);
    const Batch batch = shiftBatch(1000);
    const QString list = writeList(m_lists.path(), batch);
    QVERIFY(!list.isEmpty());
    // Seeded by the time, and told, so that a failing trial can be run again.
    const quint32 seed = quint32(QDateTime::currentMSecsSinceEpoch());
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    // How long the batch takes uninterrupted, from its start, which the child tells.
    qint64 duration = 0;
    {
        std::unique_ptr<TempFolder> local;
        const QString folder = folderFor(fileSystem, local);
        const RemovedAfterwards removed{local ? QString() : folder};
        if (folder.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no exFAT file system to test on: ") + m_exfat->reason()));
        QVERIFY(fillWithOwnNames(folder, batch.oldNames));
        QProcess child;
        child.start(QStringLiteral(KESTRUNE_BATCHCRASHER), {m_records.path(), folder, "-1", list});
        QVERIFY(child.waitForReadyRead(60000));
        QElapsedTimer timer;
        timer.start();
        while (!child.readAll().contains("done"))
            QVERIFY(child.waitForReadyRead(60000));
        duration = timer.nsecsElapsed() / 1000;
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(folderSnapshot(folder), expected(batch, true));
    }
    int interrupted = 0;
    for (int trial = 0; trial < 15; ++trial) {
        std::unique_ptr<TempFolder> local;
        const QString folder = folderFor(fileSystem, local);
        const RemovedAfterwards removed{local ? QString() : folder};
        QVERIFY(!folder.isEmpty());
        QVERIFY(fillWithOwnNames(folder, batch.oldNames));
        QProcess child;
        child.start(QStringLiteral(KESTRUNE_BATCHCRASHER), {m_records.path(), folder, "-1", list});
        QVERIFY(child.waitForReadyRead(60000));
        QThread::usleep(random.bounded(quint64(duration + 1) * 5 / 4));
        child.kill();
        QVERIFY(child.waitForFinished(60000));
        const bool done = child.exitStatus() == QProcess::NormalExit;
        if (done && child.exitCode() == 0) {
            QCOMPARE(folderSnapshot(folder), expected(batch, true));
            continue;
        }
        const QString where = QStringLiteral("trial %1").arg(trial);
        if (!readRunningBatch(folder)) {
            // Killed before the record was written, or after it was removed: nothing was
            // renamed, or everything was.
            const QStringList now = folderSnapshot(folder);
            QVERIFY2(now == expected(batch, false) || now == expected(batch, true), qPrintable(where));
            continue;
        }
        ++interrupted;
        recoverAndCheck(folder, batch, forward, where);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("%d of 15 trials stopped in the middle of a batch of %lld us", interrupted, duration);
}

// Leftovers that no record explains can only go back to the name before the suffix, and
// only where that name is free.
void tst_BatchRecovery::leftoversWithoutRecord()
{
    TempFolder folder;
    QVERIFY(fillWithOwnNames(folder.path(), {"2014.11.29-13.05.07.jpg.KestruneTmp", "taken.jpg.KestruneTmp", "taken.jpg",
                                 "plain.jpg", ".KestruneTmp"}));
    const RecoveryPlan plan = planRecovery(folder.path());
    QVERIFY(!plan.hasJournal);
    QCOMPARE(plan.leftovers, QStringList({"2014.11.29-13.05.07.jpg.KestruneTmp", "taken.jpg.KestruneTmp"}));
    const RenameBatchResult result = recoverBatch(plan, RecoveryDirection::RollBack);
    QCOMPARE(result.failures.size(), 1);
    QCOMPARE(result.failures.first().oldName, QStringLiteral("taken.jpg.KestruneTmp"));
    QCOMPARE(folderSnapshot(folder.path()),
             QStringList({".KestruneTmp:.KestruneTmp", "2014.11.29-13.05.07.jpg:2014.11.29-13.05.07.jpg.KestruneTmp",
                          "plain.jpg:plain.jpg", "taken.jpg.KestruneTmp:taken.jpg.KestruneTmp",
                          "taken.jpg:taken.jpg"}));
}

void tst_BatchRecovery::hostileRecord_data()
{
    QTest::addColumn<QList<JournalEntry>>("entries");
    const QString tmp = QStringLiteral(".KestruneTmp");
    QTest::newRow("new name out of the folder")
        << QList<JournalEntry>{{"a.jpg", "a.jpg" + tmp, "../stolen/a.jpg", false, 0, 1}};
    QTest::newRow("absolute new name")
        << QList<JournalEntry>{{"a.jpg", "a.jpg" + tmp, "@/stolen/a.jpg", false, 0, 1}};
    QTest::newRow("old name out of the folder")
        << QList<JournalEntry>{{"../stolen/s.jpg", "s.jpg" + tmp, "s.jpg", false, 0, 1}};
    QTest::newRow("temporary name out of the folder")
        << QList<JournalEntry>{{"a.jpg", "../stolen/a.jpg" + tmp, "x.jpg", true, 0, 1}};
    QTest::newRow("temporary name that is not one")
        << QList<JournalEntry>{{"a.jpg", "b.jpg", "x.jpg", true, 0, 1}};
    QTest::newRow("the folder itself") << QList<JournalEntry>{{"a.jpg", "a.jpg" + tmp, "..", false, 0, 1}};
    QTest::newRow("one file twice") << QList<JournalEntry>{{"a.jpg", "a.jpg" + tmp, "x.jpg", false, 0, 1},
                                                           {"a.jpg", "a.jpg" + tmp, "y.jpg", false, 0, 1}};
}

// A record is a file anyone who can write the record folder can plant. One that names
// anything but a file of the opened folder is reported, and neither way of recovery
// touches a file, in the folder or outside it.
void tst_BatchRecovery::hostileRecord()
{
    QFETCH(QList<JournalEntry>, entries);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString photos = root.filePath(QStringLiteral("photos"));
    const QString stolen = root.filePath(QStringLiteral("stolen"));
    QVERIFY(QDir().mkpath(photos) && QDir().mkpath(stolen));
    QVERIFY(fillWithOwnNames(photos, {"a.jpg", "b.jpg", "s.jpg"}));
    QVERIFY(fillWithOwnNames(stolen, {"other.jpg"}));
    for (JournalEntry &entry : entries) {
        for (QString *name : {&entry.oldName, &entry.temporaryName, &entry.newName})
            name->replace(QLatin1Char('@'), root.path());
    }
    QVERIFY(writeRunningBatch({photos, entries}));
    const QStringList photosBefore = folderSnapshot(photos);
    const QStringList stolenBefore = folderSnapshot(stolen);

    for (const RecoveryDirection direction : {RecoveryDirection::Finish, RecoveryDirection::RollBack}) {
        const RenameBatchResult result = recoverBatch(planRecovery(photos), direction);
        QCOMPARE(folderSnapshot(photos), photosBefore);
        QCOMPARE(folderSnapshot(stolen), stolenBefore);
        QVERIFY(!result.succeeded());
    }
    const RecoveryPlan plan = planRecovery(photos);
    QVERIFY(!plan.isEmpty()); // the user is told
    QVERIFY(!plan.refusal.isEmpty());
    QVERIFY(plan.items.isEmpty());
    QVERIFY(readRunningBatch(photos)); // left alone
}

// The folder of the records is the user's alone: made 0700 (an open one is closed), and
// neither followed when it is a link nor used when another user owns it.
void tst_BatchRecovery::recordFolderIsPrivate()
{
    const auto restore = qScopeGuard([this] { setBatchJournalFolder(m_records.path()); });
    const JournalBatch batch{QStringLiteral("/tmp/photos"), {{"a.jpg", "a.jpg.KestruneTmp", "b.jpg", true, 7, 3}}};
    const auto modeOf = [](const QString &path) {
        struct stat info;
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    const QString fresh = m_records.filePath(QStringLiteral("state/kestrune/batches"));
    setBatchJournalFolder(fresh);
    QString reason;
    QVERIFY2(writeRunningBatch(batch, &reason), qPrintable(reason));
    QCOMPARE(modeOf(fresh), 0700);

    const QString open = m_records.filePath(QStringLiteral("open"));
    QVERIFY(QDir().mkpath(open));
    QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    setBatchJournalFolder(open);
    QVERIFY2(writeRunningBatch(batch, &reason), qPrintable(reason));
    QCOMPARE(modeOf(open), 0700);
    QVERIFY(readRunningBatch(batch.folderPath));

    // A link in place of the folder, to a folder that holds a record: nothing is read
    // through it, and nothing is written there.
    const QString linked = m_records.filePath(QStringLiteral("linked"));
    QVERIFY(QFile::link(open, linked));
    setBatchJournalFolder(linked);
    QVERIFY(!readRunningBatch(batch.folderPath));
    const QStringList before = QDir(open).entryList(QDir::Files);
    QVERIFY(!writeRunningBatch(batch, &reason));
    QVERIFY2(reason.contains(QLatin1String("symbolic link")), qPrintable(reason));
    QCOMPARE(QDir(open).entryList(QDir::Files), before);

    if (::geteuid() != 0)
        QSKIP("a folder of another user needs root to make");
    const QString foreign = m_records.filePath(QStringLiteral("foreign"));
    QVERIFY(QDir().mkpath(foreign));
    setBatchJournalFolder(foreign);
    QVERIFY(writeRunningBatch(batch));
    QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    QVERIFY(!readRunningBatch(batch.folderPath));
    QVERIFY(!writeRunningBatch(batch, &reason));
    QVERIFY2(reason.contains(QLatin1String("another user")), qPrintable(reason));
}

// Files planted in the record folder: a link where a record is written through is never
// written into, a link or another user's file in place of the record is not read, and
// what a cut-short write left is cleaned up the next time the folder's record is used.
void tst_BatchRecovery::plantedRecordFiles()
{
    const JournalBatch batch{QStringLiteral("/tmp/photos"), {{"a.jpg", "a.jpg.KestruneTmp", "b.jpg", true, 7, 3}}};
    QVERIFY(writeRunningBatch(batch));
    const QStringList written = QDir(m_records.path()).entryList(QDir::Files | QDir::System);
    QCOMPARE(written.size(), 1);
    const QString record = m_records.filePath(written.first());
    QVERIFY(record.endsWith(QLatin1String(".running")));

    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    QVERIFY(writeFile(victim, "precious"));
    const auto plant = [&] {
        return QFile::link(victim, record + QStringLiteral(".new")) && writeFile(record + QStringLiteral(".new.1f2e"), "half");
    };
    for (const bool byWriting : {true, false}) {
        QVERIFY(plant());
        if (byWriting)
            QVERIFY(writeRunningBatch(batch));
        else
            QVERIFY(readRunningBatch(batch.folderPath));
        QCOMPARE(QDir(m_records.path()).entryList(QDir::Files | QDir::System), written);
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("precious"));
    }

    // A link to a record that would be read: not followed.
    const QString real = elsewhere.filePath(QStringLiteral("record"));
    QVERIFY(QFile::rename(record, real));
    QVERIFY(QFile::link(real, record));
    QVERIFY(!readRunningBatch(batch.folderPath));
    QVERIFY(QFile::remove(record));
    QVERIFY(QFile::copy(real, record));
    QVERIFY(readRunningBatch(batch.folderPath));

    if (::geteuid() != 0)
        QSKIP("a record of another user needs root to make");
    QCOMPARE(::chown(QFile::encodeName(record).constData(), 65534, 65534), 0);
    QVERIFY(!readRunningBatch(batch.folderPath));
}

QTEST_GUILESS_MAIN(tst_BatchRecovery)
#include "tst_batchrecovery.moc"
