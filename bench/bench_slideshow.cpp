// The benchmark's slideshow section: first pictures, steps, the longest step and the
// pixels held, for the slideshow's picture preparation on real-detail photos.
#include "bench/bench_slideshow.h"

#include "bench/bench_pictures.h"
#include "bench/benchsupport.h"

#include "common/steppacer.h"
#include "core/slideshowgeometry.h"
#include "slideshow/fullscreenwindow.h"
#include "slideshow/imageelement.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <memory>

using namespace Bench;

namespace {

QTextStream out(stdout);

// The screen in logical pixels; the child runs once as it is and once at 200 %, where
// the pictures are prepared for 3840 x 2160 device pixels.
const QSize kScreen(1920, 1080);

// The screen in device pixels, and whether this run is the high-density one.
QSize deviceScreen(const FullScreenWindow &window)
{
    return deviceScreenSize(kScreen, window.devicePixelRatioF());
}

bool isHighDensity(const FullScreenWindow &window)
{
    return window.devicePixelRatioF() > 1;
}

// Runs the event loop until done() holds, looking every millisecond.
template <typename Done>
void runUntil(Done done)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}

struct FirstPicture
{
    double wallMs = 0;
    double cpuMs = 0; // of the GUI thread, where every step runs
};

// An element that becomes current before any step of it has run, while the slideshow's
// new next element starts preparing too: how long until the window shows a picture.
FirstPicture firstPicture(FullScreenWindow &window, const QString &path, const QString &neighbour)
{
    warmFile(path);
    ImageElement next(neighbour, kScreen, &window);
    ImageElement element(path, kScreen, &window);
    bool shown = false;
    const QMetaObject::Connection connection =
        QObject::connect(&window, &FullScreenWindow::pictureChanged, [&] { shown = true; });
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadCpuMs();
    element.activate();
    runUntil([&] { return shown; });
    FirstPicture result{msSince(timer), threadCpuMs() - cpu};
    QObject::disconnect(connection);
    return result;
}

void firstPictures(FullScreenWindow &window, const QString &folder)
{
    const QSize device = deviceScreen(window);
    out << QStringLiteral("-- slideshow on a %1 x %2 screen (device pixels; %3 x %4 logical at %5 %): a picture that "
                          "becomes current before it was prepared (median of 5; processor time of the GUI thread, "
                          "wall clock in brackets)")
               .arg(device.width()).arg(device.height()).arg(kScreen.width()).arg(kScreen.height())
               .arg(qRound(window.devicePixelRatioF() * 100))
        << Qt::endl;
    const QString target = isHighDensity(window) ? QStringLiteral("  (target <= 150 ms)")
                                                 : QStringLiteral("  (target <= 100 ms)");
    const QString neighbour = folder + QStringLiteral("/tiled-leica-24mp.jpg");
    for (const char *name : {"tiled-iphone-24mp.jpg", "tiled-iphone-24mp-thumbnail.jpg", "tiled-leica-24mp.jpg",
                             "tiled-iphone-48mp.jpg", "tiled-iphone-48mp-thumbnail.jpg"}) {
        QList<double> cpu;
        QList<double> wall;
        for (int run = 0; run < 5; ++run) {
            const FirstPicture t = firstPicture(window, folder + u'/' + QLatin1String(name), neighbour);
            cpu << t.cpuMs;
            wall << t.wallMs;
        }
        out << QStringLiteral("   %1 first picture after %2 ms (%3 ms)%4")
                   .arg(QLatin1String(name), -33).arg(median(cpu), 6, 'f', 1).arg(median(wall), 0, 'f', 1)
                   .arg(qstrncmp(name, "tiled-iphone-24mp", 17) == 0 || qstrncmp(name, "tiled-leica-24", 14) == 0
                            ? target : QString())
            << Qt::endl;
    }
}

// Counts the steps an element's pacer runs: each reaches it as two queued calls, the step
// and the decision on the next.
class StepCounter : public QObject
{
public:
    explicit StepCounter(QObject *pacer) { pacer->installEventFilter(this); }
    int steps() const { return (m_calls + 1) / 2; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        m_calls += event->type() == QEvent::MetaCall;
        return false;
    }

private:
    int m_calls = 0;
};

void preparedPicture(FullScreenWindow &window, const QString &folder)
{
    ImageElement element(folder + QStringLiteral("/tiled-iphone-24mp.jpg"), kScreen, &window);
    runUntil([&] { return !element.isBusy(); });
    bool shown = false;
    const QMetaObject::Connection connection =
        QObject::connect(&window, &FullScreenWindow::pictureChanged, [&] { shown = true; });
    const StepCounter counter(element.findChild<StepPacer *>());
    const double cpu = threadCpuMs();
    element.activate();
    const double activateMs = threadCpuMs() - cpu;
    const bool byActivation = shown;
    runUntil([&] { return shown; });
    QObject::disconnect(connection);
    out << QStringLiteral("   tiled-iphone-24mp.jpg prepared beforehand: %1 after %2 ms, %3 steps of its own "
                          "(target: at once, one step)")
               .arg(byActivation ? QStringLiteral("shown by its activation") : QStringLiteral("shown"))
               .arg(activateMs, 0, 'f', 1).arg(counter.steps())
        << Qt::endl;
}

