// The history of completed batches: what a finished recovery records, what an undo renames
// and what stays to be undone after a partly failed undo.
#include "core/batchhistory.h"

#include <QTest>

using L = QStringList;

namespace {

// "old>new" per entry.
JournalBatch batchOf(const QStringList &pairs)
{
    JournalBatch batch{QStringLiteral("/photos"), {}};
    for (const QString &pair : pairs)
        batch.entries.append(JournalEntry{pair.section(u'>', 0, 0), QString(), pair.section(u'>', 1), false, 0});
    return batch;
}

QStringList pairsOf(const JournalBatch &batch)
{
    QStringList pairs;
    for (const JournalEntry &entry : batch.entries)
        pairs << entry.oldName + u'>' + entry.newName;
    return pairs;
}

// "old>new" per failure.
RenameBatchResult resultOf(const QStringList &failures)
{
    RenameBatchResult result;
    for (const QString &pair : failures)
        result.failures.append(RenameFailure{pair.section(u'>', 0, 0), pair.section(u'>', 1), pair.section(u'>', 0, 0),
                                             QStringLiteral("refused")});
    return result;
}

} // namespace

class tst_BatchHistory : public QObject
{
    Q_OBJECT
private slots:
    void planUndo_data();
    void planUndo();
    void undoRemainder_data();
    void undoRemainder();
    void finishedRecoveryPart_data();
    void finishedRecoveryPart();
};

void tst_BatchHistory::planUndo_data()
{
    QTest::addColumn<QStringList>("completed");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("oldNames");
    QTest::addColumn<QStringList>("newNames");
    QTest::addColumn<QString>("missing");

    QTest::newRow("every file there") << L{"a>b", "c>d"} << L{"b", "d", "x"} << L{"b", "d"} << L{"a", "c"} << "";
    // A swap is undone by the same swap the other way round.
    QTest::newRow("swap") << L{"a>b", "b>a"} << L{"a", "b"} << L{"b", "a"} << L{"a", "b"} << "";
    QTest::newRow("old name there, new name gone")
        << L{"a>b", "c>d"} << L{"b", "c"} << L{} << L{} << "d";
    QTest::newRow("first missing in batch order")
        << L{"a>b", "c>d", "e>f"} << L{"d"} << L{} << L{} << "b";
    QTest::newRow("empty record") << L{} << L{"a"} << L{} << L{} << "";
}

void tst_BatchHistory::planUndo()
{
    QFETCH(QStringList, completed);
    QFETCH(QStringList, present);
    QFETCH(QStringList, oldNames);
    QFETCH(QStringList, newNames);
    QFETCH(QString, missing);
    const UndoPlan plan = ::planUndo(batchOf(completed), QSet<QString>(present.cbegin(), present.cend()));
    QCOMPARE(plan.missingName, missing);
    QCOMPARE(plan.isValid(), missing.isEmpty());
    QCOMPARE(plan.oldNames, oldNames);
    QCOMPARE(plan.newNames, newNames);
}

void tst_BatchHistory::undoRemainder_data()
{
    QTest::addColumn<QStringList>("completed");
    QTest::addColumn<QStringList>("failures"); // of the undo, which renames new names back
    QTest::addColumn<QStringList>("leftOut");  // new names whose undo was left out of the batch
    QTest::addColumn<QStringList>("remainder");

    QTest::newRow("all taken back") << L{"a>b", "c>d"} << L{} << L{} << L{};
    QTest::newRow("one kept its name") << L{"a>b", "c>d", "e>f"} << L{"d>c"} << L{} << L{"c>d"};
    // A failure names the undo's old name, which is the record's new one: a record entry
    // whose old name matches the failure is some other file.
    QTest::newRow("failure matched by new name") << L{"a>b", "b>c"} << L{"b>a"} << L{} << L{"a>b"};
    QTest::newRow("batch order kept") << L{"a>b", "c>d", "e>f"} << L{"f>e", "b>a"} << L{} << L{"a>b", "e>f"};
    QTest::newRow("left out stays") << L{"a>b", "c>d", "e>f"} << L{} << L{"d"} << L{"c>d"};
    QTest::newRow("left out and failed") << L{"a>b", "c>d", "e>f"} << L{"b>a"} << L{"f"} << L{"a>b", "e>f"};
}

void tst_BatchHistory::undoRemainder()
{
    QFETCH(QStringList, completed);
    QFETCH(QStringList, failures);
    QFETCH(QStringList, leftOut);
    QFETCH(QStringList, remainder);
    const JournalBatch batch = batchOf(completed);
    QStringList ran;
    for (const JournalEntry &entry : batch.entries) {
        if (!leftOut.contains(entry.newName))
            ran << entry.newName;
    }
    const JournalBatch rest = leftOut.isEmpty() ? ::undoRemainder(batch, resultOf(failures))
                                                : ::undoRemainder(batch, resultOf(failures), ran);
    QCOMPARE(rest.folderPath, QStringLiteral("/photos"));
    QCOMPARE(pairsOf(rest), remainder);
}

void tst_BatchHistory::finishedRecoveryPart_data()
{
    QTest::addColumn<QStringList>("items"); // "old>new@place", place O, T, N or U
    QTest::addColumn<QStringList>("failures");
    QTest::addColumn<QStringList>("recorded");

    QTest::newRow("all arrived") << L{"a>b@N", "c>d@T", "e>f@O"} << L{} << L{"a>b", "c>d", "e>f"};
    // A file whose place could not be told was left alone, so it did not move.
    QTest::newRow("unknown place left out") << L{"a>b@U", "c>d@T"} << L{} << L{"c>d"};
    QTest::newRow("failed file left out") << L{"a>b@T", "c>d@T"} << L{"a>b"} << L{"c>d"};
    QTest::newRow("nothing arrived") << L{"a>b@U", "c>d@O"} << L{"c>d"} << L{};
}

void tst_BatchHistory::finishedRecoveryPart()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, failures);
    QFETCH(QStringList, recorded);
    RecoveryPlan plan;
    plan.folderPath = QStringLiteral("/photos");
    plan.hasJournal = true;
    for (const QString &item : items) {
        const QString pair = item.section(u'@', 0, 0);
        const QChar place = item.section(u'@', 1).at(0);
        RecoveryItem recoveryItem;
        recoveryItem.entry = JournalEntry{pair.section(u'>', 0, 0), pair.section(u'>', 0, 0) + ".KestruneTmp",
                                          pair.section(u'>', 1), true, 7};
        recoveryItem.place = place == u'O' ? BatchPlace::Old
            : place == u'T'               ? BatchPlace::Temporary
            : place == u'N'               ? BatchPlace::New
                                          : BatchPlace::Unknown;
        plan.items.append(recoveryItem);
    }
    const JournalBatch done = ::finishedRecoveryPart(plan, resultOf(failures));
    QCOMPARE(done.folderPath, QStringLiteral("/photos"));
    QCOMPARE(pairsOf(done), recorded);
    // The history keeps names only: the transaction's own details belong to the running record.
    for (const JournalEntry &entry : done.entries) {
        QVERIFY(entry.temporaryName.isEmpty());
        QCOMPARE(entry.inode, quint64(0));
    }
}

QTEST_GUILESS_MAIN(tst_BatchHistory)
#include "tst_batchhistory.moc"
