// The batch rename transaction: check, then rename, through temporary names where the batch
// exchanges names among its own files.
#pragma once

#include "core/batchjournal.h"
#include "core/nameclash.h"
#include "core/norename.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A file that did not get its new name.
struct RenameFailure
{
    QString oldName;
    QString newName;
    QString currentName; // the name it has now: its old name, or its temporary name when
                         // even the way back failed
    QString reason;
};

struct RenameBatchResult
{
    bool succeeded() const { return failures.isEmpty(); }
    QList<RenameFailure> failures; // in batch order
    QString summary() const;       // one line per failure, for a message box
};

// The rename primitive of a batch, replaceable so tests can inject failures. It gets the
// batch's folder and two file names of it; the real one is folder.rename(from, to, reason).
using RenamePrimitive = std::function<bool(const FolderRenamer &folder, const QString &fromName,
                                           const QString &toName, QString *reason)>;

// One batch of renames in one folder. oldNames and newNames are file names without folder,
// of equal length. Usage: check() and show the clash, or ask the user; then execute().
class RenameBatch
{
public:
    RenameBatch(QString folderPath, QStringList oldNames, QStringList newNames);

    const QString &folderPath() const { return m_folderPath; }
    const QStringList &oldNames() const { return m_oldNames; }
    const QStringList &newNames() const { return m_newNames; }

    // Lists the folder and runs findNameClash, comparing as the folder's file system does
    // (foldsLetterCase).
    std::optional<NameClash> check() const;

    // Renames every file of the batch to its new name. A file whose new name is its old
    // name is left alone. Files whose new name another file of the batch still holds
    // (swaps, shifts along a chain) move through a temporary name (temporaryNameFor)
    // first; a failure there moves the files already moved back and ends
    // the batch with nothing changed. Then every other file is renamed straight to its new
    // name, which frees the names the waiting files need, and after that every temporary
    // name moves to its new name. A file whose direct rename fails keeps its old name; one
    // whose rename from its temporary name fails goes back to its old name, and when
    // another file of the batch has taken that name meanwhile, that file goes back too.
    // No file is left under a temporary name when the way back is possible; every file
    // that did not get its new name is listed with the reason. Never renames onto an
    // existing file. A batch that names one file twice, or a name with a folder part,
    // renames nothing. An empty rename means FolderRenamer::rename.
    //
    // With journaled, a record of the batch (every file's old, temporary and new name) is
    // written and flushed to the disk before the first rename (writeRunningBatch) and
    // removed when the batch ends (once the folder is flushed to the disk too), so that a batch cut short by a crash can be finished or
    // rolled back (planRecovery, recoverBatch). When the record cannot be written, nothing
    // is renamed. The record stays only when a file is left under its temporary name.
    RenameBatchResult execute(const RenamePrimitive &rename = {}, bool journaled = false) const;

    // The renames that happened in the last execute() of this batch, in batch order, as a
    // batch record (for the history of completed batches).
    static JournalBatch completedPart(const RenameBatch &batch, const RenameBatchResult &result);

private:
    QString m_folderPath;
    QStringList m_oldNames;
    QStringList m_newNames;
};
