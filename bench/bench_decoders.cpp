// HEIF pictures and raw previews through the picture reader, timed on realistic files.
#include "bench/bench_decoders.h"

#include "bench/bench_pictures.h"
#include "bench/benchsupport.h"

#include "common/picturereader.h"
#include "tests/support/rawfixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <time.h>

using namespace Bench;

namespace {

// Qt::endl flushes after each line, so these lines keep their order with what heif-enc prints to
// the same console through QProcess::execute.
QTextStream out(stdout);

// The processor time of the whole program: libheif may decode on threads of its own.
double processCpuMs()
{
    // Seconds and nanoseconds are joined into milliseconds: 1 s and 500,000,000 ns give 1500.0.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Bytes this process read from files so far (read(2) and pread(2) alike).
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    // Where /proc/self/io cannot be opened, both calls around a read return -1, and their
    // difference shows as 0 KB.
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The kernel's rchar counts bytes handed over by read calls even when they come from the page
    // cache, so a warm file still shows what was asked for. "rchar:" is six characters long, hence
    // mid(6): "rchar: 4096" gives 4096.
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// The three figures are medians taken separately, so they may stem from different runs; the
// picture is the last run's.
struct Timing
{
    double threadMs = 0;
    double processMs = 0;
    qint64 bytes = 0;
    Picture picture;
};

// Warms the file once, then reads it runs times. The byte counter is taken first and last, so the
// work of opening and parsing /proc falls outside both processor spans; the process span lies
// almost wholly within the thread's one plus whatever other threads burn meanwhile.
Timing timeRead(const QString &path, const PictureRequest &request, int runs)
{
    warmFile(path);
    QList<double> thread, process, bytes;
    Timing timing;
    for (int i = 0; i < runs; ++i) {
        const qint64 read = bytesRead();
        const double t = threadCpuMs();
        const double p = processCpuMs();
        timing.picture = readPicture(path, request);
        thread.append(threadCpuMs() - t);
        process.append(processCpuMs() - p);
        bytes.append(double(bytesRead() - read));
    }
    timing.threadMs = median(thread);
    timing.processMs = median(process);
    timing.bytes = qint64(median(bytes));
    return timing;
}

// Pixels come as stored, without turning them by the EXIF orientation. A file that cannot be
// opened or decoded gives a null image, which rawTimes checks for.
QImage readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(false);
    return reader.read();
}

QByteArray jpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// Opening with WriteOnly truncates, so a file left from an earlier run is replaced rather than
// appended to.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void print(const QString &what, const Timing &t, const char *target)
{
    // A null picture is tested first, so a failed read prints FAILED whatever its thumbnail flag
    // says.
    const Picture &p = t.picture;
    out << QStringLiteral("   %1 %2 ms (all threads %3 ms), %4 x %5 out%6, %7 KB read  %8")
               .arg(what, -44).arg(t.threadMs, 6, 'f', 1).arg(t.processMs, 0, 'f', 1)
               .arg(p.image.width()).arg(p.image.height())
               .arg(p.isNull() ? QStringLiteral(" FAILED") : p.fromEmbeddedThumbnail ? QStringLiteral(" from the thumbnail") : QString())
               .arg(double(t.bytes) / 1024, 0, 'f', 0).arg(QLatin1String(target))
        << Qt::endl;
}

// Each 24 MP photo is encoded twice, with and without a stored thumbnail, and both files are timed
// for the same two requests.
void heifTimes(const QString &folder, const QList<BenchPhoto> &photos)
{
    const QString heifEnc = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
    if (heifEnc.isEmpty()) {
        out << "   !! heif-enc (libheif-examples) is missing: no HEIC figures" << Qt::endl;
        return;
    }
    for (const BenchPhoto &photo : photos) {
        if (!photo.name.endsWith(QLatin1String("-24mp.jpg")))
            continue;
        // Quality 50 is what phones' files come to per pixel; -t 320 the thumbnail they store.
        for (bool withThumbnail : {true, false}) {
            // The name is copied because replace() changes it in place: "tiled-iphone-24mp.jpg"
            // becomes "tiled-iphone-24mp-thumbnail.heic", then "tiled-iphone-24mp.heic", so the
            // two variants never overwrite each other.
            const QString name = QString(photo.name).replace(QLatin1String(".jpg"),
                                                             withThumbnail ? QLatin1String("-thumbnail.heic") : QLatin1String(".heic"));
            const QString path = folder + u'/' + name;
            QStringList arguments{QStringLiteral("-q"), QStringLiteral("50"), photo.path, QStringLiteral("-o"), path};
            if (withThumbnail)
                arguments << QStringLiteral("-t") << QStringLiteral("320");
            // execute() returns a negative value when the program cannot start or crashes, so
            // comparing with 0 catches these as well as an error exit.
            if (QProcess::execute(heifEnc, arguments) != 0) {
                out << "   !! heif-enc failed on " << photo.name << Qt::endl;
                continue;
            }
            out << QStringLiteral("   %1 (%2 MB)").arg(name).arg(double(QFileInfo(path).size()) / 1e6, 0, 'f', 1) << Qt::endl;
            print(QStringLiteral("first picture for a 1920 x 1080 screen"), timeRead(path, PictureRequest::cover({1920, 1080}), 3),
                  "(target <= 150 ms)");
            print(QStringLiteral("75 px thumbnail"), timeRead(path, PictureRequest::fitInside(75), 3), "(target <= 40 ms)");
        }
    }
}

// Raw files as three kinds of camera lay them out, each with 24 MB of sensor data behind
// the previews (zeros: never read).
void rawTimes(const QString &folder, const QList<BenchPhoto> &photos)
{
    QImage picture;
    for (const BenchPhoto &photo : photos) {
        if (photo.name == QLatin1String("tiled-iphone-24mp.jpg"))
            picture = readWhole(photo.path).convertToFormat(QImage::Format_RGB32);
    }
    if (picture.isNull()) {
        out << "   !! no 24 MP photo to make raw previews of" << Qt::endl;
        return;
    }
    auto scaled = [&](int width) { return picture.scaledToWidth(width, Qt::SmoothTransformation); };
    const QByteArray fullSize = jpeg(picture, 90);
    const QByteArray screenSize = jpeg(scaled(1616), 90);
    const QByteArray thumbnail = jpeg(scaled(160), 80);
    // Nikon keeps a 640 px preview in its maker note beside the full-size one.
    RawFixtures::TiffRaw nikon{true, false, 1, fullSize, jpeg(scaled(640), 85)};
    nikon.thumbnailInMakerNote = true;
    // A 4:3 frame with black bars around the wider picture. A 3:2 picture scales to 160 x 107,
    // starts at row (120 - 107) / 2 = 6 and leaves 6 black rows above and 7 below.
    QImage letterboxed(160, 120, QImage::Format_RGB32);
    letterboxed.fill(Qt::black);
    {
        QImage inner = scaled(160);
        // Copying whole rows relies on both images being 160 pixels wide at four bytes each, 640
        // bytes a row, which is why picture was converted to RGB32. The scaled height must not
        // exceed 120, so the photo has to be 4:3 or wider.
        for (int y = 0; y < inner.height(); ++y)
            memcpy(letterboxed.scanLine(y + (120 - inner.height()) / 2), inner.constScanLine(y), size_t(inner.bytesPerLine()));
    }
    // Appended behind the finished TIFF bytes, so the offsets inside them stay valid.
    const QByteArray sensor(24 * 1024 * 1024, '\0');
    struct Layout
    {
        // The text up to the first space is also the file name: "sony-like.arw (1616 x 1080 ...)"
        // is written as "sony-like.arw".
        const char *name;
        RawFixtures::TiffRaw raw;
    };
    const Layout layouts[] = {
        {"sony-like.arw (1616 x 1080 preview, 4:3 thumbnail)", {false, false, 6, screenSize, jpeg(letterboxed, 80)}},
        {"nikon-like.nef (full-size preview in a SubIFD, 640 px in the maker note)", nikon},
        {"canon-like.cr2 (full-size preview in IFD 0, 3:2 thumbnail in IFD 1)", {false, false, 1, fullSize, thumbnail}},
        {"full-size-only.nef (full-size preview alone)", {true, false, 1, fullSize, {}}},
    };
    for (const Layout &layout : layouts) {
        const QString name = QString::fromLatin1(layout.name).section(u' ', 0, 0);
        const QString path = folder + u'/' + name;
        if (!writeFile(path, layout.raw.bytes() + sensor))
            continue;
        out << QStringLiteral("   %1 (%2 MB)").arg(QLatin1String(layout.name)).arg(double(QFileInfo(path).size()) / 1e6, 0, 'f', 1)
            << Qt::endl;
        print(QStringLiteral("75 px thumbnail"), timeRead(path, PictureRequest::fitInside(75), 9), "(target <= 5 ms)");
        print(QStringLiteral("first picture for a 1920 x 1080 screen"), timeRead(path, PictureRequest::cover({1920, 1080}), 3), "");
    }
}

} // namespace

// The photos are made first because both parts draw on them. Either part can give up with a
// message of its own without stopping the other; a missing heif-enc costs just the HEIC figures.
void decoderFigures(const QString &base)
{
    const QString folder = base + QStringLiteral("/decoders");
    QDir().mkpath(folder);
    const QList<BenchPhoto> photos = makeBenchPhotos(folder);
    out << QStringLiteral("-- HEIC pictures and raw previews: median processor time of the reading thread (of all\n"
                          "   threads after it), the picture handed out, the bytes read from files, warm cache")
        << Qt::endl;
    heifTimes(folder, photos);
    rawTimes(folder, photos);
}
