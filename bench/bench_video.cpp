// The benchmark's video section: Page Down from a picture to a video in a real slideshow,
// timed to the moment the player says the video's first frame is on the screen.
#include "bench/bench_video.h"

#include "bench/benchsupport.h"

#include "player/mediaplayer.h"
#include "slideshow/fullscreenwindow.h"
#include "slideshow/slideshow.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace Bench;

namespace {

// What the child writes here is a pipe that videoFigures() reads once the child has ended. The
// parent's own lines go through say().
QTextStream out(stdout);

// Round 0 is the program's first video and is kept apart, so the child plays eight videos and the
// median is taken over seven.
constexpr int kLaterVideos = 7;

// Runs the event loop until done() holds or a minute has gone; false on the timeout.
template <typename Done>
bool runUntil(Done done)
{
    // done() is tested before the clock, so a condition that already holds returns true without
    // handling any event. Otherwise each pass runs a fresh event loop for about a millisecond,
    // which is also the resolution of the times measured with it.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// sendEvent() delivers at once, so the key's handler has run by the time this returns and its cost
// falls inside the caller's timing. The release goes to the widget that got the press, even if the
// press moved the focus.
void press(Qt::Key key)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : slideshowWindow();
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

bool ffmpeg(const QStringList &arguments)
{
    // QProcess::execute() gives a negative number when the program cannot be started or crashes,
    // so a missing ffmpeg is false here too. With -y, files left by an earlier run are overwritten
    // instead of asked about.
    return QProcess::execute(QStringLiteral("ffmpeg"), QStringList{"-loglevel", "error", "-y"} + arguments) == 0;
}

// A display server of its own for the child: Xvfb on a free display number, or a headless
// weston with its GL renderer on a socket in its own runtime folder. Stopped with it.
class DisplayServer
{
public:
    // Blocks until the server's socket exists or 30 seconds have passed, and reports nothing
    // itself: the caller has to ask running() before using environment().
    DisplayServer(const QString &platform, const QString &runtime) : m_runtime(runtime)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime);
        m_server.setProcessEnvironment(environment);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        if (platform == QLatin1String("x11")) {
            // A display number counts as taken if either its socket or its lock file exists: with
            // /tmp/.X90-lock present, the search moves on to :91.
            int number = 90;
            while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
                   || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                ++number;
            m_display = QStringLiteral(":%1").arg(number);
            m_server.start(QStringLiteral("Xvfb"), {m_display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
            m_socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        } else {
            m_server.start(QStringLiteral("weston"), {"--backend=headless-backend.so", "--use-gl", "--debug",
                                                      "--socket=kestrune-bench", "--width=1920", "--height=1080",
                                                      "--idle-time=0"});
            m_socket = runtime + QStringLiteral("/kestrune-bench");
        }
        // A started process is not yet a server that accepts clients, hence the wait for the
        // socket file. If the start failed, the state is NotRunning and the loop ends at once.
        m_server.waitForStarted(10000);
        QElapsedTimer timer;
        timer.start();
        while (m_server.state() != QProcess::NotRunning && !QFile::exists(m_socket) && timer.elapsed() < 30000)
            QThread::msleep(20);
    }
    ~DisplayServer()
    {
        m_server.terminate();
        m_server.waitForFinished(10000);
    }
    bool running() const { return m_server.state() == QProcess::Running && QFile::exists(m_socket); }

    QProcessEnvironment environment(const QString &platform) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        environment.insert("XDG_RUNTIME_DIR", m_runtime);
        // Both variables are dropped before one is set, so the child cannot connect to the desktop
        // session the benchmark was started from.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        if (platform == QLatin1String("x11")) {
            environment.insert("QT_QPA_PLATFORM", "xcb");
            environment.insert("DISPLAY", m_display);
        } else {
            environment.insert("QT_QPA_PLATFORM", "wayland");
            // The same name as in weston's --socket option. Clients look it up in XDG_RUNTIME_DIR,
            // so that has to be the server's folder as well.
            environment.insert("WAYLAND_DISPLAY", "kestrune-bench");
        }
        return environment;
    }

private:
    QString m_runtime;
    QString m_display;
    QString m_socket;
    QProcess m_server;
};

} // namespace

