// Renames that never replace an existing file. Everything below the public functions works
// on the names' exact bytes: a name is encoded once where it comes in, and turned back into
// text only for a message or a letter-case comparison.
#if defined(__linux__) && !defined(_GNU_SOURCE)
#define _GNU_SOURCE // renameat2 and RENAME_NOREPLACE in <cstdio>
#endif

#include "core/norename.h"

#include "core/constants.h"
#include "core/filename.h"
#include "core/filepath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h> // AT_FDCWD, openat flags
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool failWith(int error, QString *reason)
{
    if (reason)
        *reason = qt_error_string(error);
    return false;
}

#ifdef Q_OS_UNIX
// The system's answer says what went wrong with the call, not always with which name: a
// file system that refuses a name (":" or "?" on exFAT) answers "No such file" although
// the file is there, and "File name too long" does not say which of the two names is.
bool failRename(int folder, const QByteArray &source, const QByteArray &target, int error, QString *reason)
{
    if (!reason)
        return false;
    struct stat info;
    const bool sourceThere = ::fstatat(folder, source.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if ((error == ENOENT || error == EINVAL) && sourceThere) {
        *reason = QStringLiteral("the file system does not accept the name \"%1\"").arg(decodeFileName(target));
    } else if (error == ENAMETOOLONG) {
        *reason = QStringLiteral("the name \"%1\" is too long for this file system")
                      .arg(decodeFileName(sourceThere ? target : source));
    } else if (error == ENOENT) {
        *reason = QStringLiteral("\"%1\" is not there any more").arg(decodeFileName(source));
    } else {
        *reason = qt_error_string(error);
    }
    return false;
}

// Whether target is only another spelling of source that a case-insensitive file system
// found for it, told by the folder's own listing: source is there under its own spelling
// and no entry is spelt as target. Needed where the file system gives the two spellings
// different inode numbers (exFAT through FUSE).
bool isOtherSpellingOfSource(int folder, const QByteArray &source, const QByteArray &target)
{
    if (caseFolded(decodeFileName(source)) != caseFolded(decodeFileName(target)))
        return false;
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool sourceSeen = false;
    bool targetSeen = false;
    bool complete = false;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            complete = errno == 0;
            break;
        }
        sourceSeen = sourceSeen || source == entry->d_name;
        targetSeen = targetSeen || target == entry->d_name;
    }
    ::closedir(dir);
    return complete && sourceSeen && !targetSeen;
}

// Renames onto a target name that does not exist, where the file system cannot refuse an
// existing target itself: the target is first made as an empty file of our own with
// O_EXCL, which fails when any file has the name, and the rename then replaces only that
// placeholder. A file made under the name after our check can no longer be replaced.
bool renameOntoPlaceholder(int folder, const QByteArray &source, const QByteArray &target, QString *reason)
{
    const int fd = ::openat(folder, target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failRename(folder, source, target, errno, reason);
    struct stat placeholder;
    const bool known = ::fstat(fd, &placeholder) == 0;
    ::close(fd);
    const auto isOurPlaceholder = [&] {
        struct stat now;
        return known && ::fstatat(folder, target.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode)
            && now.st_size == 0 && now.st_dev == placeholder.st_dev && now.st_ino == placeholder.st_ino;
    };
    // Someone who removed the placeholder and put a file of their own there would lose it.
    if (!isOurPlaceholder())
        return failWith(EEXIST, reason);
    if (::renameat(folder, source.constData(), folder, target.constData()) == 0)
        return true;
    const int error = errno;
    if (isOurPlaceholder())
        ::unlinkat(folder, target.constData(), 0);
    return failRename(folder, source, target, error, reason);
}

// The longest name the folder's file system takes, in bytes.
int nameLimitOf(int folder)
{
    errno = 0;
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    return limit > 0 ? int(std::min<long>(limit, 4096)) : 255;
}

int nameLimitAt(const QByteArray &folderPath)
{
    errno = 0;
    const long limit = ::pathconf(folderPath.constData(), _PC_NAME_MAX);
    return limit > 0 ? int(std::min<long>(limit, 4096)) : 255;
}

// The temporary name for a file named relative to folder, or by a path for AT_FDCWD.
QByteArray temporaryNameAt(int folder, const QByteArray &name)
{
    if (folder != AT_FDCWD)
        return encodeFileName(temporaryNameFor(decodeFileName(name), nameLimitOf(folder)));
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folderPart = slash < 0 ? QByteArray() : name.left(slash + 1);
    const int limit = nameLimitAt(slash < 0 ? QByteArrayLiteral(".") : folderPart);
    return folderPart + encodeFileName(temporaryNameFor(decodeFileName(name.mid(slash + 1)), limit));
}

// The lookup-then-rename on names relative to folder: an open folder, or AT_FDCWD for paths.
bool renameAtByLookup(int folder, const QByteArray &source, const QByteArray &target, QString *reason)
{
    struct stat targetStat;
    if (::fstatat(folder, target.constData(), &targetStat, AT_SYMLINK_NOFOLLOW) == 0) {
        // On a case-insensitive file system "P.jpg" finds "p.jpg" itself; renaming it only
        // changes the letter case. A second hard link has the same inode too, but there
        // rename(2) would do nothing and answer success, so more than one link is refused.
        struct stat sourceStat;
        const bool sameFile = ::fstatat(folder, source.constData(), &sourceStat, AT_SYMLINK_NOFOLLOW) == 0
                              && sourceStat.st_dev == targetStat.st_dev
                              && sourceStat.st_ino == targetStat.st_ino && sourceStat.st_nlink == 1;
        if (sameFile) {
            if (::renameat(folder, source.constData(), folder, target.constData()) != 0)
                return failRename(folder, source, target, errno, reason);
            return true;
        }
        if (!isOtherSpellingOfSource(folder, source, target))
            return failWith(EEXIST, reason);
        // A file system that gives the other spelling an inode of its own also refuses a
        // rename onto it: the file takes the way through a temporary name.
        const QByteArray temporary = temporaryNameAt(folder, source);
        if (!renameOntoPlaceholder(folder, source, temporary, reason))
            return false;
        if (renameOntoPlaceholder(folder, temporary, target, reason))
            return true;
        renameOntoPlaceholder(folder, temporary, source, nullptr);
        return false;
    }
    if (errno != ENOENT) {
        // Whether the target exists is unknown, so nothing may be risked.
        return failRename(folder, source, target, errno, reason);
    }
    return renameOntoPlaceholder(folder, source, target, reason);
}
#endif

#ifdef Q_OS_LINUX
bool renameAtNoReplace(int folder, const QByteArray &source, const QByteArray &target, QString *reason)
{
    if (::renameat2(folder, source.constData(), folder, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    // vfat, exFAT and some network mounts cannot refuse a target themselves; there, and
    // for a letter-case change on a case-insensitive file system (the "existing" target
    // is the file itself), the lookup decides.
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP && error != EEXIST)
        return failRename(folder, source, target, error, reason);
    return renameAtByLookup(folder, source, target, reason);
}
#endif

// How many bytes encodeFileName makes of the character that starts at unit i of text
// (one or two units, given in units).
int encodedLength(const QString &text, qsizetype i, qsizetype *units)
{
    const char16_t unit = text.at(i).unicode();
    *units = 1;
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return 4;
    }
    if (unit >= 0xDC80 && unit <= 0xDCFF)
        return 1; // a byte that was not UTF-8, kept as itself
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; // a lone surrogate becomes U+FFFD: 3
}

} // namespace

