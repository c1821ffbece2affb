// Capture dates of raw files and videos: one read at a time, and a whole folder renamed.
#include "bench/bench_dates.h"

#include "bench/benchengine.h"
#include "bench/benchfolder.h"
#include "bench/benchsupport.h"
#include "bench/benchutil.h"

#include "core/capturedate.h"
#include "core/datepattern.h"
#include "core/fileorder.h"
#include "core/renamebatch.h"
#include "core/renameplan.h"
#include "tests/support/exifwriter.h"
#include "tests/support/mediawriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {

using namespace ExifWriter;

// A raw file as a camera writes it: IFD 0 with the strips and the camera's names, the
// EXIF IFD with the shot's values and a maker note of 40 KiB, then (a hole standing for)
// 25 MB of sensor data.
QByteArray rawHead(const QDateTime &date, qint64 &fileSize)
{
    fileSize = 25 * 1000 * 1000;
    Block b;
    b.ifd0 = {integer(0x00FE, Long, 0), integer(0x0100, Long, 6016), integer(0x0101, Long, 4016),
              integer(0x0103, Short, 1), ascii(0x010F, z("CAMERA MAKER")), ascii(0x0110, z("MODEL X-100 PRO")),
              integer(0x0111, Long, 0x100000), integer(kOrientation, Short, 1), integer(0x0115, Short, 3),
              integer(0x0116, Long, 4016), integer(0x0117, Long, 24000000),
              ascii(0x0131, z("Ver.1.02")), ascii(0x0132, z("2021:06:05 07:08:09"))};
    Entry makerNote{kMakerNote, Undefined, QByteArray(40 * 1024, '\x5A'), {}};
    b.exif = {rationals(0x829A, {1, 250}), rationals(0x829D, {56, 10}), integer(0x8822, Short, 3),
              integer(0x8827, Short, 400), ascii(0x9000, QByteArray("0231", 4)), dateTimeOriginal(date),
              ascii(0x9004, date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1() + '\0'),
              rationals(0x9204, {0, 6}, SRational), rationals(0x920A, {350, 10}), makerNote,
              ascii(0x9290, z("52")), integer(0xA002, Long, 6016), integer(0xA003, Long, 4016)};
    return tiff(b);
}

// A Sony raw file: IFD 0 names its sub-IFD and a 2 MB JPEG preview far in before the
// EXIF IFD, as every Sony camera writes it, in a file of 25 MB.
QByteArray sonyHead(const QDateTime &date, qint64 &fileSize)
{
    fileSize = 25 * 1000 * 1000;
    Block b;
    b.ifd0 = {integer(0x00FE, Long, 1), integer(0x0103, Short, 6), ascii(0x010E, QByteArray(32, ' ') + '\0'),
              ascii(0x010F, z("SONY")), ascii(0x0110, z("ZV-E10")), integer(kOrientation, Short, 1),
              rationals(0x011A, {350, 1}), rationals(0x011B, {350, 1}), integer(0x0128, Short, 2),
              ascii(0x0131, z("ZV-E10 v2.00")), ascii(0x0132, z("2021:07:24 14:23:06")),
              integer(0x014A, Long, 116362), integer(0x0201, Long, 20 * 1000 * 1000), integer(0x0202, Long, 2 * 1000 * 1000),
              integer(0x0213, Short, 2), Entry{0x02BC, Byte, QByteArray(4096, '<'), {}, 4096}};
    Entry makerNote{kMakerNote, Undefined, QByteArray(37 * 1024, '\x5A'), {}, 37 * 1024};
    b.exif = {rationals(0x829A, {1, 250}), rationals(0x829D, {56, 10}), integer(0x8822, Short, 3),
              integer(0x8827, Short, 400), ascii(0x9000, QByteArray("0231", 4)), dateTimeOriginal(date),
              ascii(0x9004, date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1() + '\0'),
              rationals(0x9204, {0, 6}, SRational), rationals(0x920A, {350, 10}), makerNote,
              ascii(0x9290, z("52")), integer(0xA002, Long, 6000), integer(0xA003, Long, 4000)};
    return tiff(b);
}

