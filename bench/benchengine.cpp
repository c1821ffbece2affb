#include "bench/benchengine.h"

#include "bench/benchfolder.h"
#include "bench/benchutil.h"

#include "core/capturedate.h"
#include "core/datepattern.h"
#include "core/fileorder.h"
#include "core/renamebatch.h"
#include "core/renameplan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// What the JPEGs of a folder are like. Tiny: as makeCameraFolder writes them, a 64 x 48
// picture behind a small EXIF block, about 1.5 KB. Camera-sized: each of those JPEGs
// replaced by the head of a real camera photo (its EXIF block with maker note and
// thumbnail, its tables and the first 16 KiB of its image data, from four
// multi-megapixel samples in turn) carrying the same date, in a file as long as the
// photo. The rest of the file is a hole, which reads as zeros: no reader of dates or
// names reaches it, and so 20,000 of them fit in memory. jhead reads whole files, the
// holes too.
const char *kindName(JpegKind kind)
{
    return kind == JpegKind::CameraSized ? "camera-sized" : "tiny";
}

QByteArray exifDateText(const DateFields &d)
{
    return QStringLiteral("%1:%2:%3 %4:%5:%6")
        .arg(d.year, 4, 10, QLatin1Char('0')).arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0')).arg(d.hour, 2, 10, QLatin1Char('0'))
        .arg(d.minute, 2, 10, QLatin1Char('0')).arg(d.second, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// The head of a real camera photo, the places of its DateTimeOriginal text in it (and of
// any other date field that held the same text), and the photo's length.
struct CameraHead
{
    QByteArray head;
    QList<qsizetype> dateAt;
    qint64 size = 0;
};

// Everything before the image data, then 16 KiB of it; empty when the file is no JPEG.
QByteArray headOf(const QByteArray &jpeg)
{
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size() && quint8(jpeg[pos]) == 0xFF) {
        if (quint8(jpeg[pos + 1]) == 0xDA)
            return jpeg.left(pos + 16 * 1024);
        pos += 2 + (quint8(jpeg[pos + 2]) << 8 | quint8(jpeg[pos + 3]));
    }
    return {};
}

const QList<CameraHead> &cameraHeads()
{
    static const QList<CameraHead> heads = [] {
        QList<CameraHead> list;
        for (const char *name : {"Apple iPhone 5.jpg", "Leica T (Typ 701).jpg", "Nikon D40.jpg",
                                 "HMD_Nokia_8.3_5G.jpg"}) {
            const QString path = QStringLiteral(KESTRUNE_SAMPLES_DIR "/") + QLatin1StringView(name);
            QFile file(path);
            DateFields date;
            if (!file.open(QIODevice::ReadOnly) || !exifDateTimeOriginal(path, date))
                continue;
            const QByteArray whole = file.readAll();
            CameraHead camera{headOf(whole), {}, whole.size()};
            const QByteArray text = exifDateText(date);
            for (qsizetype at = camera.head.indexOf(text); at >= 0; at = camera.head.indexOf(text, at + 1))
                camera.dateAt << at;
            if (!camera.dateAt.isEmpty())
                list << camera;
        }
        return list;
    }();
    return heads;
}

// Gives the JPEG at path a camera head with its own date.
bool makeCameraSized(const QString &path, const CameraHead &camera)
{
    DateFields date;
    if (!exifDateTimeOriginal(path, date))
        return false;
    QByteArray head = camera.head;
    const QByteArray text = exifDateText(date);
    for (const qsizetype at : camera.dateAt)
        head.replace(at, text.size(), text);
    QFile jpeg(path);
    // resize() leaves a hole: the photo's length without its memory.
    return jpeg.open(QIODevice::WriteOnly | QIODevice::Truncate) && jpeg.write(head) == head.size()
           && jpeg.resize(camera.size);
}

} // namespace

QString freshFolder(const QString &path, int n, JpegKind kind)
{
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path))
        return {};
    const QStringList names = makeCameraFolder(path, n);
    if (kind == JpegKind::CameraSized) {
        const QList<CameraHead> &cameras = cameraHeads();
        qsizetype made = 0;
        for (const QString &name : names) {
            if (name.endsWith(QLatin1String(".JPG"))
                && (cameras.isEmpty() || !makeCameraSized(path + u'/' + name, cameras.at(made++ % cameras.size()))))
                return {};
        }
    }
    // On the disk before anything is timed, as a user's photos usually are: otherwise the
    // first fsync of a batch's record pays for writing back all that was just made here
    // (on ext4 a journal commit waits for the dirty data it orders).
    ::sync();
    warm(path);
    return path;
}

void removeFolder(const QString &path)
{
    QDir(path).removeRecursively();
}

