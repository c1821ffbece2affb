// The batch records: a text of hex-coded names, written through a fresh file that is
// flushed and then renamed over the old one, so a record is either whole or absent.
#include "core/batchjournal.h"

#include "core/filepath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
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

#ifdef Q_OS_UNIX
// The record folder, opened for the records in it, or -1 with the reason. Records steer
// renames in the user's photo folders, so the folder must be the user's own and private:
// made 0700, never followed when it is a symbolic link, refused when another user owns it.
int openRecordFolder(bool create, QString *reason)
{
    const QString folder = batchJournalFolder();
    const QByteArray path = encodeFileName(folder);
    if (create) {
        const QString parent = QFileInfo(folder).path();
        if (!QDir().mkpath(parent)) {
            failWith(EACCES, reason);
            return -1;
        }
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            failWith(errno, reason);
            return -1;
        }
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat info;
        if ((error == ELOOP || error == ENOTDIR) && ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
            if (reason)
                *reason = QStringLiteral("the folder of the records is a symbolic link, which is not followed");
        } else {
            failWith(error, reason);
        }
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        if (reason)
            *reason = QStringLiteral("the folder of the records belongs to another user");
        return -1;
    }
    // Made open by an earlier version, or by hand.
    if ((info.st_mode & 077) != 0)
        ::fchmod(fd, 0700);
    return fd;
}

// Removes what a write of this folder's records left when it was cut short: the fresh
// files that never replaced the record. Links are removed, never followed.
void removeStrays(int folder, const QString &recordName)
{
    const QByteArray prefix = encodeFileName(recordName.left(recordName.indexOf(QLatin1Char('.')) + 1));
    const int fd = ::dup(folder);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    QList<QByteArray> strays;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix) && (name.endsWith(".new") || name.contains(".new.")))
            strays << name;
    }
    ::closedir(dir);
    for (const QByteArray &name : std::as_const(strays))
        ::unlinkat(folder, name.constData(), 0);
}

// Writes the whole text to path durably: a fresh file under a name of its own, flushed,
// renamed over the old one, and the folder flushed so that the rename itself is on the disk.
bool writeDurably(const QString &path, const QByteArray &text, QString *reason)
{
    const int folder = openRecordFolder(true, reason);
    if (folder < 0)
        return false;
    const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
    const QString name = QFileInfo(path).fileName();
    removeStrays(folder, name);
    const QByteArray target = encodeFileName(name);
    QByteArray fresh;
    int fd = -1;
    // O_EXCL with O_NOFOLLOW: a file or link planted under the name is never written through.
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        fresh = target + ".new." + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        fd = ::openat(folder, fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failWith(errno, reason);
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlinkat(folder, fresh.constData(), 0);
        return failWith(error, reason);
    };
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        written += n;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    ::close(fd);
    if (::renameat(folder, fresh.constData(), folder, target.constData()) != 0) {
        const int error = errno;
        ::unlinkat(folder, fresh.constData(), 0);
        return failWith(error, reason);
    }
    const bool synced = ::fsync(folder) == 0;
    return synced || failWith(errno, reason);
}

std::optional<QByteArray> readRecordText(const QString &path, bool cleanStrays)
{
    const int folder = openRecordFolder(false, nullptr);
    if (folder < 0)
        return std::nullopt;
    const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
    const QString name = QFileInfo(path).fileName();
    if (cleanStrays)
        removeStrays(folder, name);
    const int fd = ::openat(folder, encodeFileName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return file.readAll();
}

bool removeFile(const QString &path)
{
    const int folder = openRecordFolder(false, nullptr);
    if (folder < 0)
        return errno == ENOENT;
    const bool removed = ::unlinkat(folder, encodeFileName(QFileInfo(path).fileName()).constData(), 0) == 0
                         || errno == ENOENT;
    ::close(folder);
    return removed;
}
#else
bool writeDurably(const QString &path, const QByteArray &text, QString *reason)
{
    if (!QDir().mkpath(batchJournalFolder()))
        return failWith(EACCES, reason);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}

std::optional<QByteArray> readRecordText(const QString &path, bool)
{
    QFile file;
    if (!openForReading(file, path))
        return std::nullopt;
    return file.readAll();
}

bool removeFile(const QString &path)
{
    return QFile::remove(path) || !QFile::exists(path);
}
#endif

std::optional<QList<JournalBatch>> readRecord(const QString &path, const QString &folderPath, bool cleanStrays = false)
{
    const std::optional<QByteArray> text = readRecordText(path, cleanStrays);
    if (!text)
        return std::nullopt;
    std::optional<QList<JournalBatch>> batches = decodeJournal(*text);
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
#ifdef Q_OS_UNIX
    // Only the records of a folder that may be read at all.
    const int folder = openRecordFolder(false, nullptr);
    if (folder < 0)
        return paths;
    ::close(folder);
#endif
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
    const std::optional<QList<JournalBatch>> batches =
        readRecord(recordPath(folderPath, "running"), folderPath, true);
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
