// Recovery of a batch cut short: the record says which files moved, the folder and the
// files' inodes say where each one is now.
#include "core/batchrecovery.h"

#include "core/constants.h"
#include "core/filename.h"
#include "core/folderlisting.h"

#include <QHash>
#include <QSet>

#include <vector>

QString RecoveryItem::currentName() const
{
    switch (place) {
    case BatchPlace::Old:
        return entry.oldName;
    case BatchPlace::Temporary:
        return entry.temporaryName;
    case BatchPlace::New:
        return entry.newName;
    case BatchPlace::Unknown:
        break;
    }
    return QString();
}

bool RecoveryPlan::isEmpty() const
{
    return !hasJournal && leftovers.isEmpty();
}

namespace {

// Why a record must not be followed, or empty when it may be. Every name in it is read
// back from a file that anyone able to write the record folder could have written: a name
// with a folder part would move a photo out of the opened folder, a temporary name that
// is not one would move a file that was never the batch's, and a file named twice would
// be moved twice.
QString recordProblem(const JournalBatch &record)
{
    QSet<QString> oldNames;
    QSet<QString> newNames;
    QSet<QString> temporaryNames;
    const auto named = [](QSet<QString> &seen, const QString &name) {
        const qsizetype before = seen.size();
        seen.insert(name);
        return seen.size() == before;
    };
    for (const JournalEntry &entry : record.entries) {
        for (const QString *name : {&entry.oldName, &entry.newName, &entry.temporaryName}) {
            // Only a file that keeps its name has no temporary one.
            if (name == &entry.temporaryName && name->isEmpty())
                continue;
            if (!isPlainFileName(*name))
                return QStringLiteral("the record names \"%1\", which is not a file name of this folder").arg(*name);
        }
        if (!entry.temporaryName.isEmpty() && !Kestrune::isLeftoverName(entry.temporaryName))
            return QStringLiteral("the record gives \"%1\" a temporary name that is not one: \"%2\"")
                .arg(entry.oldName, entry.temporaryName);
        if (named(oldNames, entry.oldName) || named(newNames, entry.newName)
            || (!entry.temporaryName.isEmpty() && named(temporaryNames, entry.temporaryName)))
            return QStringLiteral("the record names \"%1\" twice").arg(entry.oldName);
    }
    return QString();
}

} // namespace

