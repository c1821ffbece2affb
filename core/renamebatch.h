// The batch rename transaction: check, then rename, through temporary names where the batch
// exchanges names among its own files.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Renames from to to (absolute paths) without ever replacing an existing file. Atomic
// where the file system can refuse an existing target itself; elsewhere (vfat, exFAT, some
// network mounts) the target is looked up right before the rename, which on a
// case-insensitive file system also finds "p.jpg" for "P.jpg". A rename that only changes
// the letter case of the same file is allowed. On failure the reason is the operating
// system's, in words.
bool renameNoReplace(const QString &from, const QString &to, QString *reason = nullptr);

// The lookup-then-rename fallback of renameNoReplace, for file systems that cannot refuse
// an existing target themselves. Not atomic: a file made between the lookup and the
// rename can still be replaced. Public so that it can be tested where the atomic form works.
bool renameNoReplaceByLookup(const QString &from, const QString &to, QString *reason = nullptr);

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
    // (swaps, shifts along a chain) move through a temporary name, old name +
    // ".KestruneTmp", first; a failure there moves the files already moved back and ends
    // the batch with nothing changed. Then every other file is renamed straight to its new
    // name, which frees the names the waiting files need, and after that every temporary
    // name moves to its new name. A file whose direct rename fails keeps its old name; one
    // whose rename from its temporary name fails goes back to its old name, and when
    // another file of the batch has taken that name meanwhile, that file goes back too.
    // No file is left under a temporary name when the way back is possible; every file
    // that did not get its new name is listed with the reason. Never renames onto an
    // existing file. A batch that names one file twice, or a name with a folder part,
    // renames nothing. An empty rename means FolderRenamer::rename.
    RenameBatchResult execute(const RenamePrimitive &rename = {}) const;

private:
    QString m_folderPath;
    QStringList m_oldNames;
    QStringList m_newNames;
};
