// The batch rename transaction: a check against the folder, temporary names only where the
// batch exchanges names among its own files, and a way back for every file that cannot get
// its new name.
#if defined(__linux__) && !defined(_GNU_SOURCE)
#define _GNU_SOURCE // renameat2 and RENAME_NOREPLACE in <cstdio>
#endif

#include "core/renamebatch.h"

#include "core/constants.h"
#include "core/filename.h"
#include "core/filepath.h"
#include "core/folderlisting.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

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
QString nameOf(const char *name)
{
    return decodeFileName(name, qsizetype(std::strlen(name)));
}

// The system's answer says what went wrong with the call, not always with which name: a
// file system that refuses a name (":" or "?" on exFAT) answers "No such file" although
// the file is there, and "File name too long" does not say which of the two names is.
bool failRename(int folder, const char *source, const char *target, int error, QString *reason)
{
    if (!reason)
        return false;
    struct stat info;
    const bool sourceThere = ::fstatat(folder, source, &info, AT_SYMLINK_NOFOLLOW) == 0;
    if ((error == ENOENT || error == EINVAL) && sourceThere) {
        *reason = QStringLiteral("the file system does not accept the name \"%1\"").arg(nameOf(target));
    } else if (error == ENAMETOOLONG) {
        *reason = QStringLiteral("the name \"%1\" is too long for this file system")
                      .arg(nameOf(sourceThere ? target : source));
    } else if (error == ENOENT) {
        *reason = QStringLiteral("\"%1\" is not there any more").arg(nameOf(source));
    } else {
        *reason = qt_error_string(error);
    }
    return false;
}

// Whether target is only another spelling of source that a case-insensitive file system
// found for it, told by the folder's own listing: source is there under its own spelling
// and no entry is spelt as target. Needed where the file system gives the two spellings
// different inode numbers (exFAT through FUSE).
bool isOtherSpellingOfSource(int folder, const char *source, const char *target)
{
    if (caseFolded(nameOf(source)) != caseFolded(nameOf(target)))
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
        sourceSeen = sourceSeen || std::strcmp(entry->d_name, source) == 0;
        targetSeen = targetSeen || std::strcmp(entry->d_name, target) == 0;
    }
    ::closedir(dir);
    return complete && sourceSeen && !targetSeen;
}

