// The benchmark's picture sections: thumbnail times per photo, the first-and-last view,
// and the thumbnail list's memory and longest step on a large folder.
#include "bench/bench_pictures.h"

#include "bench/benchsupport.h"

#include "common/picturereader.h"
#include "common/thumbnailpool.h"
#include "core/filepath.h"
#include "core/settings.h"
#include "slideshow/firstandlastimageview.h"
#include "slideshow/imageselectionview.h"
#include "tests/support/exifwriter.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <memory>

#include <time.h>
#include <unistd.h>

using namespace Bench;

namespace {

QTextStream out(stdout);

QImage readWhole(const QString &path)
{
    QFile file;
    if (!openForReading(file, path))
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

QByteArray jpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// An embedded thumbnail as cameras write one: 160 pixels on the long side, the picture's
// shape, plain JPEG quality.
QByteArray thumbnailOf(const QImage &picture)
{
    return jpeg(picture.scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation), 75);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A large photo with real detail: a camera sample's own pixels, tiled with mirrored
// copies so that no seam is a flat edge. (A gradient would be no measure: it compresses
// to almost nothing and decodes far faster than any photo.)
QImage tiled(const QImage &source, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const QImage flippedH = source.mirrored(true, false);
    const QImage flippedV = source.mirrored(false, true);
    const QImage flippedHV = source.mirrored(true, true);
    for (int y = 0, row = 0; y < size.height(); y += source.height(), ++row) {
        for (int x = 0, column = 0; x < size.width(); x += source.width(), ++column) {
            const QImage &tile = row % 2 ? (column % 2 ? flippedHV : flippedV) : (column % 2 ? flippedH : source);
            painter.drawImage(x, y, tile);
        }
    }
    return image;
}

QDateTime photoDate(int i)
{
    return QDateTime(QDate(2021, 6, 1), QTime(9, 0, 0)).addSecs(7LL * i);
}

} // namespace

QList<BenchPhoto> makeBenchPhotos(const QString &folder)
{
    QList<BenchPhoto> photos;
    const QDir samples(samplesDir());
    for (const QString &name : samples.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files)) {
        if (QFile::copy(samples.filePath(name), folder + u'/' + name))
            photos.append({name, folder + u'/' + name});
    }
    struct Source { const char *file; const char *tag; quint16 orientation; };
    for (const Source source : {Source{"Apple iPhone 5.jpg", "iphone", 6}, Source{"Leica T (Typ 701).jpg", "leica", 1}}) {
        const QImage pixels = readWhole(samples.filePath(QString::fromLatin1(source.file)));
        if (pixels.isNull()) {
            out << "  !! cannot read sample " << source.file << Qt::endl;
            continue;
        }
        for (const QSize size : {QSize(6000, 4000), QSize(8000, 6000)}) {
            const QImage picture = tiled(pixels, size);
            const QByteArray body = jpeg(picture, 92);
            const QByteArray thumbnail = thumbnailOf(picture);
            for (bool withThumbnail : {true, false}) {
                const QString name = QStringLiteral("tiled-%1-%2mp%3.jpg")
                                         .arg(QLatin1String(source.tag))
                                         .arg(qint64(size.width()) * size.height() / 1000000)
                                         .arg(withThumbnail ? "-thumbnail" : "");
                const QByteArray bytes = ExifWriter::withExif(
                    body, ExifWriter::photoBlock(photoDate(int(photos.size())), source.orientation,
                                                 withThumbnail ? thumbnail : QByteArray()));
                if (writeFile(folder + u'/' + name, bytes))
                    photos.append({name, folder + u'/' + name});
            }
        }
    }
    return photos;
}

namespace {

struct Timing
{
    double ms = 0;     // processor time of this thread
    double wallMs = 0;
    Picture picture;
};

Timing timeRead(const QString &path, const PictureRequest &request, int runs)
{
    warmFile(path);
    QList<double> times;
    QList<double> wallTimes;
    Timing timing;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        timing.picture = readPicture(path, request);
        times.append(threadCpuMs() - cpu);
        wallTimes.append(msSince(timer));
    }
    timing.ms = median(times);
    timing.wallMs = median(wallTimes);
    return timing;
}