namespace {

// The whole rename to date as the program does it when every unrenamed file is selected,
// without the user's wait.
double renameToDateEndToEnd(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    FolderLists lists = sortIntoLists(listFolderFiles(folder), kDefaultDatePattern, NumberMatching);
    // Every row selected: the page hands the groups over in row order.
    const RenamePlan plan = planRenameToDate(folder, lists.unrenamed, exifDateTimeOriginal, kDefaultDatePattern);
    RenameBatch batch(folder, plan.oldNames, plan.newNames);
    // With the batch's record, as the program renames.
    if (!plan.isValid() || batch.check() || !batch.execute({}, true).succeeded())
        say(QStringLiteral("  !! end-to-end rename did not succeed"));
    lists = sortIntoLists(listFolderFiles(folder), kDefaultDatePattern, NumberMatching);
    if (!lists.unrenamed.isEmpty())
        say(QStringLiteral("  !! files left unrenamed: %1").arg(lists.unrenamed.size()));
    return msSince(timer);
}

} // namespace

double jheadTime(const QString &folder)
{
    const QString jhead = QStandardPaths::findExecutable(QStringLiteral("jhead"));
    if (jhead.isEmpty())
        return 0;
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-n%Y.%m.%d-%H.%M.%S")};
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.JPG")}, QDir::Files))
        arguments << name;
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(jhead, arguments);
    process.waitForFinished(-1);
    return msSince(timer);
}

namespace {

struct EngineResult
{
    double endToEnd = 0;
    double floor = 0;
    double jhead = 0; // 0: not measured
};

// The steps one by one, then the three whole runs side by side, each on a fresh folder.
std::optional<EngineResult> engineRun(int n, const QString &base, JpegKind kind, int rounds)
{
    const QString folder = freshFolder(base + QStringLiteral("/engine"), n, kind);
    if (folder.isEmpty())
        return std::nullopt;
    const int files = int(listFolderFiles(folder).size());
    say(QStringLiteral("-- %1 %2 JPEGs, %3 files in all").arg(n).arg(QLatin1StringView(kindName(kind))).arg(files));

    QElapsedTimer timer;
    timer.start();
    QStringList names = listFolderFiles(folder);
    row(n, "listing", msSince(timer));

    timer.restart();
    sortFileNames(names);
    row(n, "sorting", msSince(timer));

    timer.restart();
    QStringList unrenamed;
    DateFields date;
    for (const QString &name : std::as_const(names)) {
        if (!parseDateName(name, kDefaultDatePattern, date))
            unrenamed << name;
    }
    row(n, "classifying", msSince(timer));

    timer.restart();
    const QList<QStringList> groups = groupFiles(unrenamed, NumberMatching);
    row(n, "grouping (number matching)", msSince(timer), QStringLiteral("%1 groups").arg(groups.size()));

    timer.restart();
    const FolderLists lists = sortIntoLists(listFolderFiles(folder), kDefaultDatePattern, NumberMatching);
    row(n, "list + sort + classify + group", msSince(timer));

    timer.restart();
    int dated = 0;
    for (const QString &name : std::as_const(names)) {
        if (name.endsWith(u".JPG") && exifDateTimeOriginal(folder + u'/' + name, date))
            ++dated;
    }
    const double exifMs = msSince(timer);
    row(n, "reading every EXIF date, one by one", exifMs,
        QStringLiteral("%1 us per file (%2 dates)").arg(exifMs * 1000.0 / n, 0, 'f', 1).arg(dated));

    timer.restart();
    const RenamePlan plan = planRenameToDate(folder, lists.unrenamed, exifDateTimeOriginal, kDefaultDatePattern);
    row(n, "planning rename to date (dates read)", msSince(timer),
        QStringLiteral("%1 renames; dates read on up to %2 threads").arg(plan.oldNames.size()).arg(QThread::idealThreadCount()));

    timer.restart();
    RenameBatch batch(folder, plan.oldNames, plan.newNames);
    const bool clash = bool(batch.check());
    row(n, "checking the batch", msSince(timer), clash ? "CLASH" : "no clash");
    timer.restart();
    const bool ok = batch.execute({}, true).succeeded();
    row(n, "executing the batch (with its record)", msSince(timer), ok ? "ok" : "FAILED");
    removeFolder(folder);

    // The three whole runs side by side, each on a fresh folder, rounds times over; the
    // best of each counts, since on a shared machine only a slow run is ever an accident.
    EngineResult result;
    const auto best = [](double &kept, double ms) { kept = kept > 0 ? std::min(kept, ms) : ms; };
    for (int round = 0; round < rounds; ++round) {
        const QString ours = freshFolder(base + QStringLiteral("/ours"), n, kind);
        best(result.endToEnd, renameToDateEndToEnd(ours));
        removeFolder(ours);

        const QString floorFolder = freshFolder(base + QStringLiteral("/floor"), n, kind);
        best(result.floor, floorTime(floorFolder, plan.oldNames, plan.newNames));
        removeFolder(floorFolder);

        const QString jheadFolder = freshFolder(base + QStringLiteral("/jhead"), n, kind);
        if (const double jheadMs = jheadTime(jheadFolder); jheadMs > 0)
            best(result.jhead, jheadMs);
        removeFolder(jheadFolder);
    }
    const QString bestOf = QStringLiteral("best of %1").arg(rounds);
    row(n, "rename to date, end to end", result.endToEnd, bestOf);
    row(n, "floor: read 64 KiB + two rename(2) per file", result.floor,
        QStringLiteral("%1; end to end = %2 x floor").arg(bestOf).arg(result.endToEnd / result.floor, 0, 'f', 2));
    if (result.jhead > 0)
        row(n, "jhead -n%Y.%m.%d-%H.%M.%S", result.jhead,
            QStringLiteral("%1; end to end = %2 x jhead").arg(bestOf).arg(result.endToEnd / result.jhead, 0, 'f', 2));
    else
        say(QStringLiteral("  (jhead not installed: apt-get install jhead to compare)"));
    return result;
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT MET");
}

} // namespace

