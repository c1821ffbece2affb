// The batch rename transaction: a check against the folder, then two phases through
// temporary names, and a way back for every file that cannot get its new name.
#if defined(__linux__) && !defined(_GNU_SOURCE)
#define _GNU_SOURCE // renameat2 and RENAME_NOREPLACE in <cstdio>
#endif

#include "core/renamebatch.h"

#include "core/constants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <fcntl.h> // AT_FDCWD
#endif

namespace {

bool failWith(int error, QString *reason)
{
    if (reason)
        *reason = qt_error_string(error);
    return false;
}

} // namespace

bool renameNoReplaceByLookup(const QString &from, const QString &to, QString *reason)
{
#ifdef Q_OS_UNIX
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    struct stat targetStat;
    if (::lstat(target.constData(), &targetStat) == 0) {
        // On a case-insensitive file system "P.jpg" finds "p.jpg" itself; renaming it only
        // changes the letter case. A second hard link has the same inode too, but there
        // rename(2) would do nothing and answer success, so more than one link is refused.
        struct stat sourceStat;
        const bool sameFile = ::lstat(source.constData(), &sourceStat) == 0
                              && sourceStat.st_dev == targetStat.st_dev
                              && sourceStat.st_ino == targetStat.st_ino && sourceStat.st_nlink == 1;
        if (!sameFile)
            return failWith(EEXIST, reason);
    } else if (errno != ENOENT) {
        // Whether the target exists is unknown, so nothing may be risked.
        return failWith(errno, reason);
    }
    if (::rename(source.constData(), target.constData()) != 0)
        return failWith(errno, reason);
    return true;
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
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    // vfat, exFAT and some network mounts cannot refuse a target themselves; there, and
    // for a letter-case change on a case-insensitive file system (the "existing" target
    // is the file itself), the lookup decides.
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP && error != EEXIST)
        return failWith(error, reason);
#endif
    return renameNoReplaceByLookup(from, to, reason);
}

QString NameClash::message() const
{
    return QStringLiteral("Rename conflict: can't rename \"%1\" to \"%2\"").arg(oldName, newName);
}

std::optional<NameClash> findNameClash(const QStringList &oldNames, const QStringList &newNames,
                                       const QStringList &folderFiles)
{
    // The files that stay where they are: the folder without one occurrence of each old name.
    QHash<QString, int> others;
    for (const QString &name : folderFiles)
        ++others[name];
    for (const QString &name : oldNames) {
        auto it = others.find(name);
        if (it != others.end() && --it.value() == 0)
            others.erase(it);
    }
    const QSet<QString> present(folderFiles.cbegin(), folderFiles.cend());
    QSet<QString> temporaryNames;
    for (const QString &name : oldNames)
        temporaryNames.insert(name + Kestrune::temporarySuffix);

    QSet<QString> planned;
    const qsizetype count = std::min(oldNames.size(), newNames.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString &oldName = oldNames.at(i);
        const QString &newName = newNames.at(i);
        // A leftover of an interrupted batch would make phase one fail; worse, phase two
        // must never take the older file for this one.
        const QString temporaryName = oldName + Kestrune::temporarySuffix;
        if (present.contains(temporaryName))
            return NameClash{oldName, temporaryName};
        if (others.contains(newName) || planned.contains(newName) || temporaryNames.contains(newName))
            return NameClash{oldName, newName};
        planned.insert(newName);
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
    // Hidden files, folders and broken links take a name just as well as a visible file.
    const QStringList entries = QDir(m_folderPath).entryList(QDir::AllEntries | QDir::Hidden
                                                             | QDir::System | QDir::NoDotAndDotDot);
    return findNameClash(m_oldNames, m_newNames, entries);
}

namespace {

const QString &stoppedReason()
{
    static const QString text = QStringLiteral("The batch was stopped before any file changed.");
    return text;
}

// A name that stays inside the folder: a separator would move the file elsewhere, and
// an embedded NUL would cut the path short and name another file.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QDir::separator())
           && !name.contains(QChar(0));
}

class Transaction
{
public:
    Transaction(const QString &folderPath, const QStringList &oldNames, const QStringList &newNames,
                const RenamePrimitive &rename)
        : m_dir(folderPath), m_rename(rename)
    {
        m_entries.reserve(oldNames.size());
        for (qsizetype i = 0; i < oldNames.size(); ++i)
            m_entries.push_back({oldNames.at(i), newNames.at(i),
                                 oldNames.at(i) + Kestrune::temporarySuffix, Place::Old, {}, {}});
    }

    RenameBatchResult run()
    {
        if (!movePhaseOne())
            restoreStragglers();
        else if (!movePhaseTwo())
            restoreStragglers();
        return result();
    }

private:
    enum class Place { Old, Temporary, New };
    struct Entry
    {
        QString oldName;
        QString newName;
        QString temporaryName;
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
        if (!m_rename(m_dir.filePath(nameAt(entry, entry.place)), m_dir.filePath(nameAt(entry, place)), &why)) {
            if (reason)
                *reason = why.isEmpty() ? QStringLiteral("The file could not be renamed.") : why;
            return false;
        }
        entry.place = place;
        return true;
    }

    // Phase one: everything leaves its old name, so that names inside the batch can be
    // exchanged. A failure here undoes it all: the batch either starts whole or not at all.
    bool movePhaseOne()
    {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            QString reason;
            if (move(m_entries[i], Place::Temporary, &reason))
                continue;
            for (Entry &entry : m_entries)
                entry.reason = stoppedReason();
            m_entries[i].reason = reason;
            for (size_t j = i; j-- > 0;)
                move(m_entries[j], Place::Old, &m_entries[j].backReason);
            return false;
        }
        return true;
    }

    bool movePhaseTwo()
    {
        bool allMoved = true;
        for (Entry &entry : m_entries) {
            if (move(entry, Place::New, &entry.reason))
                continue;
            allMoved = false;
            move(entry, Place::Old, &entry.backReason);
        }
        return allMoved;
    }

    // The batch file that now carries name as its new name, if any.
    Entry *holderOf(const QString &name)
    {
        for (Entry &entry : m_entries) {
            if (entry.place == Place::New && entry.newName == name)
                return &entry;
        }
        return nullptr;
    }

    // Tries the way back once more for every file still under its temporary name. Its old
    // name may have been taken only for a moment, or by another file of the batch that got
    // its new name: in a shift (a->b, b->c) the file that could not become c finds b taken
    // by a. Then that file goes back too, and the one blocking it, down the chain, so
    // that no file is left under a temporary name while the way back exists.
    void restoreStragglers()
    {
        for (Entry &straggler : m_entries) {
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

    QDir m_dir;
    const RenamePrimitive &m_rename;
    std::vector<Entry> m_entries;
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
        for (qsizetype i = 0; i < count && invalidAt < 0; ++i) {
            for (const QString &name : {m_oldNames.at(i), m_newNames.at(i)}) {
                if (!isPlainFileName(name)) {
                    invalid = QStringLiteral("\"%1\" is not a plain file name.").arg(name);
                    invalidAt = i;
                    break;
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
    const RenamePrimitive primitive = rename ? rename : RenamePrimitive(renameNoReplace);
    return Transaction(m_folderPath, m_oldNames, m_newNames, primitive).run();
}