bool isLarge(const Picture &picture, qint64 megapixels)
{
    return qint64(picture.size.width()) * picture.size.height() >= megapixels * 1000 * 1000;
}

void photoTimes(const QString &base)
{
    const QString folder = base + QStringLiteral("/photos");
    QDir().mkpath(folder);
    const QList<BenchPhoto> photos = makeBenchPhotos(folder);
    out << QStringLiteral("-- 75 px thumbnails (the thumbnail list's read), median of repeated runs, warm file cache;\n"
                          "   processor time of the reading thread (wall clock in brackets)")
        << Qt::endl;
    QList<double> thumbnailTimes;
    double worst24 = 0;
    double worst48 = 0;
    int usable = 0;
    int megapixelPhotos = 0;
    for (const BenchPhoto &photo : photos) {
        const Timing t = timeRead(photo.path, PictureRequest::fitInside(75), 9);
        const Picture &p = t.picture;
        out << QStringLiteral("   %1 %2 x %3 %4 MB  %5 %6 ms (%7)")
                   .arg(photo.name, -36).arg(p.size.width(), 5).arg(p.size.height(), -5)
                   .arg(double(QFileInfo(photo.path).size()) / 1e6, 5, 'f', 2)
                   .arg(p.isNull() ? QStringLiteral("failed") : p.fromEmbeddedThumbnail ? QStringLiteral("embedded thumbnail")
                                                                                      : QStringLiteral("DCT-scaled decode"), -19)
                   .arg(t.ms, 7, 'f', 2).arg(t.wallMs, 0, 'f', 2)
            << Qt::endl;
        if (p.fromEmbeddedThumbnail)
            thumbnailTimes.append(t.ms);
        if (isLarge(p, 1)) {
            ++megapixelPhotos;
            usable += p.fromEmbeddedThumbnail;
        }
        if (!p.fromEmbeddedThumbnail && isLarge(p, 24) && !isLarge(p, 40))
            worst24 = qMax(worst24, t.ms);
        if (!p.fromEmbeddedThumbnail && isLarge(p, 40))
            worst48 = qMax(worst48, t.ms);
    }
    out << QStringLiteral("   median over %1 photos with a usable embedded thumbnail: %2 ms (target <= 1.5 ms)")
               .arg(thumbnailTimes.size()).arg(median(thumbnailTimes), 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("   worst 24 MP photo without one: %1 ms (target <= 45 ms); worst 48 MP: %2 ms")
               .arg(worst24, 0, 'f', 1).arg(worst48, 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("   photos of 1 MP and more whose thumbnail served: %1 of %2")
               .arg(usable).arg(megapixelPhotos)
        << Qt::endl;

    // The other users of the reader, on the 24 MP photos.
    for (const char *name : {"tiled-iphone-24mp-thumbnail.jpg", "tiled-leica-24mp.jpg"}) {
        const QString path = folder + u'/' + QLatin1String(name);
        const Timing cover = timeRead(path, PictureRequest::cover({1920, 1080}), 5);
        const Timing full = timeRead(path, PictureRequest::full(), 3);
        out << QStringLiteral("   %1: for a 1920 x 1080 screen %2 ms (%3 x %4 decoded), whole %5 ms")
                   .arg(QLatin1String(name)).arg(cover.ms, 0, 'f', 1)
                   .arg(cover.picture.image.width()).arg(cover.picture.image.height())
                   .arg(full.ms, 0, 'f', 1)
            << Qt::endl;
    }
    QDir dir(folder);
    FirstAndLastImageView strip(dir);
    QList<double> times;
    for (int i = 0; i < 5; ++i) {
        const double cpu = threadCpuMs();
        strip.hideImages();
        strip.showFirst(QStringLiteral("tiled-iphone-24mp-thumbnail.jpg"));
        strip.showLast(QStringLiteral("tiled-leica-24mp.jpg"));
        times.append(threadCpuMs() - cpu);
    }
    out << QStringLiteral("   first-and-last view, both 24 MP photos at 200 px: %1 ms").arg(median(times), 0, 'f', 1)
        << Qt::endl;
}

// A camera folder of count photos of 640 x 480 with real detail (crops of the samples at
// random places, some turned), two in three with an embedded thumbnail, each with its own
// date.
void makeThumbnailFolder(const QString &folder, int count)
{
    const QDir samples(samplesDir());
    QList<QImage> sources;
    for (const char *file : {"Apple iPhone 5.jpg", "Leica T (Typ 701).jpg", "HMD_Nokia_8.3_5G.jpg", "Nikon D40.jpg"}) {
        const QImage image = readWhole(samples.filePath(QString::fromLatin1(file)));
        if (!image.isNull())
            sources.append(image);
    }
    if (sources.isEmpty())
        return;
    struct Variant { QByteArray body; QByteArray thumbnail; };
    QList<Variant> variants;
    QRandomGenerator random(20000);
    for (int i = 0; i < 64; ++i) {
        const QImage &source = sources.at(i % sources.size());
        const QRect crop(random.bounded(source.width() - 640), random.bounded(source.height() - 480), 640, 480);
        const QImage picture = source.copy(crop);
        variants.append({jpeg(picture, 85), thumbnailOf(picture)});
    }
    for (int i = 0; i < count; ++i) {
        const Variant &v = variants.at(i % variants.size());
        const quint16 orientation = i % 5 == 0 ? 6 : 1;
        const QByteArray bytes = ExifWriter::withExif(
            v.body, ExifWriter::photoBlock(photoDate(i), orientation, i % 3 == 2 ? QByteArray() : v.thumbnail));
        writeFile(folder + QStringLiteral("/IMG_%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0')), bytes);
    }
}

} // namespace

void pictureFigures(const QString &base, bool quick)
{
    photoTimes(base);

    const int count = quick ? 4000 : 20000;
    const QString folder = base + QStringLiteral("/thumbnails");
    QDir().mkpath(folder);
    QElapsedTimer timer;
    timer.start();
    makeThumbnailFolder(folder, count);
    out << QStringLiteral("-- thumbnail list: %1 photos of 640 x 480 (crops of the samples; two in three with an "
                          "embedded thumbnail, one in five turned), made in %2 s")
               .arg(count).arg(msSince(timer) / 1000, 0, 'f', 1)
        << Qt::endl;
    thumbnailListFigures(folder);
}

void thumbnailListFigures(const QString &folder)
{
    // The thumbnails it makes go to a shared cache of its own, not the user's.
    QTemporaryDir cache;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kThumbnailListArgument), folder});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        out << "  !! the thumbnail list's process failed" << Qt::endl;
}

