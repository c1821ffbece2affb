// Renames that never replace an existing file, on every file system, and the temporary
// names a batch passes through. Names become their exact bytes here, once, and every
// system call below works on those bytes.
#pragma once

#include <QByteArray>
#include <QString>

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

// Whether the folder's file system takes names that differ only in letter case for one
// name (exFAT, vfat, a case-folding ext4 folder), found by asking it, not by its type:
// one of names (the folder's files) is looked up in other letters, and where no name
// has letters to change, an empty probe file is made and removed again.
bool foldsLetterCase(const QString &folderPath, const QStringList &names);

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
    // The same with the names' exact bytes (encodeFileName), for callers that rename the
    // same names more than once and turn them into bytes only once.
    bool renameBytes(const QByteArray &fromName, const QByteArray &toName, QString *reason = nullptr) const;

    // The inode number of a file of the folder, 0 when it cannot be read.
    quint64 inodeOf(const QString &name) const;
    // What tells a file of the folder from another: its inode and size, and whether it is
    // a plain file. A name that cannot be read gives exists false.
    struct Identity
    {
        bool exists = false;
        bool regular = false;
        quint64 inode = 0;
        qint64 size = -1;
    };
    Identity identityOf(const QString &name) const;
    Identity identityOfBytes(const QByteArray &name) const;
    // Removes an empty plain file of the folder, as the no-replace rename leaves one behind
    // when it is cut short; anything else under the name is left alone.
    bool removeEmptyFile(const QString &name, QString *reason = nullptr) const;
    // Flushes the folder's entries to the disk, so that the renames made in it survive a
    // power cut. A file system that cannot flush a folder counts as done.
    bool sync(QString *reason = nullptr) const;
    // The longest name the folder's file system takes, in bytes.
    int nameLimit() const;

private:
    QString m_folderPath;
    int m_folder = -1; // the open folder, or -1
};