bool foldsLetterCase(const QString &folderPath, const QStringList &names)
{
#ifdef Q_OS_UNIX
    const int folder = ::open(encodeFileName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const auto otherLetters = [](const QString &name) {
        const QString upper = name.toUpper();
        return upper != name ? upper : name.toLower();
    };
    // The folder's own names answer without writing anything: a name in other letters that
    // is not itself in the folder is found only where case is folded.
    std::optional<bool> folds;
    QSet<QString> listed;
    for (qsizetype i = 0; i < names.size() && !folds; ++i) {
        const QString other = otherLetters(names.at(i));
        if (other == names.at(i))
            continue;
        if (listed.isEmpty())
            listed = QSet<QString>(names.cbegin(), names.cend());
        if (listed.contains(other)) {
            folds = false; // both spellings are there: two files
            break;
        }
        struct stat info;
        if (::fstatat(folder, encodeFileName(other).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            folds = true;
        else if (errno == ENOENT)
            folds = false;
    }
    if (!folds) {
        const QByteArray probe = ".kestrune-case-probe-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        const int fd = ::openat(folder, probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            struct stat info;
            folds = ::fstatat(folder, probe.toUpper().constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
            ::unlinkat(folder, probe.constData(), 0);
        }
    }
    ::close(folder);
    return folds.value_or(false);
#else
    Q_UNUSED(folderPath);
    Q_UNUSED(names);
    return true;
#endif
}

QString temporaryNameFor(const QString &name, int nameLimit)
{
    const QByteArray bytes = encodeFileName(name);
    if (nameLimit <= 0 || bytes.size() + Kestrune::temporarySuffix.size() <= nameLimit)
        return name + Kestrune::temporarySuffix;
    // The start of the name, a tilde and eight hex digits of a hash of the whole name:
    // the file can still be recognised, and two long names that start alike still get two
    // temporary names. Cut between characters, never inside one.
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(8);
    const qsizetype room = nameLimit - Kestrune::temporarySuffix.size() - 1 - hash.size();
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < name.size()) {
        qsizetype units = 1;
        const int length = encodedLength(name, end, &units);
        if (used + length > room)
            break;
        used += length;
        end += units;
    }
    return name.left(end) + QLatin1Char('~') + QString::fromLatin1(hash) + Kestrune::temporarySuffix;
}

int folderNameLimit(const QString &folderPath)
{
#ifdef Q_OS_UNIX
    return nameLimitAt(encodeFileName(folderPath));
#else
    Q_UNUSED(folderPath);
    return 255;
#endif
}

bool renameNoReplaceByLookup(const QString &from, const QString &to, QString *reason)
{
#ifdef Q_OS_UNIX
    return renameAtByLookup(AT_FDCWD, encodeFileName(from), encodeFileName(to), reason);
#else
    // Elsewhere QDir::rename asks the system for a rename that refuses an existing
    // target (never a copy); the lookup still catches a differently cased name.
    const QFileInfo targetInfo(to);
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        if (from.compare(to, Qt::CaseInsensitive) != 0 || !QFileInfo(from).exists())
            return failWith(EEXIST, reason);
    }
    if (!QDir().rename(from, to)) {
        if (reason)
            *reason = QStringLiteral("The system refused to rename the file.");
        return false;
    }
    return true;
#endif
}

bool renameNoReplace(const QString &from, const QString &to, QString *reason)
{
#ifdef Q_OS_LINUX
    return renameAtNoReplace(AT_FDCWD, encodeFileName(from), encodeFileName(to), reason);
#else
    return renameNoReplaceByLookup(from, to, reason);
#endif
}

FolderRenamer::FolderRenamer(const QString &folderPath) : m_folderPath(folderPath)
{
#ifdef Q_OS_UNIX
#ifdef O_PATH
    // Enough to name files relative to the folder; needs no read permission on it.
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    if (!folderPath.isEmpty())
        m_folder = ::open(encodeFileName(folderPath).constData(), flags);
#endif
}

FolderRenamer::~FolderRenamer()
{
#ifdef Q_OS_UNIX
    if (m_folder >= 0)
        ::close(m_folder);
#endif
}

bool FolderRenamer::rename(const QString &fromName, const QString &toName, QString *reason) const
{
    return renameBytes(encodeFileName(fromName), encodeFileName(toName), reason);
}

bool FolderRenamer::renameBytes(const QByteArray &fromName, const QByteArray &toName, QString *reason) const
{
#ifdef Q_OS_UNIX
    if (m_folder >= 0) {
#ifdef Q_OS_LINUX
        return renameAtNoReplace(m_folder, fromName, toName, reason);
#else
        return renameAtByLookup(m_folder, fromName, toName, reason);
#endif
    }
#endif
    const QDir folder(m_folderPath);
    return renameNoReplace(folder.filePath(decodeFileName(fromName)), folder.filePath(decodeFileName(toName)), reason);
}

quint64 FolderRenamer::inodeOf(const QString &name) const
{
    return identityOfBytes(encodeFileName(name)).inode;
}

FolderRenamer::Identity FolderRenamer::identityOf(const QString &name) const
{
    return identityOfBytes(encodeFileName(name));
}

FolderRenamer::Identity FolderRenamer::identityOfBytes(const QByteArray &name) const
{
    Identity identity;
#ifdef Q_OS_UNIX
    struct stat info;
    const QByteArray path = m_folder >= 0 ? name : encodeFileName(m_folderPath) + '/' + name;
    if (::fstatat(m_folder >= 0 ? m_folder : AT_FDCWD, path.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        identity.exists = true;
        identity.regular = S_ISREG(info.st_mode);
        identity.inode = quint64(info.st_ino);
        identity.size = qint64(info.st_size);
    }
#else
    const QFileInfo info(QDir(m_folderPath).filePath(name));
    identity.exists = info.exists();
    identity.regular = info.isFile() && !info.isSymLink();
    identity.size = info.size();
#endif
    return identity;
}

bool FolderRenamer::removeEmptyFile(const QString &name, QString *reason) const
{
    const QByteArray bytes = encodeFileName(name);
    const Identity identity = identityOfBytes(bytes);
    if (!identity.exists)
        return true;
    if (!identity.regular || identity.size != 0) {
        if (reason)
            *reason = QStringLiteral("\"%1\" is not an empty file").arg(name);
        return false;
    }
#ifdef Q_OS_UNIX
    const QByteArray path = m_folder >= 0 ? bytes : encodeFileName(m_folderPath) + '/' + bytes;
    if (::unlinkat(m_folder >= 0 ? m_folder : AT_FDCWD, path.constData(), 0) == 0 || errno == ENOENT)
        return true;
    return failWith(errno, reason);
#else
    if (QFile::remove(QDir(m_folderPath).filePath(name)))
        return true;
    if (reason)
        *reason = QStringLiteral("The system refused to remove the file.");
    return false;
#endif
}

bool FolderRenamer::sync(QString *reason) const
{
#ifdef Q_OS_UNIX
    // An O_PATH descriptor cannot be flushed; the folder is opened for it once more.
    const int fd = m_folder >= 0 ? ::openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                 : ::open(encodeFileName(m_folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failWith(errno, reason);
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (synced || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS)
        return true;
    return failWith(error, reason);
#else
    Q_UNUSED(reason);
    return true;
#endif
}

int FolderRenamer::nameLimit() const
{
#ifdef Q_OS_UNIX
    if (m_folder >= 0)
        return nameLimitOf(m_folder);
#endif
    return folderNameLimit(m_folderPath);
}
