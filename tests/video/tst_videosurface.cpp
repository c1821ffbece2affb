// The video surface on a real display with OpenGL (run by video_on_screen.sh under Xvfb
// and under weston): frames drawn into the host, a surface readied ahead of its video,
// and the surface's end in either order with the player's.
#include "player/mediaplayer.h"
#include "tests/support/tempfolder.h"

#include <QApplication>
#include <QOpenGLWidget>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// libmpv, software OpenGL and the sanitizers on a loaded machine.
constexpr int patience = 60000;

int ignoreRequest(int)
{
    return 0;
}

QOpenGLWidget *glSurface(QWidget &host)
{
    return host.findChild<QOpenGLWidget *>("videoSurface");
}

QOpenGLWidget *glSurface(QWidget *host)
{
    return glSurface(*host);
}

// How far the picture is from one colour: the standard deviation of its grey levels.
double spread(const QImage &image)
{
    double sum = 0;
    double squares = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const double grey = qGray(image.pixel(x, y));
            sum += grey;
            squares += grey * grey;
            ++count;
        }
    }
    const double mean = sum / count;
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

} // namespace

class tst_VideoSurface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsFrames_data();
    void drawsFrames();
    void ends_data();
    void ends();
    void readiedHostKeepsItsWindow();

private:
    TempFolder m_media;
};

void tst_VideoSurface::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() != "offscreen", "runs on a display: see video_on_screen.sh");
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    QVERIFY2(!ffmpeg.isEmpty(), "the video tests make their videos with ffmpeg (scripts/deps.sh --test)");
    QCOMPARE(QProcess::execute(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        "testsrc=duration=60:size=320x240:rate=10", "-c:v", "mpeg4",
                                        m_media.filePath("pattern.avi")}),
             0);
    setPlayerOutputsForTesting("null", QString()); // no sound device needed; the program's video
}

void tst_VideoSurface::drawsFrames_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::newRow("made as the video plays") << false;
    QTest::newRow("readied ahead") << true;
}

// The surface draws the video's frames over the host's own children, and says when the
// first is on the screen.
void tst_VideoSurface::drawsFrames()
{
    QFETCH(bool, prepared);
    QWidget host;
    host.resize(480, 360);
    QWidget picture(&host);
    picture.setGeometry(host.rect());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    setVideoHost(&host);
    MediaPlayerSession session;
    QSignalSpy shown(&session, &MediaPlayerSession::videoFrameShown);
    if (prepared) {
        PrepareVideo();
        QVERIFY(glSurface(host));
        // Ready, and out of sight again, without a video.
        QTRY_VERIFY_WITH_TIMEOUT(!glSurface(host)->isVisible(), patience);
        QCOMPARE(GetPlayStatus(), 0);
    }
    QCOMPARE(Play(ignoreRequest, m_media.filePath("pattern.avi"), 0, 0, 0, 0, true), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, patience);
    QOpenGLWidget *surface = glSurface(host);
    QVERIFY(surface && surface->isVisible());
    QCOMPARE(surface->geometry(), host.rect());
    QCOMPARE(host.childAt(240, 180), surface);
    const QImage frame = surface->grabFramebuffer();
    QVERIFY2(spread(frame) > 20, qPrintable(QString::number(spread(frame))));
    setVideoHost(nullptr);
}

// A window readied for OpenGL while hidden is not made anew by its first video surface, so
// it keeps the keyboard focus (X11) and its state (Wayland) when the video comes.
void tst_VideoSurface::readiedHostKeepsItsWindow()
{
    QWidget host;
    host.resize(480, 360);
    readyVideoHost(&host);
    host.show();
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const WId before = host.winId();
    MediaPlayerSession session;
    PrepareVideo();
    QTRY_VERIFY_WITH_TIMEOUT(glSurface(&host) != nullptr, patience);
    QCOMPARE(host.winId(), before);
    setVideoHost(nullptr);
}

void tst_VideoSurface::ends_data()
{
    QTest::addColumn<bool>("hostFirst");
    QTest::newRow("the host goes first (the slideshow's window)") << true;
    QTest::newRow("the player goes first") << false;
}

// Either may go first while a video plays: the surface frees libmpv's renderer with its
// own OpenGL context, and nothing reaches a surface or player that is gone.
void tst_VideoSurface::ends()
{
    QFETCH(bool, hostFirst);
    auto host = std::make_unique<QWidget>();
    host->resize(320, 240);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    setVideoHost(host.get());
    std::optional<MediaPlayerSession> session;
    session.emplace();
    QSignalSpy shown(&*session, &MediaPlayerSession::videoFrameShown);
    QCOMPARE(Play(ignoreRequest, m_media.filePath("pattern.avi"), 0, 0, 0, 0, true), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, patience);
    QPointer<QOpenGLWidget> surface = glSurface(*host);
    QVERIFY(surface);
    if (hostFirst) {
        host.reset();
        QVERIFY(!surface);
        session.reset();
    } else {
        session.reset();
        QVERIFY(!surface);
        host.reset();
    }
    QCOMPARE(GetPlayStatus(), 0);
}

QTEST_MAIN(tst_VideoSurface)
#include "tst_videosurface.moc"