namespace {

// Runs the event loop until the view has nothing left to make.
void waitIdle(ImageSelectionView &view)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (view.isIdle())
            loop.quit();
    });
    poll.start(20);
    loop.exec();
}

int cachedCount(const ImageSelectionView &view, const QStringList &names)
{
    return int(std::count_if(names.begin(), names.end(),
                             [&](const QString &name) { return !view.cachedThumbnail(name).isNull(); }));
}

} // namespace

int thumbnailListChild(int &argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    if (app.arguments().size() < 3)
        return 2;
    QDir dir(app.arguments().at(2));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    const int n = int(names.size());

    // The workspace page's part of the window: a list of the files, the first-and-last
    // strip and the thumbnail list.
    QWidget window;
    auto *list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->addItems(names);
    auto *strip = new FirstAndLastImageView(dir);
    auto *view = new ImageSelectionView(dir);
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(list);
    layout->addWidget(strip);
    layout->addWidget(view, 1);
    window.resize(1600, 900);
    window.show();
    QCoreApplication::processEvents();
    const double before = residentMb();

    // Select all, as the page does: the strip shows both ends, the list gets every name.
    double selectMs = 0;
    QElapsedTimer total;
    QTimer::singleShot(0, &window, [&] {
        const double cpu = threadCpuMs();
        list->selectAll();
        strip->hideImages();
        strip->showFirst(names.first());
        strip->showLast(names.last());
        view->setFiles(names);
        selectMs = threadCpuMs() - cpu;
        total.start();
        // Once this event has ended, so that the longest step is one of the thumbnails'.
        QTimer::singleShot(0, &window, [&] { app.resetLongest(); });
    });
    waitIdle(*view);
    const double madeMs = msSince(total);
    out << QStringLiteral("   select all: handling the selection %1 ms; then %2 thumbnails made in %3 s "
                          "(the cache's worth: on screen first, then in order)")
               .arg(selectMs, 0, 'f', 1).arg(cachedCount(*view, names)).arg(madeMs / 1000, 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("   longest step while they were made: %1 ms (%2 ms wall; event type %3); "
                          "99 % of the %4 events under %5 ms")
               .arg(app.longestMs(), 0, 'f', 1).arg(app.longestWallMs(), 0, 'f', 1).arg(app.longestWhat())
               .arg(app.eventCount()).arg(app.percentile99Ms(), 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("   memory after select all of %1 photos: %2 MB resident (%3 MB before selecting; "
                          "cache %4 of %5 MiB) (target <= 150 MB)")
               .arg(n).arg(residentMb(), 0, 'f', 1).arg(before, 0, 'f', 1)
               .arg(double(view->cachedBytes()) / 1048576, 0, 'f', 1)
               .arg(double(view->cacheBudget()) / 1048576, 0, 'f', 0)
        << Qt::endl;

    // Paging through the whole selection: every page's thumbnails are made (again).
    app.resetLongest();
    total.restart();
    int pages = 0;
    QScrollBar *bar = view->verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        waitIdle(*view);
        ++pages;
    }
    out << QStringLiteral("   paging through all of them, %1 pages: %2 s; longest step %3 ms (%4 wall; event type %5), "
                          "99 % under %6 ms; memory %7 MB resident, at most %8 MB")
               .arg(pages).arg(msSince(total) / 1000, 0, 'f', 1).arg(app.longestMs(), 0, 'f', 1)
               .arg(app.longestWallMs(), 0, 'f', 1).arg(app.longestWhat()).arg(app.percentile99Ms(), 0, 'f', 2)
               .arg(residentMb(), 0, 'f', 1).arg(residentMb("VmHWM:"), 0, 'f', 1)
        << Qt::endl;
    return 0;
}

namespace {

// vipsthumbnail over the files, one process per core, each given its share: the wall
// time until the last one ends, or a negative time when it cannot be run.
double vipsThumbnailMs(const QStringList &paths, const QString &outputFolder)
{
    const int cores = qMax(1, QThread::idealThreadCount());
    QDir().mkpath(outputFolder);
    QList<QProcess *> processes;
    QElapsedTimer timer;
    timer.start();
    for (int core = 0; core < cores; ++core) {
        QStringList arguments{QStringLiteral("-s"), QStringLiteral("75"), QStringLiteral("-o"),
                              outputFolder + QStringLiteral("/%s.jpg")};
        for (qsizetype i = core; i < paths.size(); i += cores)
            arguments << paths.at(i);
        auto *process = new QProcess;
        process->start(QStringLiteral("vipsthumbnail"), arguments);
        processes << process;
    }
    bool ok = true;
    for (QProcess *process : std::as_const(processes)) {
        ok &= process->waitForFinished(-1) && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
    }
    return ok ? msSince(timer) : -1;
}

} // namespace

void poolFigures(const QString &base, int count)
{
    // A few distinct real-detail photos, each under many names (hard links): every name
    // is its own file to the decoders and to the shared cache, without gigabytes of disk.
    const QString folder = base + QStringLiteral("/pool");
    QDir().mkpath(folder);
    const QDir samples(samplesDir());
    QStringList originals;
    int made = 0;
    for (const char *file : {"Apple iPhone 5.jpg", "Leica T (Typ 701).jpg", "HMD_Nokia_8.3_5G.jpg", "Nikon D40.jpg"}) {
        const QImage pixels = readWhole(samples.filePath(QString::fromLatin1(file)));
        if (pixels.isNull())
            continue;
        for (int variant = 0; variant < 2; ++variant) {
            const QImage picture = tiled(variant ? pixels.mirrored(true, false) : pixels, QSize(6000, 4000));
            const QString path = folder + QStringLiteral("/original-%1.jpg").arg(made++);
            if (writeFile(path, ExifWriter::withExif(jpeg(picture, 92), ExifWriter::photoBlock(photoDate(made), 1, {}))))
                originals << path;
        }
    }
    if (originals.isEmpty()) {
        out << "  !! no samples to tile" << Qt::endl;
        return;
    }
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0'));
        if (::link(QFile::encodeName(originals.at(i % originals.size())).constData(), QFile::encodeName(path).constData()) == 0)
            paths << path;
    }
    for (const QString &original : std::as_const(originals)) {
        warmFile(original);
        QFile::remove(original);
    }
    out << QStringLiteral("-- thumbnail pool: %1 photos of 24 MP (6000 x 4000, real detail tiled from %2 samples, "
                          "no embedded thumbnail), %3 cores")
               .arg(paths.size()).arg(originals.size()).arg(QThread::idealThreadCount())
        << Qt::endl;

    // The machine may be shared: the two are run by turns, twice, each round printed.
    for (int round = 1; round <= 2; ++round) {
        const QString vipsOutput = base + QStringLiteral("/vips-%1").arg(round);
        const double vipsMs = vipsThumbnailMs(paths, vipsOutput);
        QDir(vipsOutput).removeRecursively();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), base + QStringLiteral("/xdg-cache-%1").arg(round));
        child.setProcessEnvironment(environment);
        out << QStringLiteral("   round %1:").arg(round) << Qt::endl;
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kPoolArgument), folder, QString::number(vipsMs, 'f', 1)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            out << "  !! the pool's process failed" << Qt::endl;
    }
}