// A Canon CR3: ftyp, moov with Canon's uuid box (CMT1 to CMT4 of a camera's size, a
// thumbnail), the movie header and four tracks' headers, then the media data, 25 MB.
QByteArray cr3Head(const QDateTime &date, qint64 &fileSize)
{
    using namespace MediaWriter;
    fileSize = 25 * 1000 * 1000;
    Block ifd0;
    ifd0.ifd0 = {integer(0x0100, Long, 6000), integer(0x0101, Long, 4000), ascii(0x010F, z("Canon")),
                 ascii(0x0110, z("Canon EOS M50")), integer(kOrientation, Short, 1), rationals(0x011A, {72, 1}),
                 rationals(0x011B, {72, 1}), integer(0x0128, Short, 2), ascii(0x0132, z("2018:02:21 12:08:56")),
                 ascii(0x013B, QByteArray(64, '\0')), ascii(0x8298, QByteArray(64, '\0'))};
    Block exif;
    exif.ifd0 = {rationals(0x829A, {1, 60}), rationals(0x829D, {40, 10}), integer(0x8822, Short, 2),
                 integer(0x8827, Short, 1600), ascii(0x9000, QByteArray("0231", 4)), dateTimeOriginal(date),
                 ascii(0x9004, date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1() + '\0'),
                 rationals(0x9201, {5, 1}, SRational), rationals(0x9202, {4, 1}), rationals(0x920A, {150, 10}),
                 Entry{0x9286, Undefined, QByteArray(264, '\0'), {}, 264}, integer(0xA002, Long, 6000),
                 integer(0xA003, Long, 4000)};
    QByteArray file = cr3File(tiff(ifd0), tiff(exif));
    // The other CMT boxes, the thumbnail and the tracks, as far as their sizes go.
    const qsizetype moovAt = file.indexOf("moov") - 4;
    QByteArray extra = box("CMT3", QByteArray(5176, '\0')) + box("CMT4", QByteArray(1816, '\0')) + box("THMB", QByteArray(20000, '\0'));
    const qsizetype mvhdAt = file.indexOf("mvhd") - 4;
    file.insert(mvhdAt, extra);
    QByteArray tracks;
    for (int i = 0; i < 4; ++i)
        tracks += box("trak", box("tkhd", QByteArray(84, '\0')) + box("mdia", QByteArray(400, '\0')));
    const qsizetype mdatAt = file.indexOf("mdat") - 4;
    file.insert(mdatAt, tracks);
    // The sizes of moov and of Canon's uuid box grow by what went in.
    auto grow = [&file](qsizetype at, qsizetype by) {
        const quint32 size = quint32(quint8(file[at]) << 24 | quint8(file[at + 1]) << 16 | quint8(file[at + 2]) << 8 | quint8(file[at + 3])) + quint32(by);
        file.replace(at, 4, be32(size));
    };
    grow(moovAt, extra.size() + tracks.size());
    grow(file.indexOf("uuid", moovAt) - 4, extra.size());
    return file;
}

// A compact camera's AVI: the header list with its stream lists (an index of 4 KiB
// each), the open-DML header and the IDIT chunk, the camera's info list, then the movie.
QByteArray aviHead(const QDateTime &date, qint64 &fileSize)
{
    using namespace MediaWriter;
    fileSize = 60 * 1000 * 1000;
    QByteArray hdrl = QByteArray("hdrl") + riffChunk("avih", QByteArray(56, '\0'));
    for (int i = 0; i < 2; ++i)
        hdrl += riffChunk("LIST", QByteArray("strl") + riffChunk("strh", QByteArray(56, '\0')) + riffChunk("strf", QByteArray(40, '\0'))
                                      + riffChunk("indx", QByteArray(4096, '\0')));
    hdrl += riffChunk("LIST", QByteArray("odml") + riffChunk("dmlh", QByteArray(248, '\0')));
    hdrl += riffChunk("IDIT", date.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toLatin1() + '\0');
    const QByteArray body = QByteArray("AVI ") + riffChunk("LIST", hdrl) + riffChunk("LIST", QByteArray("INFO") + riffChunk("ISFT", QByteArray(40, ' ')))
        + riffChunk("JUNK", QByteArray(2048, '\0')) + QByteArray("LIST") + le32(quint32(fileSize - 16000)) + "movi";
    return QByteArray("RIFF") + le32(quint32(fileSize - 8)) + body;
}

