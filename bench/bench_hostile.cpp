// The benchmark's hostile section: how long one EXIF read of a crafted file can take, and
// whether a folder of them keeps the window answering.
#include "bench/bench_hostile.h"

#include "bench/bench_pictures.h"
#include "bench/benchfolder.h"
#include "core/capturedate.h"
#include "tests/support/exifwriter.h"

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

} // namespace

void hostileFigures(const QString &base)
{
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
