/*
 * Works out which renames of a batch count as done and which can still be undone, by comparing
 * entries with the failures of a run. Nothing here touches the disk: callers pass in the folder's
 * names and the results, and get new batches or plans back.
 */
#include "core/batchhistory.h"

JournalBatch finishedRecoveryPart(const RecoveryPlan &plan, const RenameBatchResult &result)
{
    QSet<QString> failed;
    for (const RenameFailure &failure : result.failures)
        failed.insert(failure.newName);
    JournalBatch done{plan.folderPath, {}};
    for (const RecoveryItem &item : plan.items) {
        // The places in plan are those from before the run, since recoverBatch moves its own copy,
        // so the failures tell how each file ended.
        if (item.place != BatchPlace::Unknown && !failed.contains(item.entry.newName))
            done.entries.append(JournalEntry{item.entry.oldName, QString(), item.entry.newName, false, 0});
    }
    return done;
}

UndoPlan planUndo(const JournalBatch &completed, const QSet<QString> &presentNames)
{
    UndoPlan plan;
    for (const JournalEntry &entry : completed.entries) {
        if (!presentNames.contains(entry.newName)) {
            plan.missingName = entry.newName;
            // All or nothing: pairs gathered before the missing name are dropped too.
            plan.oldNames.clear();
            plan.newNames.clear();
            return plan;
        }
        plan.oldNames << entry.newName;
        plan.newNames << entry.oldName;
    }
    return plan;
}

JournalBatch undoRemainder(const JournalBatch &completed, const RenameBatchResult &result)
{
    QStringList ran;
    ran.reserve(completed.entries.size());
    for (const JournalEntry &entry : completed.entries)
        ran << entry.newName;
    // With every new name listed as run, only failures can remain.
    return undoRemainder(completed, result, ran);
}

JournalBatch undoRemainder(const JournalBatch &completed, const RenameBatchResult &result,
                           const QStringList &ran)
{
    // The undo renamed each entry's new name back, so its failures carry that as old name.
    QSet<QString> failed;
    for (const RenameFailure &failure : result.failures)
        failed.insert(failure.oldName);
    const QSet<QString> undone(ran.cbegin(), ran.cend());
    JournalBatch rest{completed.folderPath, {}};
    for (const JournalEntry &entry : completed.entries) {
        // For A to B and C to D with ran holding only B and no failures, C to D stays.
        if (failed.contains(entry.newName) || !undone.contains(entry.newName))
            rest.entries.append(entry);
    }
    return rest;
}
