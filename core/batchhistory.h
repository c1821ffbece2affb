// The arithmetic of the history of completed batches: what a finished recovery adds to it,
// what an undo would rename, and what stays to be undone when an undo is cut short. Pure
// functions over records and results, so that every front end keeps the history alike.
#pragma once

#include "core/batchjournal.h"
#include "core/batchrecovery.h"
#include "core/renamebatch.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The renames a recovery carried forward to their end, as a completed batch (undone like
// any other): every file of the record whose place could be told and that did not fail,
// with its old and new name.
JournalBatch finishedRecoveryPart(const RecoveryPlan &plan, const RenameBatchResult &result);

// The batch that takes a completed one back: its new names become the old ones. When a
// file of it is gone from the folder (presentNames: the folder's entries), missingName is
// the first such name in batch order and there is nothing to run.
struct UndoPlan
{
    QStringList oldNames;
    QStringList newNames;
    QString missingName;

    bool isValid() const { return missingName.isEmpty(); }
};
UndoPlan planUndo(const JournalBatch &completed, const QSet<QString> &presentNames);

// What stays to be undone after the undo of completed ran with result: the entries whose
// file could not be taken back, in batch order (no entries when every one was).
JournalBatch undoRemainder(const JournalBatch &completed, const RenameBatchResult &result);
// The same when only part of the undo ran (rows left out of its preview): ran holds the
// undo's old names that were in the batch; an entry left out stays to be undone too.
JournalBatch undoRemainder(const JournalBatch &completed, const RenameBatchResult &result,
                           const QStringList &ran);