int poolChild(int &argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    if (app.arguments().size() < 4)
        return 2;
    QDir dir(app.arguments().at(2));
    const double vipsMs = app.arguments().at(3).toDouble();
    const QStringList names = dir.entryList({QStringLiteral("IMG_*")}, QDir::Files, QDir::Name);

    auto view = std::make_unique<ImageSelectionView>(dir);
    view->resize(1200, 800);
    view->show();
    QCoreApplication::processEvents();
    QElapsedTimer total;
    QTimer::singleShot(0, view.get(), [&] {
        view->setFiles(names);
        total.start();
        app.resetLongest();
    });
    waitIdle(*view);
    const double madeMs = msSince(total);
    const int cached = cachedCount(*view, names);
    out << QStringLiteral("   all %1 thumbnails (%2 made) in %3 s; vipsthumbnail, one process per core: %4 s; "
                          "ratio %5 (target <= 1.1)")
               .arg(names.size()).arg(cached).arg(madeMs / 1000, 0, 'f', 2)
               .arg(vipsMs < 0 ? QStringLiteral("not run") : QString::number(vipsMs / 1000, 'f', 2))
               .arg(vipsMs > 0 ? QString::number(madeMs / vipsMs, 'f', 2) : QStringLiteral("-"))
        << Qt::endl;
    out << QStringLiteral("   GUI thread's longest step meanwhile: %1 ms processor time (%2 ms wall; event type %3), "
                          "99 % of %4 events under %5 ms (target <= 30 ms)")
               .arg(app.longestMs(), 0, 'f', 1).arg(app.longestWallMs(), 0, 'f', 1).arg(app.longestWhat())
               .arg(app.eventCount()).arg(app.percentile99Ms(), 0, 'f', 2)
        << Qt::endl;

    // The folder opened again, by a program that has only the shared cache to go by.
    view.reset();
    const SharedThumbnailCache cache;
    QList<double> times;
    int shared = 0;
    for (const QString &name : names) {
        QElapsedTimer one;
        one.start();
        shared += ThumbnailPool::make(dir.absoluteFilePath(name), QSize(75, 75), cache).fromSharedCache;
        times.append(double(one.nsecsElapsed()) / 1e6);
    }
    out << QStringLiteral("   opened again: %1 of %2 from the shared cache, median %3 ms each (target <= 1 ms)")
               .arg(shared).arg(names.size()).arg(median(times), 0, 'f', 3)
        << Qt::endl;
    return 0;
}