// An AVCHD camcorder stream: the MDPM record in the first access unit, then 100 MB.
QByteArray mtsHead(const QDateTime &date, qint64 &fileSize)
{
    using namespace MediaWriter;
    fileSize = 100 * 1000 * 1000 / 192 * 192;
    auto bcd = [](int v) { return char((v / 10) << 4 | v % 10); };
    QByteArray mdpm("\x18\x02", 2);
    mdpm += bcd(date.date().year() / 100) + QByteArray(1, bcd(date.date().year() % 100)) + bcd(date.date().month());
    mdpm += QByteArray(1, '\x19') + bcd(date.date().day()) + bcd(date.time().hour()) + bcd(date.time().minute()) + bcd(date.time().second());
    // A few thousand bytes of picture data before the SEI, as an access unit delimiter,
    // the parameter sets and a first slice would.
    return transportStream(192, mdpm, 2000);
}

struct Timing
{
    double cpuUs = 0;
    double wallUs = 0;
};

// The median over rounds of one read of path's capture date.
Timing readTime(const QString &path, int rounds, bool &found)
{
    QList<double> cpu, wall;
    DateFields date;
    found = captureDate(path, date);
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double start = Bench::threadCpuMs();
        captureDate(path, date);
        cpu << (Bench::threadCpuMs() - start) * 1000;
        wall << msSince(timer) * 1000;
    }
    return {Bench::median(cpu), Bench::median(wall)};
}

bool writeFile(const QString &path, const QByteArray &head, qint64 size = -1)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(head) == head.size()
           && (size < 0 || file.resize(size));
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT MET");
}

// A phone video of the given seconds with sound, 30 frames a second, made by ffmpeg.
bool makeVideo(const QString &ffmpeg, const QString &path, int seconds, const QStringList &layout)
{
    // The picture's size does not change the header; a small one keeps the making quick.
    QStringList arguments{"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=160x120:r=30", "-f", "lavfi",
                          "-i", "sine=f=440:sample_rate=48000", "-t", QString::number(seconds), "-c:v", "libx264",
                          "-preset", "ultrafast", "-c:a", "aac", "-metadata", "creation_time=2021-06-05T05:08:11Z"};
    return QProcess::execute(ffmpeg, arguments + layout + QStringList{path}) == 0;
}

} // namespace

