// The benchmark's hostile section: how long one EXIF read of a crafted file can take,
// whether a folder of them keeps the window answering, and how long a picture whose scans
// would take minutes to decode holds a reader.
#include "bench/bench_hostile.h"

#include "bench/bench_pictures.h"
#include "bench/benchfolder.h"
#include "common/picturereader.h"
#include "common/steppedpicturereader.h"
#include "core/capturedate.h"
#include "tests/support/exifwriter.h"
#include "tests/support/testpictures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream out(stdout);

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small real picture carrying the crafted block, so that a thumbnail is made from it
// after the block was read.
QByteArray hostileJpeg(const QByteArray &tiff, const QByteArray &body)
{
    return QByteArray("\xFF\xD8", 2) + ExifWriter::exifSegment(tiff) + body;
}

// 8000 x 8000, flat: the picture is nothing, its scans cost a few bytes each while a
// decoder still goes over every block for each one.
QImage scanBombPicture()
{
    QImage image(8000, 8000, QImage::Format_RGB32);
    image.fill(qRgb(96, 128, 160));
    return image;
}

template <typename Read>
double worstOf5(Read read)
{
    double worst = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        read();
        worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
    }
    return worst;
}

// A progressive JPEG whose last scan is repeated 5,000 times: each copy a few bytes that
// would make a decoder go over the whole 64 megapixels once more.
void scanBombFigures(const QString &base)
{
    const QString path = base + QStringLiteral("/scan-bomb.jpg");
    const QByteArray bomb = TestPictures::scanBomb(TestPictures::progressiveJpeg(scanBombPicture(), 75), 5000);
    if (!writeFile(path, bomb)) {
        out << "  !! cannot write the scan bomb" << Qt::endl;
        return;
    }
    out << QStringLiteral("-- scan bomb: an 8000 x 8000 progressive JPEG, its last scan repeated 5,000 times (%1 KB), "
                          "worst of 5 runs, warm file cache")
               .arg(bomb.size() / 1024)
        << Qt::endl;
    double worst = 0;
    const auto report = [&](const char *what, double ms, bool refused) {
        worst = std::max(worst, ms);
        out << QStringLiteral("   %1 %2 ms%3").arg(QLatin1String(what), -44).arg(ms, 8, 'f', 2)
                   .arg(refused ? QString() : QStringLiteral("  !! not refused"))
            << Qt::endl;
    };
    for (const auto &[what, request] : {std::pair{"readPicture, a 75 px thumbnail", PictureRequest::fitInside(75)},
                                        std::pair{"readPicture, covering 1920 x 1080", PictureRequest::cover({1920, 1080})},
                                        std::pair{"readPicture, whole", PictureRequest::full()}}) {
        bool refused = true;
        const double ms = worstOf5([&] { refused = readPicture(path, request).failure == Picture::Failure::CannotDecode; });
        report(what, ms, refused);
    }
    // The slideshow's reader, to its verdict, in steps of its own size.
    bool refused = true;
    int steps = 0;
    const double ms = worstOf5([&] {
        SteppedPictureReader reader(path, PictureRequest::cover({1920, 1080}));
        steps = 1;
        while (reader.step(1 << 20))
            ++steps;
        refused = reader.failure() == Picture::Failure::CannotDecode;
    });
    report(qPrintable(QStringLiteral("stepped reader, all %1 steps").arg(steps)), ms, refused);
    out << QStringLiteral("   worst read of the scan bomb: %1 ms (target <= 50 ms)").arg(worst, 0, 'f', 2) << Qt::endl;
}

} // namespace

void hostileFigures(const QString &base)
{
    scanBombFigures(base);
    const QList<ExifWriter::NamedTiff> set = ExifWriter::hostileTiffs();
    const QByteArray body = smallJpegBody();
    QDir().mkpath(base + QStringLiteral("/set"));
    out << QStringLiteral("-- hostile EXIF blocks: one read of the whole block (readExifInfo), 5 runs each, warm file cache")
        << Qt::endl;
    double worst = 0;
    for (const ExifWriter::NamedTiff &crafted : set) {
        const QString path = base + QStringLiteral("/set/%1.jpg").arg(QLatin1String(crafted.name));
        if (!writeFile(path, hostileJpeg(crafted.tiff, body)))
            continue;
        QList<double> times;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            const ExifInfo info = readExifInfo(path);
            times.append(double(timer.nsecsElapsed()) / 1e6);
            Q_UNUSED(info);
        }
        std::sort(times.begin(), times.end());
        worst = std::max(worst, times.last());
        out << QStringLiteral("   %1 %2 bytes  median %3 ms, worst %4 ms")
                   .arg(QLatin1String(crafted.name), -24).arg(crafted.tiff.size(), 6)
                   .arg(times.at(2), 8, 'f', 2).arg(times.last(), 8, 'f', 2)
            << Qt::endl;
    }
    out << QStringLiteral("   worst EXIF read over the hostile set: %1 ms (target <= 50 ms)").arg(worst, 0, 'f', 2)
        << Qt::endl;

    // The thumbnail list reads each file's block on the window's thread.
    const QString folder = base + QStringLiteral("/folder");
    QDir().mkpath(folder);
    for (int i = 0; i < 50; ++i) {
        const ExifWriter::NamedTiff &crafted = set.at(i % set.size());
        writeFile(folder + QStringLiteral("/HOSTILE_%1.JPG").arg(i + 1, 2, 10, QLatin1Char('0')),
                  hostileJpeg(crafted.tiff, body));
    }
    out << QStringLiteral("-- thumbnail list over 50 hostile files (the set by turns), target: no step over 200 ms")
        << Qt::endl;
    thumbnailListFigures(folder);
}