namespace {

// Milliseconds from starting program until the X server maps its first top-level window
// (xev watching the root window tells), or a negative time when it cannot be measured.
double msToMappedWindow(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess watcher;
    // Line-buffered: into a pipe, xev would otherwise print its events only when it ends.
    watcher.start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("xev"), QStringLiteral("-root"),
                                             QStringLiteral("-event"), QStringLiteral("substructure")});
    if (!watcher.waitForStarted())
        return -1;
    // xev prints its first event only once it has selected the root's events; a window of
    // the benchmark's own is no help here, so it is given a moment to connect.
    QThread::msleep(300);
    watcher.readAllStandardOutput();
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    double ms = -1;
    QByteArray seen;
    while (ms < 0 && timer.elapsed() < 20000) {
        if (!watcher.waitForReadyRead(50)) {
            if (child.state() == QProcess::NotRunning)
                break;
            continue;
        }
        seen += watcher.readAllStandardOutput();
        qsizetype at = seen.indexOf("MapNotify");
        while (at >= 0) {
            // The event's last line tells whether the window is a top-level one of the
            // program's (no tooltip or menu bypassing the window manager).
            const qsizetype override = seen.indexOf("override ", at);
            const qsizetype end = override < 0 ? -1 : seen.indexOf('\n', override);
            if (end < 0)
                break;
            if (seen.mid(override, end - override).startsWith("override NO")) {
                ms = msSince(timer);
                break;
            }
            at = seen.indexOf("MapNotify", end);
        }
    }
    if (ms < 0 && qEnvironmentVariableIsSet("KESTRUNE_BENCH_DEBUG"))
        out << "   (no map seen: " << child.errorString() << "; xev: " << seen.left(300) << ")" << Qt::endl;
    child.kill();
    child.waitForFinished();
    watcher.kill();
    watcher.waitForFinished();
    return ms;
}

