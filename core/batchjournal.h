// The record of a batch rename kept beside the program's own data: written and flushed
// before the first rename, so that a batch cut short by a crash or a power cut can be
// finished or rolled back, and a short history of completed batches for undo.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One file of a batch. The temporary name is the one the transaction would use for it
// (old name + ".KestruneTmp", shortened where the file system needs it); waits tells
// whether the file goes through it on the way forward. The inode is the file's at the
// start (0 when unknown): where only the names cannot tell whether a swap was done, the
// file itself can. The size is the file's at the start (-1 when unknown): an empty file
// under a name of a file that was not empty is not that file.
struct JournalEntry
{
    QString oldName;
    QString temporaryName;
    QString newName;
    bool waits = false;
    quint64 inode = 0;
    qint64 size = -1;

    bool operator==(const JournalEntry &other) const
    {
        return oldName == other.oldName && temporaryName == other.temporaryName && newName == other.newName
            && waits == other.waits && inode == other.inode && size == other.size;
    }
};

struct JournalBatch
{
    QString folderPath;
    QList<JournalEntry> entries;
};

// Where the records live: the program's local data folder ("batches" in it), or the
// folder set by setBatchJournalFolder, which tests use to stay away from the user's own.
QString batchJournalFolder();
void setBatchJournalFolder(const QString &path);

// The text form: one line per entry, every name as the hex of its exact bytes
// (encodeFileName), so a name that is not UTF-8 comes back the very same. A record that
// is cut short, or not one of ours, reads as nothing.
QByteArray encodeJournal(const QList<JournalBatch> &batches);
std::optional<QList<JournalBatch>> decodeJournal(const QByteArray &text);

// The record of the batch now running in a folder. Writing flushes the file and the
// folder that holds it to the disk before it returns, so the record exists before the
// first rename does. Reasons are in words.
bool writeRunningBatch(const JournalBatch &batch, QString *reason = nullptr);
std::optional<JournalBatch> readRunningBatch(const QString &folderPath);
bool removeRunningBatch(const QString &folderPath);

// The completed batches of a folder, oldest first, at most completedBatchLimit of them
// (older ones are dropped). Only the renames that happened are recorded: a batch with
// failures records the files that got their new names.
inline constexpr int completedBatchLimit = 20;
bool recordCompletedBatch(const JournalBatch &batch, QString *reason = nullptr);
std::optional<JournalBatch> lastCompletedBatch(const QString &folderPath);
// Whether the folder has a completed batch on record, without reading it.
bool hasCompletedBatch(const QString &folderPath);
// Forgets the last completed batch, once it has been undone.
bool dropLastCompletedBatch(const QString &folderPath);