double floorTime(const QString &folder, const QStringList &oldNames, const QStringList &newNames)
{
    QElapsedTimer timer;
    timer.start();
    const QStringList names = listFolderFiles(folder);
    static char buffer[64 * 1024];
    for (const QString &name : names) {
        const int fd = ::open(QFile::encodeName(folder + u'/' + name).constData(), O_RDONLY);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t got = ::read(fd, buffer, sizeof buffer);
            ::close(fd);
        }
    }
    for (const QString &name : oldNames) {
        const QByteArray from = QFile::encodeName(folder + u'/' + name);
        std::rename(from.constData(), (from + ".tmp").constData());
    }
    for (qsizetype i = 0; i < oldNames.size(); ++i) {
        const QByteArray from = QFile::encodeName(folder + u'/' + oldNames[i]) + ".tmp";
        std::rename(from.constData(), QFile::encodeName(folder + u'/' + newNames[i]).constData());
    }
    return msSince(timer);
}

void engineFigures(const QList<int> &sizes, const QString &baseFolder, int rounds)
{
    QStringList summary;
    for (const JpegKind kind : {JpegKind::CameraSized, JpegKind::Tiny}) {
        QMap<int, EngineResult> results;
        for (const int n : sizes) {
            const std::optional<EngineResult> result = engineRun(n, baseFolder, kind, rounds);
            if (!result) {
                say(QStringLiteral("-- %1 JPEGs: cannot make the folder (for camera-sized ones the samples "
                                   "are read from %2)").arg(QLatin1StringView(kindName(kind)),
                                                           QStringLiteral(KESTRUNE_SAMPLES_DIR)));
                break;
            }
            results.insert(n, *result);
        }
        if (results.size() != sizes.size())
            continue;
        const EngineResult &large = results.value(sizes.last());
        const double toFloor = large.endToEnd / large.floor;
        summary << QStringLiteral("%1 JPEGs, %2 files: end to end %3 ms = %4 x floor (target <= 1.5: %5)")
                       .arg(QLatin1StringView(kindName(kind))).arg(sizes.last()).arg(large.endToEnd, 0, 'f', 1)
                       .arg(toFloor, 0, 'f', 2).arg(verdict(toFloor <= 1.5));
        // Tiny files on tmpfs leave the reads nothing to hide behind: one open, one read and
        // the renames per file are all there is to beat.
        if (kind == JpegKind::Tiny) {
            struct statfs info;
            const bool tmpfs = ::statfs(QFile::encodeName(baseFolder).constData(), &info) == 0 && info.f_type == TMPFS_MAGIC;
            summary << (tmpfs ? QStringLiteral("    on tmpfs: %1 x floor (target <= 0.95: %2)").arg(toFloor, 0, 'f', 2).arg(verdict(toFloor <= 0.95))
                              : QStringLiteral("    (not on tmpfs: --folder /dev/shm gives the tmpfs figure, target <= 0.95 x floor)"));
        }
        if (large.jhead > 0) {
            const double toJhead = large.endToEnd / large.jhead;
            summary << QStringLiteral("    = %1 x jhead (target < 1: %2)").arg(toJhead, 0, 'f', 2).arg(verdict(toJhead < 1));
        }
        const double growth = large.endToEnd / results.value(sizes.first()).endToEnd;
        summary << QStringLiteral("    %1 files / %2 files: %3 x (target <= %4: %5)")
                       .arg(sizes.last()).arg(sizes.first()).arg(growth, 0, 'f', 2)
                       .arg(4.2 * sizes.last() / (4.0 * sizes.first()), 0, 'f', 1)
                       .arg(verdict(growth <= 4.2 * sizes.last() / (4.0 * sizes.first())));
    }
    say(QStringLiteral("-- rename to date against the targets, in %1").arg(QDir::toNativeSeparators(baseFolder)));
    for (const QString &line : std::as_const(summary))
        say(line);
}
