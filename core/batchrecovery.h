// A batch rename cut short by a crash: where its files are now, and the way to finish it
// or roll it back.
#pragma once

#include "core/batchjournal.h"
#include "core/renamebatch.h"

#include <QList>
#include <QString>
#include <QStringList>

// A batch that was cut short, and what is left of it in its folder.
enum class BatchPlace { Old, Temporary, New, Unknown };

struct RecoveryItem
{
    JournalEntry entry;
    BatchPlace place = BatchPlace::Unknown;
    // The name the file has now; empty when it cannot be told (Unknown).
    QString currentName() const;
};

struct RecoveryPlan
{
    QString folderPath;
    bool hasJournal = false;
    QList<RecoveryItem> items;  // the record's files, in batch order
    QStringList leftovers;      // names ending in ".KestruneTmp" the record does not explain
    // Whether there is anything to decide: a file of the record that is not where both
    // ways lead, or a leftover.
    bool isEmpty() const;
};

// Reads the record of the batch that was running in folderPath (if any) and the folder
// itself, and tells where every file of the record is now: under its old, temporary or
// new name. Names alone cannot tell whether a swap ring (a->b->a) was carried out; there
// the file's inode number at the start decides, and where even that cannot tell, the
// files are Unknown and left alone.
RecoveryPlan planRecovery(const QString &folderPath);

enum class RecoveryDirection { Finish, RollBack };

// Takes every file of the record to its new name (Finish) or its old name (RollBack), in
// the order that frees every name before it is needed, never onto an existing file;
// then every leftover to its name without the suffix. The record is removed once every
// file of it has arrived, and stays (for another try) otherwise. Failures name the files.
RenameBatchResult recoverBatch(const RecoveryPlan &plan, RecoveryDirection direction,
                               const RenamePrimitive &rename = {});
