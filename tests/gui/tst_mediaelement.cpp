// Sound and video elements in a running slideshow, over the media player on its null
// outputs: a video drawn inside the slideshow's window, Page Down at the last file against
// the end of that video, leaving a video, and the sound a slideshow leaves behind.
#include "slideshow/mediaelement.h"

#include "player/mediaplayer.h"
#include "slideshow/fullscreenwindow.h"
#include "slideshow/slideshow.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testpictures.h"
#include "tests/support/testsettings.h"
#include "tests/support/testsounds.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// libmpv starts its threads and opens files slowly on a loaded machine under sanitizers.
constexpr int patience = 20000;

QString currentName()
{
    const MediaElement *element = currentMediaElement();
    return element ? element->fileInfo().mid(element->fileInfo().lastIndexOf(u'/') + 1) : QString();
}

QWidget *videoSurface()
{
    return slideshowWindow() ? slideshowWindow()->findChild<QWidget *>("videoSurface") : nullptr;
}

bool surfaceShown()
{
    return videoSurface() && videoSurface()->isVisible();
}

} // namespace

class tst_MediaElement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void videoInsideTheWindow();
    void lastFileVideo();
    void leavingAVideo_data();
    void leavingAVideo();
    void newSlideshowWithoutSound();

private:
    TempFolder m_media;
    QWidget m_mainWindow;
    std::unique_ptr<SlideshowSession> m_slideshow;
    std::optional<MediaPlayerSession> m_player;
    std::optional<QSignalSpy> m_started;
};

void tst_MediaElement::initTestCase()
{
    isolateSettings();
    setPlayerOutputsForTesting("null", "null");
    for (const auto &[name, seconds] : {std::pair{"short.avi", 1}, std::pair{"long.avi", 30}})
        QVERIFY2(TestSounds::makePatternVideo(m_media.filePath(name), seconds),
                 "the video tests make their videos with ffmpeg (scripts/deps.sh --test)");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(m_media.add("a.jpg", {}, TestPictures::encoded(picture, "JPEG", 90)));
    QVERIFY(m_media.add("a.wav", {}, TestSounds::wav(30)));
    m_slideshow = std::make_unique<SlideshowSession>();
}

void tst_MediaElement::cleanupTestCase()
{
    m_slideshow.reset();
}

void tst_MediaElement::init()
{
    clearSettings();
    m_player.emplace();
    m_started.emplace(&*m_player, &MediaPlayerSession::playbackStarted);
}

void tst_MediaElement::cleanup()
{
    stopSlideshow();
    QVERIFY(!isSlideshowRunning());
    m_started.reset();
    m_player.reset();
}

// The slideshow's window stays up and the video's surface covers it, taking the keys.
void tst_MediaElement::videoInsideTheWindow()
{
    startSlideshow(m_media.path(), "long.avi", 0, &m_mainWindow);
    QVERIFY(m_started->wait(patience));
    QVERIFY(slideshowWindow()->isVisible());
    QVERIFY(surfaceShown());
    QCOMPARE(videoSurface()->geometry(), slideshowWindow()->rect());
    QCOMPARE(QApplication::focusWidget(), videoSurface());
    QTest::keyClick(videoSurface(), Qt::Key_Escape);
    QTRY_VERIFY(!isSlideshowRunning());
    QCOMPARE(GetPlayStatus(), 0); // the video stopped with its slideshow
    QVERIFY(!surfaceShown());
}