// The longest event while pictures are prepared, the current one and its neighbours
// stepping in turn, then while the current one is zoomed beyond the pixels it was
// prepared from.
void longestSteps(TimingApplication &app, FullScreenWindow &window, const QString &folder)
{
    for (const char *size : {"24", "48"}) {
        const QString current = folder + QStringLiteral("/tiled-iphone-%1mp.jpg").arg(QLatin1String(size));
        const QString previous = folder + QStringLiteral("/tiled-leica-%1mp.jpg").arg(QLatin1String(size));
        const QString next = folder + QStringLiteral("/tiled-iphone-%1mp-thumbnail.jpg").arg(QLatin1String(size));
        for (const QString &path : {current, previous, next})
            warmFile(path);
        app.resetLongest();
        QElapsedTimer timer;
        timer.start();
        {
            ImageElement before(previous, kScreen, &window);
            ImageElement element(current, kScreen, &window);
            ImageElement after(next, kScreen, &window);
            element.activate();
            runUntil([&] { return !element.isBusy() && !before.isBusy() && !after.isBusy(); });
            const double preparedMs = msSince(timer);
            out << QStringLiteral("   %1 MP: three pictures prepared in %2 ms; longest step %3 ms (%4 ms wall; event %5); "
                                  "99 % of %6 events under %7 ms (target: no step over 100 ms)")
                       .arg(QLatin1String(size)).arg(preparedMs, 0, 'f', 0).arg(app.longestMs(), 0, 'f', 1)
                       .arg(app.longestWallMs(), 0, 'f', 1).arg(app.longestWhat()).arg(app.eventCount())
                       .arg(app.percentile99Ms(), 0, 'f', 2)
                << Qt::endl;

            // Zoomed in until the view needs the whole picture, and once more.
            app.resetLongest();
            timer.restart();
            QSize shownSize;
            for (int i = 0; i < 4; ++i) {
                element.zoomIn();
                runUntil([&] { return !element.isBusy(); });
                shownSize = window.surface()->pictureSize();
            }
            out << QStringLiteral("   %1 MP: four zooms in, to %2 x %3, in %4 ms; longest step %5 ms (%6 ms wall; "
                                  "event %7)")
                       .arg(QLatin1String(size)).arg(shownSize.width()).arg(shownSize.height())
                       .arg(msSince(timer), 0, 'f', 0).arg(app.longestMs(), 0, 'f', 1)
                       .arg(app.longestWallMs(), 0, 'f', 1).arg(app.longestWhat())
                << Qt::endl;
        }
    }
}

// The pixels three prepared elements hold, and the most they held while being prepared.
void heldPixels(FullScreenWindow &window, const QString &folder)
{
    for (const char *size : {"24", "48"}) {
        std::unique_ptr<ImageElement> elements[3];
        const char *names[3] = {"tiled-leica-%1mp.jpg", "tiled-iphone-%1mp.jpg", "tiled-iphone-%1mp-thumbnail.jpg"};
        for (int i = 0; i < 3; ++i)
            elements[i] = std::make_unique<ImageElement>(
                folder + u'/' + QString::fromLatin1(names[i]).arg(QLatin1String(size)), kScreen, &window);
        elements[1]->activate();
        const auto held = [&] {
            qint64 bytes = 0;
            for (const auto &element : elements)
                bytes += element->pixelBytes();
            return bytes;
        };
        qint64 most = 0;
        runUntil([&] {
            most = qMax(most, held());
            return std::none_of(std::begin(elements), std::end(elements), [](const auto &e) { return e->isBusy(); });
        });
        out << QStringLiteral("   %1 MP: three prepared pictures hold %2 MB of pixels%3; at most %4 MB "
                              "while they were prepared")
                   .arg(QLatin1String(size)).arg(double(held()) / 1e6, 0, 'f', 1)
                   .arg(isHighDensity(window) ? QStringLiteral(" (four times the pixels of 1920 x 1080)")
                                              : QStringLiteral(" (target <= 60 MB)"))
                   .arg(double(most) / 1e6, 0, 'f', 1)
            << Qt::endl;
    }
}

} // namespace

void slideshowFigures(const QString &base)
{
    const QString folder = base + QStringLiteral("/slideshow");
    QDir().mkpath(folder);
    makeBenchPhotos(folder);
    // A process per screen: the device pixel ratio is fixed when the application starts.
    for (const char *scale : {"1", "2"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(scale));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kSlideshowArgument), folder});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            out << "  !! the slideshow's process failed" << Qt::endl;
    }
}

int slideshowChild(int &argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    if (app.arguments().size() < 3)
        return 2;
    const QString folder = app.arguments().at(2);
    FullScreenWindow window;
    window.setScreenSize(kScreen);
    firstPictures(window, folder);
    preparedPicture(window, folder);
    longestSteps(app, window, folder);
    heldPixels(window, folder);
    return 0;
}
