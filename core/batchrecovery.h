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
    // Empty files under names of the record whose files were not empty: what a rename on
    // a file system without a no-replace rename leaves when it is cut short after making
    // its placeholder. Removed either way, never moved.
    QStringList placeholders;
    // Why the record may not be followed (it names something that is not a file of the
    // folder, or one file twice); then items and leftovers are empty and nothing is touched.
    QString refusal;
    // Whether there is anything to decide or tell: a record, or a leftover.
    bool isEmpty() const;
};

// Reads the record of the batch that was running in folderPath (if any) and the folder
// itself, and tells where every file of the record is now: under its old, temporary or
// new name. Names alone cannot tell whether a swap ring (a->b->a) was carried out; there
// the file's inode number at the start decides, and where even that cannot tell, the
// files are Unknown and left alone.
// A record whose names are not all plain file names of the folder, or that names one file
// twice, is refused (refusal says why) and nothing of it is planned.
RecoveryPlan planRecovery(const QString &folderPath);

enum class RecoveryDirection { Finish, RollBack };

// Takes every file of the record to its new name (Finish) or its old name (RollBack), in
// the order that frees every name before it is needed, never onto an existing file;
// then every leftover to its name without the suffix. Placeholders are removed first. The
// folder is flushed to the disk and the record removed once every file of it has arrived;
// it stays (for another try) otherwise. Failures name the files. A refused plan touches
// nothing.
RenameBatchResult recoverBatch(const RecoveryPlan &plan, RecoveryDirection direction,
                               const RenamePrimitive &rename = {});
