// The batch rename transaction: check, then rename, through temporary names where the batch
// exchanges names among its own files.
#pragma once

#include "core/batchjournal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Renames from to to (absolute paths) without ever replacing an existing file. Atomic
// where the file system can refuse an existing target itself; elsewhere (vfat, exFAT, some
// network mounts) the target is looked up, which on a case-insensitive file system also
// finds "p.jpg" for "P.jpg", and then made as an empty placeholder with O_EXCL, which the
// rename replaces. A rename that only changes the letter case of the same file is allowed
// (where the file system gives the two spellings different inodes, through a temporary
// name). On failure the reason says what is wrong and with which name: one the file
// system refuses, one too long, a file that is gone; else the operating system's words.
bool renameNoReplace(const QString &from, const QString &to, QString *reason = nullptr);

// The fallback of renameNoReplace, for file systems that cannot refuse an existing target
// themselves. A file made under the target name by another program before the placeholder
// makes the rename fail; after it, that program cannot make it. Public so that it can be
// tested where the atomic form works.
bool renameNoReplaceByLookup(const QString &from, const QString &to, QString *reason = nullptr);

// The temporary name of a file during a batch: name + ".KestruneTmp", or, where that
// would pass nameLimit bytes (the file system's longest name), the start of name, "~",
// eight hex digits of a hash of the whole name and ".KestruneTmp". Still ends in the
// suffix, so a leftover is recognised as one; a shortened one can only be taken back
// to its full name through the batch's record. nameLimit 0 means no limit.
QString temporaryNameFor(const QString &name, int nameLimit);
// The longest file name, in bytes, that the folder's file system takes (255 when unknown).
int folderNameLimit(const QString &folderPath);

// Renames inside one folder without ever replacing an existing file, as renameNoReplace
// does, but with the folder opened once and the files named relative to it: the system
// then looks up one name per file instead of walking the whole path every time. Where the
// folder cannot be opened this way, the absolute paths go to renameNoReplace.
class FolderRenamer
{
public:
    explicit FolderRenamer(const QString &folderPath);
    ~FolderRenamer();
    FolderRenamer(const FolderRenamer &) = delete;
    FolderRenamer &operator=(const FolderRenamer &) = delete;

    const QString &folderPath() const { return m_folderPath; }

    // fromName and toName are names inside the folder, without a folder part. Fails with
    // the operating system's reason, in words, when the rename could not be made.
    bool rename(const QString &fromName, const QString &toName, QString *reason = nullptr) const;

    // The inode number of a file of the folder, 0 when it cannot be read.
    quint64 inodeOf(const QString &name) const;
    // The longest name the folder's file system takes, in bytes.
    int nameLimit() const;

private:
    QString m_folderPath;
    int m_folder = -1; // the open folder, or -1
};

// Why a planned batch cannot start.
struct NameClash
{
    QString oldName;
    QString newName;
    QString reason; // empty for a name that is taken; else why the rename cannot be made
    // The temporary name of oldName when a file of that name is left over from an
    // interrupted batch; empty otherwise.
    QString leftoverName = {};
    // "Rename conflict: can't rename "old" to "new"" for a name that is taken; otherwise
    // "Can't rename "old" to "new": reason".
    QString message() const;
};

// Checks the batch before anything is touched: a new name that is no plain file name
// (empty, ".", "..", or holding a separator), a new name taken by a file outside the
// batch, a new name planned twice, a new name that is the temporary name of a file of the
// batch, or a temporary name of a file of the batch that already exists in the folder (a
// leftover of an interrupted batch: leftoverName is set and the reason says so).
// folderFiles are the names now in the folder (hidden ones included). The first clash in
// batch order is returned; none means the batch may run.
std::optional<NameClash> findNameClash(const QStringList &oldNames, const QStringList &newNames,
                                       const QStringList &folderFiles);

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

    // Lists the folder and runs findNameClash.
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
    // removed when the batch ends, so that a batch cut short by a crash can be finished or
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
    // Whether nothing is left to do for the record itself: every file is at its new name,
    // or every one at its old name.
    bool recordSettled() const;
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
