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

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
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
        if (!sameFile)
            return failWith(EEXIST, reason);
    } else if (errno != ENOENT) {
        // Whether the target exists is unknown, so nothing may be risked.
        return failWith(errno, reason);
    }
    if (::renameat(folder, source, folder, target) != 0)
        return failWith(errno, reason);
    return true;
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
        return failWith(error, reason);
    return renameAtByLookup(folder, source, target, reason);
}
#endif

} // namespace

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

namespace {

// A name that stays inside the folder: a separator would move the file elsewhere, and
// an embedded NUL would cut the path short and name another file.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QDir::separator())
           && !name.contains(QChar(0));
}

} // namespace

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
        for (qsizetype i = 0; i < count; ++i) {
            Entry entry{oldNames.at(i), newNames.at(i), {}, Place::Old, {}, {}};
            if (entry.newName == entry.oldName) {
                entry.place = Place::New; // it has its name already
            } else {
                const QString foldedNewName = caseFolded(entry.newName);
                const int others = holders.value(foldedNewName) - (foldedNewName == foldedOldNames.at(i) ? 1 : 0);
                if (others > 0) {
                    entry.temporaryName = entry.oldName + Kestrune::temporarySuffix;
                    m_waiting.push_back(size_t(i));
                } else {
                    m_direct.push_back(size_t(i));
                }
            }
            m_entries.push_back(std::move(entry));
        }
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
        if (entry.temporaryName.isEmpty())
            entry.temporaryName = entry.oldName + Kestrune::temporarySuffix;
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

RenameBatchResult RenameBatch::execute(const RenamePrimitive &rename) const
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
    return Transaction(m_folderPath, m_oldNames, m_newNames, rename).run();
}