RecoveryPlan planRecovery(const QString &folderPath)
{
    RecoveryPlan plan;
    plan.folderPath = folderPath;
    const QStringList listed = listFolderEntryNames(folderPath);
    QSet<QString> present(listed.cbegin(), listed.cend());
    QSet<QString> explained;
    if (const std::optional<JournalBatch> record = readRunningBatch(folderPath)) {
        plan.hasJournal = true;
        plan.refusal = recordProblem(*record);
        if (!plan.refusal.isEmpty())
            return plan;
        const FolderRenamer folder(folderPath);
        const qsizetype count = record->entries.size();
        // An empty file under a name of the batch is the placeholder a no-replace rename
        // makes before it renames onto it, unless a file of the batch that may be empty
        // could be under that name. Taken for the file, it would be moved under a photo's
        // name and the photo left under a temporary one.
        QHash<QString, bool> mayBeEmptyFile; // every name of the record
        for (const JournalEntry &entry : record->entries) {
            for (const QString *name : {&entry.oldName, &entry.temporaryName, &entry.newName}) {
                if (!name->isEmpty())
                    mayBeEmptyFile[*name] = mayBeEmptyFile.value(*name) || entry.size <= 0;
            }
        }
        for (auto it = mayBeEmptyFile.cbegin(); it != mayBeEmptyFile.cend(); ++it) {
            if (it.value() || !present.contains(it.key()))
                continue;
            const FolderRenamer::Identity identity = folder.identityOf(it.key());
            if (identity.regular && identity.size == 0) {
                plan.placeholders << it.key();
                present.remove(it.key());
            }
        }
        plan.placeholders.sort();

        // The file under a name is known by the inode it had at the start, where the file
        // system keeps inodes across renames: that alone settles a ring whose every name
        // is present (all done or none), and a name that a missing file left to another.
        QHash<quint64, qsizetype> byInode;
        for (qsizetype i = 0; i < count; ++i) {
            if (const quint64 inode = record->entries.at(i).inode)
                byInode.insert(inode, i);
        }
        // Never giving a file a name that holds another file of the batch by its inode.
        const auto mayHold = [&](qsizetype i, const QString &name) {
            const qsizetype owner = byInode.value(folder.inodeOf(name), -1);
            return owner < 0 || owner == i;
        };
        QHash<QString, qsizetype> byOldName;
        QHash<QString, qsizetype> byNewName;
        for (qsizetype i = 0; i < count; ++i) {
            const JournalEntry &entry = record->entries.at(i);
            plan.items.append(RecoveryItem{entry, BatchPlace::Unknown});
            byOldName.insert(entry.oldName, i);
            byNewName.insert(entry.newName, i);
            if (!entry.temporaryName.isEmpty()) {
                explained.insert(entry.temporaryName);
                // Temporary names are the batch's own: whoever holds one is that file,
                // unless it is known to be another one.
                if (present.contains(entry.temporaryName) && mayHold(i, entry.temporaryName))
                    plan.items[i].place = BatchPlace::Temporary;
            }
        }
        // Every other file is under its old or its new name, and each name present is
        // held by one file. A file with only one of its names free to take is there; a
        // name only one file can hold is that file's. Repeated until nothing changes.
        QSet<QString> claimed;
        std::vector<bool> settled(size_t(count), false);
        const auto assign = [&](qsizetype i, BatchPlace place) {
            plan.items[i].place = place;
            claimed.insert(plan.items[i].currentName());
            settled[size_t(i)] = true;
        };
        for (qsizetype i = 0; i < count; ++i)
            settled[size_t(i)] = plan.items.at(i).place != BatchPlace::Unknown;
        for (qsizetype i = 0; i < count; ++i) {
            const JournalEntry &entry = plan.items.at(i).entry;
            if (settled[size_t(i)] || entry.inode == 0)
                continue;
            if (present.contains(entry.oldName) && folder.inodeOf(entry.oldName) == entry.inode)
                assign(i, BatchPlace::Old);
            else if (present.contains(entry.newName) && folder.inodeOf(entry.newName) == entry.inode)
                assign(i, BatchPlace::New);
        }
        // Elsewhere the names decide, by elimination.
        for (bool changed = true; changed;) {
            changed = false;
            for (qsizetype i = 0; i < count; ++i) {
                if (settled[size_t(i)])
                    continue;
                const JournalEntry &entry = plan.items.at(i).entry;
                const bool canBeOld = present.contains(entry.oldName) && !claimed.contains(entry.oldName)
                                      && mayHold(i, entry.oldName);
                const bool canBeNew = present.contains(entry.newName) && !claimed.contains(entry.newName)
                                      && mayHold(i, entry.newName);
                if (canBeOld != canBeNew) {
                    assign(i, canBeOld ? BatchPlace::Old : BatchPlace::New);
                    changed = true;
                } else if (!canBeOld) {
                    settled[size_t(i)] = true; // gone: neither of its names is left for it
                }
            }
            for (const QString &name : listed) {
                if (claimed.contains(name) || !present.contains(name))
                    continue;
                const qsizetype asOld = byOldName.value(name, -1);
                const qsizetype asNew = byNewName.value(name, -1);
                const bool oldOpen = asOld >= 0 && !settled[size_t(asOld)] && mayHold(asOld, name);
                const bool newOpen = asNew >= 0 && !settled[size_t(asNew)] && mayHold(asNew, name);
                if (oldOpen != newOpen) {
                    assign(oldOpen ? asOld : asNew, oldOpen ? BatchPlace::Old : BatchPlace::New);
                    changed = true;
                }
            }
        }
    }
    for (const QString &name : listed) {
        if (Kestrune::isLeftoverName(name) && !explained.contains(name))
            plan.leftovers << name;
    }
    plan.leftovers.sort();
    return plan;
}