void videoFigures(const QString &base)
{
    say(QStringLiteral("video: Page Down from a picture to a 1920 x 1080 H.264 video, to its first frame "
                       "on the screen (Mesa software OpenGL; target <= 300 ms)"));
    const QString folder = base + QStringLiteral("/media");
    QDir().mkpath(folder);
    // A camera's kind of video: full HD at 30 frames a second with detail in every frame,
    // and its sound; a picture of the screen's size before it.
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=20", "-f", "lavfi", "-i",
                 "sine=frequency=440:duration=20", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                 "-c:a", "aac", "-shortest", folder + QStringLiteral("/b.mp4")})
        || !ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080", "-frames:v", "1", "-q:v", "3",
                    folder + QStringLiteral("/a.jpg")})) {
        say(QStringLiteral("  needs ffmpeg (scripts/deps.sh --test)"));
        return;
    }
    for (const QString &platform : {QStringLiteral("x11"), QStringLiteral("wayland")}) {
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Declared after runtime and before child: on leaving the round the child goes first, then
        // the server, and last the folder that holds its socket.
        DisplayServer server(platform, runtime.path());
        if (!server.running()) {
            say(QStringLiteral("  %1: the display server does not start (Xvfb, weston)").arg(platform));
            continue;
        }
        QProcess child;
        child.setProcessEnvironment(server.environment(platform));
        // Errors pass straight through to the terminal, while standard output is held back so that
        // each line can be given its platform.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {kVideoArgument, folder, runtime.path()});
        child.waitForFinished(300000);
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines)
            say(QStringLiteral("  %1: %2").arg(platform, line));
        // No output counts as a failure even with exit code 0, which covers a child still running
        // after the five minutes.
        if (child.exitCode() != 0 || lines.isEmpty())
            say(QStringLiteral("  %1: the measurement did not finish").arg(platform));
    }
}

// Returns 2 for missing arguments, 1 when a wait runs out and 0 once the figures are printed.
int videoChild(int &argc, char *argv[])
{
    QApplication app(argc, argv);
    if (app.arguments().size() < 4)
        return 2;
    const QString folder = app.arguments().at(2);
    // Settings, caches and the rest of the user's files stay untouched.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    // Set before the sessions below are made, because setPath() has no effect on QSettings objects
    // that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());

    MediaPlayerSession player;
    SlideshowSession slideshow;
    QWidget mainWindow;
    int framesShown = 0;
    QObject::connect(&player, &MediaPlayerSession::videoFrameShown, [&] { ++framesShown; });
    startSlideshow(folder, QStringLiteral("a.jpg"), 0, &mainWindow);
    // The window may not exist yet, so the pointer is tested first. The same test later tells that
    // Page Up has brought the picture back.
    const auto pictureShown = [] {
        return slideshowWindow() && slideshowWindow()->isVisible() && slideshowWindow()->surface()->hasPicture();
    };
    if (!runUntil(pictureShown))
        return 1;

    QList<double> later;
    double first = 0;
    for (int round = 0; round <= kLaterVideos; ++round) {
        // Read before the key is sent, so a frame reported while press() is still running counts
        // too.
        const int before = framesShown;
        QElapsedTimer timer;
        timer.start();
        press(Qt::Key_PageDown);
        if (!runUntil([&] { return framesShown > before; }))
            return 1;
        const double ms = msSince(timer);
        if (round == 0)
            first = ms;
        else
            later << ms;
        press(Qt::Key_PageUp);
        // Outside the timed part: the next round starts only when the picture is back and the play
        // status is 0, so nothing of the previous video runs into its time.
        if (!runUntil(pictureShown) || !runUntil([] { return GetPlayStatus() == 0; }))
            return 1;
    }
    out << QStringLiteral("first video of the program %1 ms, later videos %2 ms at the median (worst %3 ms) %4")
               .arg(first, 0, 'f', 1)
               .arg(median(later), 0, 'f', 1)
               .arg(*std::max_element(later.begin(), later.end()), 0, 'f', 1)
               .arg(std::max(first, median(later)) <= 300 ? QStringLiteral("(within)") : QStringLiteral("(over)"))
        << Qt::endl;
    stopSlideshow();
    return 0;
}
