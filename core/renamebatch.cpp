// The batch rename transaction: a check against the folder, temporary names only where the
// batch exchanges names among its own files, and a way back for every file that cannot get
// its new name.
#include "core/renamebatch.h"

#include "core/constants.h"
#include "core/filename.h"
#include "core/filepath.h"
#include "core/folderlisting.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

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
    const QStringList folderFiles = listFolderEntryNames(m_folderPath);
    return findNameClash(m_oldNames, m_newNames, folderFiles, foldsLetterCase(m_folderPath, folderFiles));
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
            Entry entry{oldNames.at(i), newNames.at(i), {}, Place::Old, {}, {}, {}};
            if (entry.newName == entry.oldName) {
                entry.place = Place::New; // it has its name already
            } else {
                // Every moving file has one, named in the batch's record: a file that
                // goes back to make room passes through it too.
                entry.temporaryName = temporaryNameFor(entry.oldName, nameLimit);
                // The exact bytes of the three names, made once: a file may move four times.
                entry.bytes = {encodeFileName(entry.oldName), encodeFileName(entry.temporaryName),
                               encodeFileName(entry.newName)};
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
            const FolderRenamer::Identity identity = m_folder.identityOfBytes(entry.bytes[0]);
            batch.entries.append(JournalEntry{entry.oldName, entry.temporaryName, entry.newName, waits[i],
                                              identity.inode, identity.exists ? identity.size : -1});
        }
        return batch;
    }

    bool syncFolder() const { return m_folder.sync(); }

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
        QString temporaryName; // for every file that moves; empty for one that keeps its name
        Place place = Place::Old;
        QString reason;     // why it did not get its new name; empty while all is well
        QString backReason; // why it could not return from its temporary name
        std::array<QByteArray, 3> bytes; // old, temporary and new name, as the system has them
    };

    static size_t indexOf(Place place) { return place == Place::Old ? 0 : place == Place::Temporary ? 1 : 2; }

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
        const bool moved = m_rename ? m_rename(m_folder, from, to, &why)
                                    : m_folder.renameBytes(entry.bytes[indexOf(entry.place)], entry.bytes[indexOf(place)], &why);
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
    // The record goes only once the renames are on the disk: a power cut after a batch
    // that was reported done must not bring back files at their old names.
    if (!leftover && transaction.syncFolder())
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
