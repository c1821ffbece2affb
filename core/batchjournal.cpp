// The batch records: a text of hex-coded names, written through a fresh file that is
// flushed and then renamed over the old one, so a record is either whole or absent.
#include "core/batchjournal.h"

#include "core/filepath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

QString &folderOverride()
{
    static QString path;
    return path;
}

const QByteArray magic = QByteArrayLiteral("KestruneBatches 1");

QByteArray hexName(const QString &name)
{
    // "-" for an empty name, so no field of a line is ever empty.
    return name.isEmpty() ? QByteArrayLiteral("-") : encodeFileName(name).toHex();
}

std::optional<QString> nameFromHex(const QByteArray &field)
{
    if (field == "-")
        return QString();
    if (field.isEmpty() || field.size() % 2 != 0)
        return std::nullopt;
    for (const char c : field) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    return decodeFileName(QByteArray::fromHex(field));
}

// One file per folder and kind, named by a hash of the folder's exact bytes: any folder
// name fits, and two folders never share a record.
QString recordPath(const QString &folderPath, const char *kind)
{
    const QByteArray key =
        QCryptographicHash::hash(encodeFileName(QDir::cleanPath(folderPath)), QCryptographicHash::Sha1).toHex();
    return batchJournalFolder() + QLatin1Char('/') + QString::fromLatin1(key) + QLatin1Char('.')
        + QLatin1String(kind);
}

bool failWith(int error, QString *reason)
{
    if (reason)
        *reason = qt_error_string(error);
    return false;
}

// Writes the whole text to path durably: a fresh file, flushed, renamed over the old one,
// and the folder flushed so that the rename itself is on the disk.
bool writeDurably(const QString &path, const QByteArray &text, QString *reason)
{
    const QString folder = batchJournalFolder();
    if (!QDir().mkpath(folder))
        return failWith(EACCES, reason);
#ifdef Q_OS_UNIX
    const QByteArray target = encodeFileName(path);
    const QByteArray fresh = target + ".new";
    const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return failWith(errno, reason);
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(fresh.constData());
            return failWith(error, reason);
        }
        written += n;
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(fresh.constData());
        return failWith(error, reason);
    }
    ::close(fd);
    if (::rename(fresh.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(fresh.constData());
        return failWith(error, reason);
    }
    const int dir = ::open(encodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return failWith(errno, reason);
    const bool synced = ::fsync(dir) == 0;
    const int error = errno;
    ::close(dir);
    return synced || failWith(error, reason);
#else
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
#endif
}

std::optional<QList<JournalBatch>> readRecord(const QString &path, const QString &folderPath)
{
    QFile file;
    if (!openForReading(file, path))
        return std::nullopt;
    std::optional<QList<JournalBatch>> batches = decodeJournal(file.readAll());
    if (!batches)
        return std::nullopt;
    // A hash that two folders share is next to impossible, but a record of another folder
    // must never steer renames in this one.
    const QString cleaned = QDir::cleanPath(folderPath);
    for (const JournalBatch &batch : std::as_const(*batches)) {
        if (QDir::cleanPath(batch.folderPath) != cleaned)
            return std::nullopt;
    }
    return batches;
}

bool removeFile(const QString &path)
{
#ifdef Q_OS_UNIX
    return ::unlink(encodeFileName(path).constData()) == 0 || errno == ENOENT;
#else
    return QFile::remove(path) || !QFile::exists(path);
#endif
}

// Every completed batch has a record of its own, numbered in the order they were made:
// keeping one more, or dropping the last, never rewrites the others, however large the
// batches of a folder grow.
QString completedRecordPath(const QString &folderPath, qint64 number)
{
    return recordPath(folderPath, "done") + QLatin1Char('.') + QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
}

qint64 completedRecordNumber(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLongLong();
}

// The folder's completed records, oldest first.
QList<QString> completedRecordPaths(const QString &folderPath)
{
    const QString prefix = QFileInfo(recordPath(folderPath, "done")).fileName() + QLatin1Char('.');
    QList<QString> paths;
    const QDir records(batchJournalFolder());
    for (const QString &name : records.entryList({prefix + QLatin1Char('*')}, QDir::Files)) {
        const QString number = name.mid(prefix.size());
        bool ok = false;
        if (number.size() == 10 && number.toLongLong(&ok) > 0 && ok)
            paths.append(records.filePath(name));
    }
    std::sort(paths.begin(), paths.end()); // the numbers are zero-padded
    return paths;
}

} // namespace

QString batchJournalFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
#ifdef Q_OS_LINUX
    // The state folder is where a program keeps what it needs to pick up where it left off.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/kestrune/batches");
#else
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/batches");
#endif
}

void setBatchJournalFolder(const QString &path)
{
    folderOverride() = path;
}