// Renames onto a target name that does not exist, where the file system cannot refuse an
// existing target itself: the target is first made as an empty file of our own with
// O_EXCL, which fails when any file has the name, and the rename then replaces only that
// placeholder. A file made under the name after our check can no longer be replaced.
bool renameOntoPlaceholder(int folder, const char *source, const char *target, QString *reason)
{
    const int fd = ::openat(folder, target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failRename(folder, source, target, errno, reason);
    struct stat placeholder;
    const bool known = ::fstat(fd, &placeholder) == 0;
    ::close(fd);
    const auto isOurPlaceholder = [&] {
        struct stat now;
        return known && ::fstatat(folder, target, &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode)
            && now.st_size == 0 && now.st_dev == placeholder.st_dev && now.st_ino == placeholder.st_ino;
    };
    // Someone who removed the placeholder and put a file of their own there would lose it.
    if (!isOurPlaceholder())
        return failWith(EEXIST, reason);
    if (::renameat(folder, source, folder, target) == 0)
        return true;
    const int error = errno;
    if (isOurPlaceholder())
        ::unlinkat(folder, target, 0);
    return failRename(folder, source, target, error, reason);
}

QByteArray temporaryNameAt(int folder, const QString &name);

// The lookup-then-rename on names relative to folder: an open folder, or AT_FDCWD for paths.
bool renameAtByLookup(int folder, const char *source, const char *target, QString *reason)
{
    struct stat targetStat;
    if (::fstatat(folder, target, &targetStat, AT_SYMLINK_NOFOLLOW) == 0) {
        // On a case-insensitive file system "P.jpg" finds "p.jpg" itself; renaming it only
        // changes the letter case. A second hard link has the same inode too, but there
        // rename(2) would do nothing and answer success, so more than one link is refused.
        struct stat sourceStat;
        const bool sameFile = ::fstatat(folder, source, &sourceStat, AT_SYMLINK_NOFOLLOW) == 0
                              && sourceStat.st_dev == targetStat.st_dev
                              && sourceStat.st_ino == targetStat.st_ino && sourceStat.st_nlink == 1;
        if (sameFile) {
            if (::renameat(folder, source, folder, target) != 0)
                return failRename(folder, source, target, errno, reason);
            return true;
        }
        if (!isOtherSpellingOfSource(folder, source, target))
            return failWith(EEXIST, reason);
        // A file system that gives the other spelling an inode of its own also refuses a
        // rename onto it: the file takes the way through a temporary name.
        const QByteArray temporary = temporaryNameAt(folder, nameOf(source));
        if (!renameOntoPlaceholder(folder, source, temporary.constData(), reason))
            return false;
        if (renameOntoPlaceholder(folder, temporary.constData(), target, reason))
            return true;
        renameOntoPlaceholder(folder, temporary.constData(), source, nullptr);
        return false;
    }
    if (errno != ENOENT) {
        // Whether the target exists is unknown, so nothing may be risked.
        return failRename(folder, source, target, errno, reason);
    }
    return renameOntoPlaceholder(folder, source, target, reason);
}

// The longest name the folder's file system takes, in bytes.
long nameLimit(int folder)
{
    errno = 0;
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    return limit > 0 ? limit : 255;
}

// The temporary name for a file named relative to folder, or by a path for AT_FDCWD.
QByteArray temporaryNameAt(int folder, const QString &name)
{
    if (folder != AT_FDCWD)
        return encodeFileName(temporaryNameFor(name, int(std::min<long>(nameLimit(folder), 4096))));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString folderPath = slash < 0 ? QStringLiteral(".") : name.left(slash + 1);
    return encodeFileName((slash < 0 ? QString() : folderPath)
                          + temporaryNameFor(name.mid(slash + 1), folderNameLimit(folderPath)));
}
#endif

#ifdef Q_OS_LINUX
bool renameAtNoReplace(int folder, const char *source, const char *target, QString *reason)
{
    if (::renameat2(folder, source, folder, target, RENAME_NOREPLACE) == 0)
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

} // namespace

QString temporaryNameFor(const QString &name, int nameLimit)
{
    const QString plain = name + Kestrune::temporarySuffix;
    if (nameLimit <= 0 || encodeFileName(plain).size() <= nameLimit)
        return plain;
    // The start of the name, a tilde and eight hex digits of a hash of the whole name:
    // the file can still be recognised, and two long names that start alike still get two
    // temporary names. Cut between characters, never inside one.
    const QByteArray hash =
        QCryptographicHash::hash(encodeFileName(name), QCryptographicHash::Sha1).toHex().left(8);
    const qsizetype room = nameLimit - Kestrune::temporarySuffix.size() - 1 - hash.size();
    QString start;
    qsizetype used = 0;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype length = (name.at(i).isHighSurrogate() && i + 1 < name.size()
                                  && name.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const qsizetype bytes = encodeFileName(name.mid(i, length)).size();
        if (used + bytes > room)
            break;
        start += name.mid(i, length);
        used += bytes;
        i += length;
    }
    return start + QLatin1Char('~') + QString::fromLatin1(hash) + Kestrune::temporarySuffix;
}

int folderNameLimit(const QString &folderPath)
{
#ifdef Q_OS_UNIX
    errno = 0;
    const long limit = ::pathconf(encodeFileName(folderPath).constData(), _PC_NAME_MAX);
    return limit > 0 ? int(std::min<long>(limit, 4096)) : 255;
#else
    Q_UNUSED(folderPath);
    return 255;
#endif
}

bool renameNoReplaceByLookup(const QString &from, const QString &to, QString *reason)
{
#ifdef Q_OS_UNIX
    return renameAtByLookup(AT_FDCWD, encodeFileName(from).constData(), encodeFileName(to).constData(),
                            reason);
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
    return renameAtNoReplace(AT_FDCWD, encodeFileName(from).constData(), encodeFileName(to).constData(),
                             reason);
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
#ifdef Q_OS_UNIX
    if (m_folder >= 0) {
        const QByteArray source = encodeFileName(fromName);
        const QByteArray target = encodeFileName(toName);
#ifdef Q_OS_LINUX
        return renameAtNoReplace(m_folder, source.constData(), target.constData(), reason);
#else
        return renameAtByLookup(m_folder, source.constData(), target.constData(), reason);
#endif
    }
#endif
    const QDir folder(m_folderPath);
    return renameNoReplace(folder.filePath(fromName), folder.filePath(toName), reason);
}

quint64 FolderRenamer::inodeOf(const QString &name) const
{
#ifdef Q_OS_UNIX
    struct stat info;
    const QByteArray bytes = m_folder >= 0 ? encodeFileName(name) : encodeFileName(QDir(m_folderPath).filePath(name));
    if (::fstatat(m_folder >= 0 ? m_folder : AT_FDCWD, bytes.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return quint64(info.st_ino);
#else
    Q_UNUSED(name);
#endif
    return 0;
}

int FolderRenamer::nameLimit() const
{
#ifdef Q_OS_UNIX
    if (m_folder >= 0)
        return int(std::min<long>(::nameLimit(m_folder), 4096));
#endif
    return folderNameLimit(m_folderPath);
}

QString NameClash::message() const
{
    if (!reason.isEmpty())
        return QStringLiteral("Can't rename \"%1\" to \"%2\": %3").arg(oldName, newName, reason);
    return QStringLiteral("Rename conflict: can't rename \"%1\" to \"%2\"").arg(oldName, newName);
}

std::optional<NameClash> findNameClash(const QStringList &oldNames, const QStringList &newNames,
                                       const QStringList &folderFiles)
{
    const QLatin1StringView suffix = Kestrune::temporarySuffix;
    // The files that stay where they are: the folder without one occurrence of each old name.
    // One table for the whole folder, hashed once per name; temporary names are looked at
    // by what they end with, not made for every file of the batch.
    QHash<QString, int> others;
    others.reserve(folderFiles.size());
    QSet<QString> leftoversOf; // names whose temporary name is in the folder
    for (const QString &name : folderFiles) {
        ++others[name];
        if (name.endsWith(suffix))
            leftoversOf.insert(name.chopped(suffix.size()));
    }
    for (const QString &name : oldNames) {
        auto it = others.find(name);
        if (it != others.end() && --it.value() == 0)
            others.erase(it);
    }
    // Only asked when a new name ends like a temporary name, which a batch hardly ever plans.
    std::optional<QSet<QString>> oldNameSet;
    const auto isOldName = [&](QStringView name) {
        if (!oldNameSet)
            oldNameSet.emplace(oldNames.cbegin(), oldNames.cend());
        return oldNameSet->contains(name.toString());
    };

    QSet<QString> planned;
    const qsizetype count = std::min(oldNames.size(), newNames.size());
    planned.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QString &oldName = oldNames.at(i);
        const QString &newName = newNames.at(i);
        // A typed text may hold a separator: it would move the file out of the folder.
        if (!isPlainFileName(newName))
            return NameClash{oldName, newName,
                             QStringLiteral("a file name can't be empty, \".\" or \"..\", or hold \"/\"")};
        // A leftover of an interrupted batch would make phase one fail; worse, phase two
        // must never take the older file for this one. The user asked for the new name, not
        // for the temporary one, so the message says what is in the way.
        if (!leftoversOf.isEmpty() && leftoversOf.contains(oldName)) {
            const QString temporaryName = oldName + suffix;
            return NameClash{oldName, newName,
                             QStringLiteral("\"%1\" is left over from an interrupted rename and must be "
                                            "dealt with first").arg(temporaryName),
                             temporaryName};
        }
        const bool isTemporaryName = newName.endsWith(suffix) && isOldName(QStringView(newName).chopped(suffix.size()));
        const qsizetype before = planned.size();
        planned.insert(newName);
        if (planned.size() == before || isTemporaryName || others.contains(newName))
            return NameClash{oldName, newName, QString()};
    }
    return std::nullopt;
}

QString RenameBatchResult::summary() const
{
    QStringList lines;
    for (const RenameFailure &failure : failures) {
        if (failure.currentName == failure.oldName)
            lines << QStringLiteral("\"%1\" was not renamed to \"%2\": %3")
                         .arg(failure.oldName, failure.newName, failure.reason);
        else
            lines << QStringLiteral("\"%1\" was not renamed to \"%2\" and is now named \"%3\": %4")
                         .arg(failure.oldName, failure.newName, failure.currentName, failure.reason);
    }
    return lines.join(QLatin1Char('\n'));
}

RenameBatch::RenameBatch(QString folderPath, QStringList oldNames, QStringList newNames)
    : m_folderPath(std::move(folderPath)), m_oldNames(std::move(oldNames)), m_newNames(std::move(newNames))
{
}

std::optional<NameClash> RenameBatch::check() const
{
    return findNameClash(m_oldNames, m_newNames, listFolderEntryNames(m_folderPath));
}

namespace {

const QString &stoppedReason()
{
    static const QString text = QStringLiteral("The batch was stopped before any file changed.");
    return text;
}

class Transaction
{
public:
    Transaction(const QString &folderPath, const QStringList &oldNames, const QStringList &newNames,
                const RenamePrimitive &rename)
        : m_folder(folderPath), m_rename(rename)
    {
        const qsizetype count = oldNames.size();
        // How many files of the batch hold each old name, compared as a case-insensitive
        // file system compares them: there "B.jpg" is taken while "b.jpg" is.
        QStringList foldedOldNames;
        foldedOldNames.reserve(count);
        QHash<QString, int> holders;
        holders.reserve(count);
        for (const QString &name : oldNames) {
            foldedOldNames << caseFolded(name);
            ++holders[foldedOldNames.constLast()];
        }

        m_entries.reserve(count);
        const int nameLimit = m_folder.nameLimit();
        for (qsizetype i = 0; i < count; ++i) {
            Entry entry{oldNames.at(i), newNames.at(i), {}, Place::Old, {}, {}};
            if (entry.newName == entry.oldName) {
                entry.place = Place::New; // it has its name already
            } else {
                // Every moving file has one, named in the batch's record: a file that
                // goes back to make room passes through it too.
                entry.temporaryName = temporaryNameFor(entry.oldName, nameLimit);
                const QString foldedNewName = caseFolded(entry.newName);
                const int others = holders.value(foldedNewName) - (foldedNewName == foldedOldNames.at(i) ? 1 : 0);
                if (others > 0) {
                    m_waiting.push_back(size_t(i));
                } else {
                    m_direct.push_back(size_t(i));
                }
            }
            m_entries.push_back(std::move(entry));
        }
    }

    // The record of the batch: every file that moves, with the name it passes through.
    JournalBatch journal() const
    {
        JournalBatch batch{m_folder.folderPath(), {}};
        std::vector<bool> waits(m_entries.size(), false);
        for (const size_t i : m_waiting)
            waits[i] = true;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const Entry &entry = m_entries[i];
            if (entry.place == Place::New)
                continue;
            batch.entries.append(JournalEntry{entry.oldName, entry.temporaryName, entry.newName, waits[i],
                                              m_folder.inodeOf(entry.oldName)});
        }
        return batch;
    }

    RenameBatchResult run()
    {
        if (!moveAside())
            restoreStragglers();
        else if (!moveToNewNames())
            restoreStragglers();
        return result();
    }

private:
    enum class Place { Old, Temporary, New };
    struct Entry
    {
        QString oldName;
        QString newName;
        QString temporaryName; // only for a file that must wait for its new name
        Place place = Place::Old;
        QString reason;     // why it did not get its new name; empty while all is well
        QString backReason; // why it could not return from its temporary name
    };

    const QString &nameAt(const Entry &entry, Place place) const
    {
        return place == Place::Old ? entry.oldName
               : place == Place::New ? entry.newName : entry.temporaryName;
    }

    bool move(Entry &entry, Place place, QString *reason)
    {
        QString why;
        const QString &from = nameAt(entry, entry.place);
        const QString &to = nameAt(entry, place);
        const bool moved = m_rename ? m_rename(m_folder, from, to, &why) : m_folder.rename(from, to, &why);
        if (!moved) {
            if (reason)
                *reason = why.isEmpty() ? QStringLiteral("The file could not be renamed.") : why;
            return false;
        }
        entry.place = place;
        return true;
    }

    // A file whose new name another file of the batch holds leaves its old name first.
    // One whose old name is only the new name of another file need not: every direct
    // rename below runs before any temporary name moves on, so its name is free by then.
    // In a shift a->b, b->c only a waits: b becomes c, then a becomes b. In a cycle
    // a->b->c->a every new name is an old name of the batch, so all three wait. A failure
    // here undoes it all: the batch either starts whole or not at all.
    bool moveAside()
    {
        for (size_t k = 0; k < m_waiting.size(); ++k) {
            QString reason;
            if (move(m_entries[m_waiting[k]], Place::Temporary, &reason))
                continue;
            for (Entry &entry : m_entries)
                entry.reason = stoppedReason();
            m_entries[m_waiting[k]].reason = reason;
            for (size_t j = k; j-- > 0;) {
                Entry &entry = m_entries[m_waiting[j]];
                move(entry, Place::Old, &entry.backReason);
            }
            return false;
        }
        return true;
    }

    // A direct rename that fails leaves the file under its old name. If that name is the
    // new name of a waiting file, the waiting file's rename fails in turn and it goes back.
    bool moveToNewNames()
    {
        bool allMoved = true;
        for (const size_t i : m_direct) {
            Entry &entry = m_entries[i];
            if (!move(entry, Place::New, &entry.reason))
                allMoved = false;
        }
        for (const size_t i : m_waiting) {
            Entry &entry = m_entries[i];
            if (move(entry, Place::New, &entry.reason))
                continue;
            allMoved = false;
            move(entry, Place::Old, &entry.backReason);
        }
        return allMoved;
    }

    // The batch file that now carries name as its new name, if any. Looked up by name: a
    // stopped shift of a whole folder asks once per file. The table is made on the first
    // question, since a batch that goes well never asks.
    Entry *holderOf(const QString &name)
    {
        if (m_entriesByNewName.isEmpty()) {
            m_entriesByNewName.reserve(qsizetype(m_entries.size()));
            for (size_t i = 0; i < m_entries.size(); ++i)
                m_entriesByNewName[m_entries[i].newName].push_back(i);
        }
        const auto found = m_entriesByNewName.constFind(name);
        if (found == m_entriesByNewName.cend())
            return nullptr;
        for (const size_t i : found.value()) {
            if (m_entries[i].place == Place::New)
                return &m_entries[i];
        }
        return nullptr;
    }

    // Tries the way back once more for every file still under its temporary name. Its old
    // name may have been taken only for a moment, or by another file of the batch that got
    // its new name: in a shift (a->b, b->c, c->d) the file that could not become c finds b
    // taken by a. Then that file goes back too, and the one blocking it, down the chain, so
    // that no file is left under a temporary name while the way back exists. Only waiting
    // files can be in such a chain: a file whose new name is the old name of another
    // waited itself.
    void restoreStragglers()
    {
        for (const size_t i : m_waiting) {
            Entry &straggler = m_entries[i];
            if (straggler.place != Place::Temporary)
                continue;
            if (move(straggler, Place::Old, &straggler.backReason))
                continue;
            std::vector<Entry *> chain;
            for (Entry *holder = holderOf(straggler.oldName); holder; holder = holderOf(holder->oldName)) {
                // Only a batch that names one file twice can come round; never loop on it.
                if (std::find(chain.begin(), chain.end(), holder) != chain.end()) {
                    chain.clear();
                    break;
                }
                chain.push_back(holder);
            }
            if (chain.empty())
                continue;
            // From the far end, so that every move goes to a name just freed.
            bool freed = true;
            for (auto it = chain.rbegin(); freed && it != chain.rend(); ++it)
                freed = putBack(**it, straggler);
            if (freed)
                move(straggler, Place::Old, &straggler.backReason);
        }
    }

    // Moves a renamed file back to its old name, through its temporary name so that a
    // letter-case-only entry on a case-insensitive file system cannot turn this into a
    // rename onto itself. When the old name cannot be reached, it keeps its new name.
    bool putBack(Entry &entry, const Entry &forWhom)
    {
        QString reason;
        if (!move(entry, Place::Temporary, &reason))
            return false;
        if (move(entry, Place::Old, &reason)) {
            entry.reason = QStringLiteral("Moved back to its old name so that \"%1\" could have its own name back.")
                               .arg(forWhom.oldName);
            return true;
        }
        // The old name is out of reach: back to the new name it just left.
        if (!move(entry, Place::New, nullptr)) {
            entry.reason = QStringLiteral("Moved away from its new name so that \"%1\" could have its own name back.")
                               .arg(forWhom.oldName);
            entry.backReason = reason;
        }
        return false;
    }

    RenameBatchResult result() const
    {
        RenameBatchResult result;
        for (const Entry &entry : m_entries) {
            if (entry.place == Place::New)
                continue;
            QString reason = entry.reason;
            if (entry.place == Place::Temporary) {
                if (!reason.endsWith(QLatin1Char('.')))
                    reason += QLatin1Char('.');
                reason += QStringLiteral(" Moving it back to its old name failed as well: %1").arg(entry.backReason);
            }
            result.failures << RenameFailure{entry.oldName, entry.newName, nameAt(entry, entry.place), reason};
        }
        return result;
    }

    const FolderRenamer m_folder;
    const RenamePrimitive &m_rename;
    std::vector<Entry> m_entries;
    std::vector<size_t> m_direct;  // renamed straight to their new names, in batch order
    std::vector<size_t> m_waiting; // through their temporary names, in batch order
    QHash<QString, std::vector<size_t>> m_entriesByNewName; // in batch order; made when first asked
};

} // namespace

RenameBatchResult RenameBatch::execute(const RenamePrimitive &rename, bool journaled) const
{
    const qsizetype count = m_oldNames.size();
    // Anything malformed ends the batch before the first rename.
    QString invalid;
    qsizetype invalidAt = -1;
    if (m_newNames.size() != count) {
        invalid = QStringLiteral("The batch lists %1 old names but %2 new names.").arg(count).arg(m_newNames.size());
    } else {
        // One file listed twice would be renamed twice, or reported as done while it moved.
        QSet<QString> listed;
        listed.reserve(count);
        for (qsizetype i = 0; i < count && invalidAt < 0; ++i) {
            for (const QString &name : {m_oldNames.at(i), m_newNames.at(i)}) {
                if (!isPlainFileName(name)) {
                    invalid = QStringLiteral("\"%1\" is not a plain file name.").arg(name);
                    invalidAt = i;
                    break;
                }
            }
            if (invalidAt < 0) {
                const qsizetype before = listed.size();
                listed.insert(m_oldNames.at(i));
                if (listed.size() == before) {
                    invalid = QStringLiteral("\"%1\" is listed twice.").arg(m_oldNames.at(i));
                    invalidAt = i;
                }
            }
        }
    }
    if (!invalid.isEmpty()) {
        RenameBatchResult result;
        for (qsizetype i = 0; i < count; ++i)
            result.failures << RenameFailure{m_oldNames.at(i), m_newNames.value(i), m_oldNames.at(i),
                                             invalidAt < 0 || i == invalidAt ? invalid : stoppedReason()};
        return result;
    }
    Transaction transaction(m_folderPath, m_oldNames, m_newNames, rename);
    if (!journaled)
        return transaction.run();
    const JournalBatch record = transaction.journal();
    if (record.entries.isEmpty())
        return transaction.run();
    QString reason;
    if (!writeRunningBatch(record, &reason)) {
        // Without the record a crash could leave files that nothing can bring back.
        RenameBatchResult result;
        const QString text = QStringLiteral("The record of the batch could not be written to \"%1\": %2")
                                 .arg(batchJournalFolder(), reason);
        for (qsizetype i = 0; i < count; ++i)
            result.failures << RenameFailure{m_oldNames.at(i), m_newNames.at(i), m_oldNames.at(i), text};
        return result;
    }
    const RenameBatchResult result = transaction.run();
    // A file left under its temporary name can only find its full name through the record.
    const bool leftover = std::any_of(result.failures.cbegin(), result.failures.cend(), [](const RenameFailure &f) {
        return f.currentName != f.oldName && f.currentName.endsWith(Kestrune::temporarySuffix);
    });
    if (!leftover)
        removeRunningBatch(m_folderPath);
    return result;
}

JournalBatch RenameBatch::completedPart(const RenameBatch &batch, const RenameBatchResult &result)
{
    QSet<QString> failed;
    for (const RenameFailure &failure : result.failures)
        failed.insert(failure.oldName);
    JournalBatch done{batch.folderPath(), {}};
    for (qsizetype i = 0; i < batch.oldNames().size() && i < batch.newNames().size(); ++i) {
        const QString &oldName = batch.oldNames().at(i);
        const QString &newName = batch.newNames().at(i);
        if (oldName != newName && !failed.contains(oldName))
            done.entries.append(JournalEntry{oldName, QString(), newName, false, 0});
    }
    return done;
}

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

RecoveryPlan planRecovery(const QString &folderPath)
{
    RecoveryPlan plan;
    plan.folderPath = folderPath;
    const QStringList listed = listFolderEntryNames(folderPath);
    const QSet<QString> present(listed.cbegin(), listed.cend());
    QSet<QString> explained;
    if (const std::optional<JournalBatch> record = readRunningBatch(folderPath)) {
        plan.hasJournal = true;
        const qsizetype count = record->entries.size();
        QHash<QString, qsizetype> byOldName;
        QHash<QString, qsizetype> byNewName;
        for (qsizetype i = 0; i < count; ++i) {
            const JournalEntry &entry = record->entries.at(i);
            plan.items.append(RecoveryItem{entry, BatchPlace::Unknown});
            byOldName.insert(entry.oldName, i);
            byNewName.insert(entry.newName, i);
            if (!entry.temporaryName.isEmpty()) {
                explained.insert(entry.temporaryName);
                // Temporary names are the batch's own: whoever holds one is that file.
                if (present.contains(entry.temporaryName))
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
        // The file under a name is known by the inode it had at the start, where the file
        // system keeps inodes across renames: that alone settles a ring whose every name
        // is present (all done or none), and a name that a missing file left to another.
        const FolderRenamer folder(folderPath);
        QHash<quint64, qsizetype> byInode;
        for (qsizetype i = 0; i < count; ++i) {
            if (const quint64 inode = plan.items.at(i).entry.inode)
                byInode.insert(inode, i);
        }
        for (qsizetype i = 0; i < count; ++i) {
            const JournalEntry &entry = plan.items.at(i).entry;
            if (settled[size_t(i)] || entry.inode == 0)
                continue;
            if (present.contains(entry.oldName) && folder.inodeOf(entry.oldName) == entry.inode)
                assign(i, BatchPlace::Old);
            else if (present.contains(entry.newName) && folder.inodeOf(entry.newName) == entry.inode)
                assign(i, BatchPlace::New);
        }
        // Elsewhere the names decide, by elimination; never giving a file a name that holds
        // another file of the batch by its inode.
        const auto mayHold = [&](qsizetype i, const QString &name) {
            const qsizetype owner = byInode.value(folder.inodeOf(name), -1);
            return owner < 0 || owner == i;
        };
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
                if (claimed.contains(name))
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
    const FolderRenamer folder(plan.folderPath);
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

    RenameBatchResult result;
    bool recordDone = true;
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
    if (plan.hasJournal && recordDone)
        removeRunningBatch(plan.folderPath);
    return result;
}