void captureDateFigures(const QString &base)
{
    say(QStringLiteral("-- capture dates: one read (median, warm cache), CPU time of the reading thread and wall time"));
    const QDateTime date(QDate(2021, 6, 5), QTime(7, 8, 9));
    qint64 rawSize = 0;
    const QByteArray rawBytes = rawHead(date, rawSize);
    const QString raw = base + QStringLiteral("/DSC_0001.NEF");
    const QString farRaw = base + QStringLiteral("/far.dng");
    writeFile(raw, rawBytes, rawSize);
    // IFD 0 and EXIF IFD behind 200 KB of data: read where they stand.
    writeFile(farRaw, farExifTiff(300000, 150000, 200000, z("2021:06:05 07:08:09")));
    Bench::warmFile(raw);
    Bench::warmFile(farRaw);
    bool found = false;
    Timing rawTime = readTime(raw, 2000, found);
    say(QStringLiteral("  raw file, EXIF in its first 64 KiB     %1 us CPU, %2 us wall%3  (target <= 50 us: %4)")
            .arg(rawTime.cpuUs, 7, 'f', 1).arg(rawTime.wallUs, 7, 'f', 1).arg(found ? "" : "  NO DATE")
            .arg(verdict(rawTime.cpuUs <= 50)));
    const Timing farTime = readTime(farRaw, 2000, found);
    say(QStringLiteral("  raw file, IFDs far in (read there)     %1 us CPU, %2 us wall%3")
            .arg(farTime.cpuUs, 7, 'f', 1).arg(farTime.wallUs, 7, 'f', 1).arg(found ? "" : "  NO DATE"));

    const struct
    {
        QByteArray (*make)(const QDateTime &, qint64 &);
        const char *name;
        const char *what;
        double target;
    } cameraFiles[] = {{sonyHead, "DSC00001.ARW", "Sony ARW, 25 MB, far preview first", 50},
                       {cr3Head, "IMG_0001.CR3", "Canon CR3, 25 MB", 50},
                       {aviHead, "MVI_0001.AVI", "camera AVI, 60 MB", 100},
                       {mtsHead, "00001.MTS", "AVCHD MTS, 100 MB", 1000}};
    for (const auto &camera : cameraFiles) {
        qint64 size = 0;
        const QByteArray head = camera.make(date, size);
        const QString path = base + u'/' + QLatin1String(camera.name);
        writeFile(path, head, size);
        Bench::warmFile(path);
        const Timing t = readTime(path, 2000, found);
        say(QStringLiteral("  %1 %2 us CPU, %3 us wall%4  (target <= %5 us: %6)")
                .arg(QLatin1StringView(camera.what), -38).arg(t.cpuUs, 7, 'f', 1).arg(t.wallUs, 7, 'f', 1)
                .arg(found ? "" : "  NO DATE").arg(camera.target).arg(verdict(t.cpuUs <= camera.target)));
    }

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        say(QStringLiteral("  (ffmpeg not installed: no video figures)"));
        return;
    }
    const QString clip = base + QStringLiteral("/clip.mp4");
    const QString longClip = base + QStringLiteral("/long.mov");
    const QString lateMoov = base + QStringLiteral("/late.mp4");
    const QString fiveMinutes = base + QStringLiteral("/five.mp4");
    if (!makeVideo(ffmpeg, clip, 10, {"-movflags", "+faststart"}) || !makeVideo(ffmpeg, longClip, 60, {"-movflags", "+faststart"})
        || !makeVideo(ffmpeg, lateMoov, 10, {}) || !makeVideo(ffmpeg, fiveMinutes, 300, {})) {
        say(QStringLiteral("  (ffmpeg could not make the videos)"));
        return;
    }
    for (const auto &[path, what] : {std::pair{clip, "10 s phone video, moov first"},
                                      std::pair{lateMoov, "10 s phone video, moov last"},
                                      std::pair{longClip, "60 s phone video, moov first"},
                                      std::pair{fiveMinutes, "5 min phone video, moov last"}}) {
        Bench::warmFile(path);
        const Timing t = readTime(path, 500, found);
        say(QStringLiteral("  %1 %2 us CPU, %3 us wall%4  (target <= 1000 us: %5)")
                .arg(QLatin1StringView(what), -38).arg(t.cpuUs, 7, 'f', 1).arg(t.wallUs, 7, 'f', 1)
                .arg(found ? "" : "  NO DATE").arg(verdict(t.cpuUs <= 1000)));
    }

    // 5,000 mixed files: JPEGs (two in seven), Nikon, Sony and Canon raw files, camera AVI
    // and AVCHD videos and 10-second phone videos, each with a date of its own.
    constexpr int n = 5000;
    QFile clipFile(clip);
    clipFile.open(QIODevice::ReadOnly);
    const QByteArray clipBytes = clipFile.readAll();
    const QByteArray body = smallJpegBody();
    const auto makeFolder = [&](const QString &folder) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (int i = 0; i < n; ++i) {
            const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            const QDateTime at = date.addSecs(i * 10);
            qint64 size = 0;
            switch (i % 7) {
            case 0:
            case 4:
                writeFile(folder + QStringLiteral("/IMG_") + number + QStringLiteral(".JPG"), jpegWithExifDate(at, body));
                break;
            case 1: {
                const QByteArray head = rawHead(at, rawSize);
                writeFile(folder + QStringLiteral("/DSC_") + number + QStringLiteral(".NEF"), head, rawSize);
                break;
            }
            case 2: {
                const QByteArray head = sonyHead(at, size);
                writeFile(folder + QStringLiteral("/DSC") + number + QStringLiteral(".ARW"), head, size);
                break;
            }
            case 3: {
                const QByteArray head = cr3Head(at, size);
                writeFile(folder + QStringLiteral("/IMG_") + number + QStringLiteral(".CR3"), head, size);
                break;
            }
            case 5: {
                // The camcorders' and compacts' videos, by turns.
                const bool avi = i % 2;
                const QByteArray head = avi ? aviHead(at, size) : mtsHead(at, size);
                writeFile(folder + (avi ? QStringLiteral("/MVI_") : QStringLiteral("/")) + number
                              + (avi ? QStringLiteral(".AVI") : QStringLiteral(".MTS")),
                          head, size);
                break;
            }
            default: {
                // The same clip under a creation time of its own: the mvhd's, written in place.
                QByteArray bytes = clipBytes;
                const qsizetype mvhd = bytes.indexOf("mvhd");
                const quint32 seconds = quint32(at.toSecsSinceEpoch() + 2082844800LL);
                const char stamp[4] = {char(seconds >> 24), char(seconds >> 16), char(seconds >> 8), char(seconds)};
                bytes.replace(mvhd + 8, 4, QByteArray(stamp, 4));
                // The header and the start of the media data; the rest, which no reader
                // of dates reaches, is a hole of the clip's length.
                const qsizetype mdat = bytes.indexOf("mdat", bytes.indexOf("moov"));
                writeFile(folder + QStringLiteral("/VID_") + number + QStringLiteral(".MP4"),
                          bytes.left(mdat + 4 + 16 * 1024), bytes.size());
                break;
            }
            }
        }
        warm(folder);
    };
    const QString folder = base + QStringLiteral("/mixed");
    double bestOurs = 0, bestOursCpu = 0, bestFloor = 0;
    qsizetype renamed = 0;
    for (int round = 0; round < 3; ++round) {
        makeFolder(folder);
        QElapsedTimer timer;
        timer.start();
        const double cpu = Bench::threadCpuMs();
        const FolderLists lists = sortIntoLists(listFolderFiles(folder), kDefaultDatePattern, NumberMatching);
        const RenamePlan plan = planRenameToDate(folder, lists.unrenamed, captureDate, kDefaultDatePattern);
        RenameBatch batch(folder, plan.oldNames, plan.newNames);
        const bool ok = plan.isValid() && !batch.check() && batch.execute().succeeded();
        const double ms = msSince(timer);
        const double cpuMs = Bench::threadCpuMs() - cpu;
        if (!ok)
            say(QStringLiteral("  !! rename by capture date did not succeed: %1").arg(plan.error));
        renamed = plan.oldNames.size();
        bestOurs = bestOurs > 0 ? std::min(bestOurs, ms) : ms;
        bestOursCpu = bestOursCpu > 0 ? std::min(bestOursCpu, cpuMs) : cpuMs;

        makeFolder(folder);
        bestFloor = bestFloor > 0 ? std::min(bestFloor, floorTime(folder, plan.oldNames, plan.newNames))
                                  : floorTime(folder, plan.oldNames, plan.newNames);
    }
    QDir(folder).removeRecursively();
    row(n, "mixed: rename by capture date, end to end", bestOurs,
        QStringLiteral("best of 3; %1 renamed; %2 ms CPU of the calling thread (the reads run on up to %3 threads)")
            .arg(renamed).arg(bestOursCpu, 0, 'f', 1).arg(QThread::idealThreadCount()));
    row(n, "mixed: floor (read 64 KiB + two rename(2))", bestFloor,
        QStringLiteral("best of 3; end to end = %1 x floor (target <= 1.5: %2)")
            .arg(bestOurs / bestFloor, 0, 'f', 2).arg(verdict(bestOurs / bestFloor <= 1.5)));
}