QByteArray encodeJournal(const QList<JournalBatch> &batches)
{
    QByteArray text = magic + '\n';
    for (const JournalBatch &batch : batches) {
        text += "batch " + hexName(batch.folderPath) + ' ' + QByteArray::number(batch.entries.size()) + '\n';
        for (const JournalEntry &entry : batch.entries) {
            text += "entry " + QByteArray(entry.waits ? "1 " : "0 ") + hexName(entry.oldName) + ' '
                + hexName(entry.temporaryName) + ' ' + hexName(entry.newName) + ' '
                + QByteArray::number(entry.inode) + ' '
                + (entry.size < 0 ? QByteArrayLiteral("-") : QByteArray::number(entry.size)) + '\n';
        }
    }
    text += "end\n";
    return text;
}

std::optional<QList<JournalBatch>> decodeJournal(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    // Whole records end in "end" and a line break, so the last piece is empty.
    if (lines.size() < 3 || lines.first() != magic || lines.last() != "" || lines.at(lines.size() - 2) != "end")
        return std::nullopt;
    QList<JournalBatch> batches;
    qsizetype expected = 0;
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QList<QByteArray> fields = lines.at(i).split(' ');
        if (fields.size() == 3 && fields.at(0) == "batch") {
            if (expected != 0)
                return std::nullopt;
            const std::optional<QString> folder = nameFromHex(fields.at(1));
            bool ok = false;
            expected = fields.at(2).toLongLong(&ok);
            if (!folder || folder->isEmpty() || !ok || expected < 0)
                return std::nullopt;
            batches.append(JournalBatch{*folder, {}});
        } else if ((fields.size() == 6 || fields.size() == 7) && fields.at(0) == "entry" && expected > 0) {
            // Records written before sizes were kept have six fields.
            JournalEntry entry;
            const std::optional<QString> oldName = nameFromHex(fields.at(2));
            const std::optional<QString> temporaryName = nameFromHex(fields.at(3));
            const std::optional<QString> newName = nameFromHex(fields.at(4));
            bool ok = false;
            entry.inode = fields.at(5).toULongLong(&ok);
            if (ok && fields.size() == 7 && fields.at(6) != "-") {
                entry.size = fields.at(6).toLongLong(&ok);
                ok = ok && entry.size >= 0;
            }
            if (!oldName || !temporaryName || !newName || !ok || oldName->isEmpty() || newName->isEmpty()
                || (fields.at(1) != "0" && fields.at(1) != "1"))
                return std::nullopt;
            entry.waits = fields.at(1) == "1";
            entry.oldName = *oldName;
            entry.temporaryName = *temporaryName;
            entry.newName = *newName;
            batches.last().entries.append(entry);
            --expected;
        } else {
            return std::nullopt;
        }
    }
    if (expected != 0)
        return std::nullopt;
    return batches;
}

bool writeRunningBatch(const JournalBatch &batch, QString *reason)
{
    return writeDurably(recordPath(batch.folderPath, "running"), encodeJournal({batch}), reason);
}

std::optional<JournalBatch> readRunningBatch(const QString &folderPath)
{
    const std::optional<QList<JournalBatch>> batches = readRecord(recordPath(folderPath, "running"), folderPath);
    if (!batches || batches->size() != 1)
        return std::nullopt;
    return batches->first();
}

bool removeRunningBatch(const QString &folderPath)
{
    return removeFile(recordPath(folderPath, "running"));
}

bool recordCompletedBatch(const JournalBatch &batch, QString *reason)
{
    if (batch.entries.isEmpty())
        return true;
    QList<QString> kept = completedRecordPaths(batch.folderPath);
    const qint64 next = kept.isEmpty() ? 1 : completedRecordNumber(kept.last()) + 1;
    if (!writeDurably(completedRecordPath(batch.folderPath, next), encodeJournal({batch}), reason))
        return false;
    kept.append(completedRecordPath(batch.folderPath, next));
    while (kept.size() > completedBatchLimit)
        removeFile(kept.takeFirst());
    return true;
}

std::optional<JournalBatch> lastCompletedBatch(const QString &folderPath)
{
    const QList<QString> kept = completedRecordPaths(folderPath);
    if (kept.isEmpty())
        return std::nullopt;
    const std::optional<QList<JournalBatch>> batches = readRecord(kept.last(), folderPath);
    if (!batches || batches->size() != 1)
        return std::nullopt;
    return batches->first();
}

bool hasCompletedBatch(const QString &folderPath)
{
    return !completedRecordPaths(folderPath).isEmpty();
}

bool dropLastCompletedBatch(const QString &folderPath)
{
    const QList<QString> kept = completedRecordPaths(folderPath);
    return kept.isEmpty() || removeFile(kept.last());
}