double medianStartMs(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    // A run whose map xev missed (it connects in its own time on a busy machine) is run
    // again, a few times at most.
    QList<double> times;
    for (int run = 0; run < 10 && times.size() < 7; ++run) {
        const double ms = msToMappedWindow(program, arguments, environment);
        if (ms >= 0)
            times.append(ms);
    }
    return times.size() < 7 ? -1 : median(times);
}

QString msText(double ms)
{
    return ms < 0 ? QStringLiteral("not measured") : QString::number(ms, 'f', 1) + QStringLiteral(" ms");
}

} // namespace

void startupFigures(const QString &base)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        out << "-- start-up: needs an X display (DISPLAY) and xev; not measured" << Qt::endl;
        return;
    }
    const QString bin = QCoreApplication::applicationDirPath();
    const QString program = bin + QStringLiteral("/../app/kestrune");
    const QString plain = bin + QStringLiteral("/kestrune_plain_window");

    // A home of its own, whose settings say not to show the start message: the figure is
    // the main window's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        const QString folder = base + QStringLiteral("/home/") + QLatin1String(name);
        QDir().mkpath(folder);
        environment.insert(QLatin1String(name), folder);
    }
    QProcess settings;
    settings.setProcessEnvironment(environment);
    settings.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHideStartMessageArgument)});
    settings.waitForFinished();

    const QString empty = base + QStringLiteral("/empty");
    const QString many = base + QStringLiteral("/many");
    QDir().mkpath(empty);
    QDir().mkpath(many);
    // 20,000 small camera JPEGs, each with its own capture date.
    const QImage picture = readWhole(samplesDir() + QStringLiteral("/Nikon D40.jpg")).scaled(64, 48);
    const QByteArray body = jpeg(picture, 80);
    for (int i = 0; i < 20000; ++i) {
        writeFile(many + QStringLiteral("/IMG_%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0')),
                  ExifWriter::withExif(body, ExifWriter::photoBlock(photoDate(i), 1, {})));
    }
    out << "-- start-up to the mapped main window (X server, median of 7)" << Qt::endl;
    out << QStringLiteral("   plain Qt window: %1").arg(msText(medianStartMs(plain, {}, environment))) << Qt::endl;
    out << QStringLiteral("   empty folder: %1 (target <= 60 ms)").arg(msText(medianStartMs(program, {empty}, environment)))
        << Qt::endl;
    out << QStringLiteral("   20,000 files: %1 (target <= 90 ms)").arg(msText(medianStartMs(program, {many}, environment)))
        << Qt::endl;
}

int hideStartMessageChild()
{
    writeHideStartMessage(true);
    settingsStore().sync();
    return settingsStore().status() == QSettings::NoError ? 0 : 1;
}