RenameBatchResult recoverBatch(const RecoveryPlan &plan, RecoveryDirection direction,
                               const RenamePrimitive &rename)
{
    RenameBatchResult result;
    if (!plan.refusal.isEmpty()) {
        result.failures << RenameFailure{QString(), QString(), QString(), plan.refusal};
        return result;
    }
    const FolderRenamer folder(plan.folderPath);
    bool recordDone = true;
    for (const QString &placeholder : plan.placeholders) {
        QString why;
        if (!folder.removeEmptyFile(placeholder, &why)) {
            recordDone = false;
            result.failures << RenameFailure{placeholder, QString(), placeholder,
                                             QStringLiteral("the empty file left by the interrupted rename could not "
                                                            "be removed: %1").arg(why)};
        }
    }
    QList<RecoveryItem> items = plan.items;
    QHash<qsizetype, QString> reasons;
    const auto move = [&](qsizetype i, BatchPlace to) {
        RecoveryItem &item = items[i];
        RecoveryItem target = item;
        target.place = to;
        QString why;
        const QString from = item.currentName();
        const bool moved = rename ? rename(folder, from, target.currentName(), &why)
                                  : folder.rename(from, target.currentName(), &why);
        if (moved) {
            item.place = to;
            reasons.remove(i);
        } else {
            reasons.insert(i, why.isEmpty() ? QStringLiteral("The file could not be renamed.") : why);
        }
    };
    const BatchPlace goal = direction == RecoveryDirection::Finish ? BatchPlace::New : BatchPlace::Old;
    const BatchPlace start = direction == RecoveryDirection::Finish ? BatchPlace::Old : BatchPlace::New;
    // The batch's own order, forwards or backwards: first the files that wait leave the
    // names others need, then the others go straight, then the waiting ones arrive.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).entry.waits && items.at(i).place == start)
            move(i, BatchPlace::Temporary);
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).entry.waits && items.at(i).place == start)
            move(i, goal);
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).place == BatchPlace::Temporary)
            move(i, goal);
    }

    for (qsizetype i = 0; i < items.size(); ++i) {
        const RecoveryItem &item = items.at(i);
        const QString &goalName = goal == BatchPlace::New ? item.entry.newName : item.entry.oldName;
        if (item.place == goal)
            continue;
        if (item.place == BatchPlace::Unknown) {
            result.failures << RenameFailure{item.entry.oldName, item.entry.newName, item.entry.oldName,
                                             QStringLiteral("the file is under neither of these names, or which "
                                                            "of the two it has can't be told; it was left alone")};
            continue;
        }
        recordDone = false;
        result.failures << RenameFailure{item.currentName(), goalName, item.currentName(), reasons.value(i)};
    }
    for (const QString &leftover : plan.leftovers) {
        const QString name = leftover.chopped(Kestrune::temporarySuffix.size());
        QString why;
        const bool moved = rename ? rename(folder, leftover, name, &why) : folder.rename(leftover, name, &why);
        if (!moved)
            result.failures << RenameFailure{leftover, name, leftover, why};
    }
    // The record goes only once the renames it guards are on the disk: after a power cut
    // the files would otherwise be back at names the record no longer explains.
    if (plan.hasJournal && recordDone) {
        QString why;
        if (folder.sync(&why))
            removeRunningBatch(plan.folderPath);
        else
            result.failures << RenameFailure{QString(), QString(), QString(),
                                             QStringLiteral("the folder could not be flushed to the disk, so the "
                                                            "record of the batch was kept: %1").arg(why)};
    }
    return result;
}