// Page Down at the last file leaves the video playing, as it leaves a picture; the end of
// the video leaves the window up and empty, and Page Down there plays it again.
void tst_MediaElement::lastFileVideo()
{
    TempFolder folder;
    QVERIFY(folder.copyIn(m_media.filePath("a.jpg")));
    QVERIFY(folder.copyIn(m_media.filePath("long.avi"), "b.avi"));
    startSlideshow(folder.path(), "b.avi", 0, &m_mainWindow);
    QVERIFY(m_started->wait(patience));
    QTest::keyClick(videoSurface(), Qt::Key_PageDown);
    QTest::keyClick(videoSurface(), Qt::Key_PageDown);
    QCOMPARE(currentName(), QString("b.avi"));
    QCOMPARE(GetPlayStatus(), 1);
    QVERIFY(surfaceShown());
    QVERIFY(slideshowWindow()->isVisible());
    // Not played again from its start: it goes on.
    QVERIFY(!m_started->wait(1000));

    TempFolder ending;
    QVERIFY(ending.copyIn(m_media.filePath("a.jpg")));
    QVERIFY(ending.copyIn(m_media.filePath("short.avi"), "b.avi"));
    stopSlideshow();
    m_started->clear();
    startSlideshow(ending.path(), "b.avi", 0, &m_mainWindow);
    QVERIFY(m_started->wait(patience));
    QTRY_COMPARE_WITH_TIMEOUT(GetPlayStatus(), 0, patience);
    QTRY_VERIFY(!surfaceShown());
    QVERIFY(isSlideshowRunning());
    QCOMPARE(currentName(), QString("b.avi"));
    QVERIFY(slideshowWindow()->isVisible());
    QVERIFY(!slideshowWindow()->surface()->hasPicture());
    QTest::keyClick(slideshowWindow(), Qt::Key_PageDown);
    QVERIFY(m_started->wait(patience));
    QVERIFY(surfaceShown());
}

void tst_MediaElement::leavingAVideo_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("current");
    QTest::newRow("Page Up to a picture") << int(Qt::Key_PageUp) << "a.jpg";
    QTest::newRow("Page Down to a video") << int(Qt::Key_PageDown) << "short.avi";
}

// The video left stops and its surface goes, so the file after it shows alone.
void tst_MediaElement::leavingAVideo()
{
    QFETCH(int, key);
    QFETCH(QString, current);
    TempFolder folder;
    QVERIFY(folder.copyIn(m_media.filePath("a.jpg")));
    QVERIFY(folder.copyIn(m_media.filePath("long.avi"), "b.avi"));
    QVERIFY(folder.copyIn(m_media.filePath("short.avi")));
    QSignalSpy failed(&*m_player, &MediaPlayerSession::playbackFailed);
    startSlideshow(folder.path(), "b.avi", 0, &m_mainWindow);
    QVERIFY(m_started->wait(patience));
    QTest::keyClick(videoSurface(), Qt::Key(key));
    QTRY_COMPARE(currentName(), current);
    if (current.endsWith(".avi")) {
        QTRY_COMPARE_WITH_TIMEOUT(m_started->count(), 2, patience);
        QVERIFY(surfaceShown());
    } else {
        QCOMPARE(GetPlayStatus(), 0);
        QVERIFY(!surfaceShown());
        QTRY_VERIFY(slideshowWindow()->surface()->hasPicture());
    }
    QCOMPARE(failed.count(), 0);
}

// Escape pauses a sound; the next slideshow starts with none, so it offers none to play.
void tst_MediaElement::newSlideshowWithoutSound()
{
    TempFolder folder;
    QVERIFY(folder.copyIn(m_media.filePath("a.wav")));
    QVERIFY(folder.copyIn(m_media.filePath("a.jpg")));
    startSlideshow(folder.path(), "a.wav", 0, &m_mainWindow);
    QVERIFY(m_started->wait(patience));
    QCOMPARE(GetPlayStatus(), 1);
    QTest::keyClick(slideshowWindow(), Qt::Key_Escape);
    QVERIFY(!isSlideshowRunning());
    QCOMPARE(GetPlayStatus(), 2);

    startSlideshow(folder.path(), "a.jpg", 0, &m_mainWindow);
    QVERIFY(isSlideshowRunning());
    QCOMPARE(GetPlayStatus(), 0);
}

QTEST_MAIN(tst_MediaElement)
#include "tst_mediaelement.moc"
