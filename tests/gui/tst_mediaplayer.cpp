// The media player over libmpv, on its null outputs: audio status and pause, videos that
// end or are left by key, the video surface in its host, files that cannot play, callbacks
// never inside Play, shutdown, and a program without libmpv or without OpenGL.
#include "core/filepath.h"
#include "player/mediaplayer.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsounds.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

// Handed to Play() for each file, and compared with the video window's geometry in videoEnds().
const QRect videoRect(10, 20, 320, 240);
// libmpv starts its threads and opens files slowly on a loaded machine under sanitizers.
constexpr int patience = 20000;

// One digit per callback; a text, since Qt's list compare trips UBSan on empty lists.
QString s_requests;
// True while play() is inside Play(). The callback uses it to notice that it was called from
// there, which the player must not do.
bool s_insidePlay = false;
int s_callsInsidePlay = 0;
QString s_playAgain; // a video the callback plays at once, as the slideshow's last file does

// Declared ahead because the callback and play() call each other.
int play(const QString &path, bool isVideo);

// The callback given to Play(). As the tests expect it, 0 comes after a video that ended, failed
// or was left with Page Down, 1 after Page Up, and 2 after Escape or a close.
int recordRequest(int request)
{
    if (s_insidePlay)
        ++s_callsInsidePlay;
    // The digits line up in order of arrival, so a request sent twice shows as "00" and fails a
    // comparison with "0".
    s_requests += QString::number(request);
    // exchange() empties the variable before the video starts, so the callback of that second
    // video does not start a third.
    if (!s_playAgain.isEmpty())
        play(std::exchange(s_playAgain, {}), true);
    return 0;
}

int play(const QString &path, bool isVideo)
{
    s_insidePlay = true;
    const int result = Play(recordRequest, path, videoRect.x(), videoRect.y(), videoRect.width(),
                            videoRect.height(), isVideo);
    s_insidePlay = false;
    return result;
}

// Written by its exact bytes, so that names that are not UTF-8 work too.
bool writeFile(const QString &path, const QByteArray &content)
{
    const int fd = ::open(encodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure, as the media file would be cut off.
    const bool written = ::write(fd, content.constData(), content.size()) == content.size();
    // close() stands first so that it runs even after a failed write and the descriptor is not
    // leaked.
    return ::close(fd) == 0 && written;
}

QWidget *findWidget(const QString &name)
{
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->objectName() == name)
            return widget;
    return nullptr;
}

// The surface a video is drawn on, and the window of its own it sits in without a host.
QWidget *videoSurface()
{
    return findWidget("videoSurface");
}

QWidget *videoWindow()
{
    return findWidget("videoWindow");
}

bool surfaceShown()
{
    return videoSurface() && videoSurface()->isVisible();
}

// The player's messages that are open, by their texts.
QStringList playerMessages()
{
    QStringList texts;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()
                                                             && box->objectName() == "playerMessage")
            texts << box->text();
    return texts;
}

void closePlayerMessages()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->objectName() == "playerMessage")
            box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_MediaPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void audio_data();
    void audio();
    void audioEnds();
    void unplayable_data();
    void unplayable();
    void playlistInDisguise_data();
    void playlistInDisguise();
    void videoEnds();
    void videoKeys_data();
    void videoKeys();
    void callbackMayPlayAgain();
    void hostedSurface();
    void stopVideo_data();
    void stopVideo();
    void stopPlayback();
    void shutdownWhilePlaying();
    void withoutLibmpv();
    void withoutOpenGL();

private:
    // A WAV whose name is Latin-1 bytes, not UTF-8.
    QString latin1Wav() const { return decodeFileName(encodeFileName(m_media.path()) + "/t\xe9st.wav"); }

    // Created with the test object, so its path is already known when the data functions build
    // their rows.
    TempFolder m_media;
};

void tst_MediaPlayer::initTestCase()
{
    setPlayerOutputsForTesting("null", "null");
    QVERIFY(writeFile(m_media.filePath("long.wav"), TestSounds::wav(30)));
    QVERIFY(writeFile(m_media.filePath("other.wav"), TestSounds::wav(30)));
    QVERIFY(writeFile(latin1Wav(), TestSounds::wav(30)));
    QVERIFY(writeFile(m_media.filePath("short.wav"), TestSounds::wav(0.3)));
    QVERIFY(writeFile(m_media.filePath("garbage.wav"), "this is no sound at all\n"));
    QVERIFY(writeFile(m_media.filePath("garbage.avi"), "this is no video at all\n"));
    for (const auto &[name, seconds] : {std::pair{"short.avi", 1}, std::pair{"long.avi", 30}})
        QVERIFY2(TestSounds::makePatternVideo(m_media.filePath(name), seconds),
                 "the video tests make their videos with ffmpeg (scripts/deps.sh --test)");
}

void tst_MediaPlayer::init()
{
    s_requests.clear();
    s_callsInsidePlay = 0;
    s_playAgain.clear();
}

void tst_MediaPlayer::cleanup()
{
    // Checked after every row, so each test also proves that no callback came from inside Play().
    QCOMPARE(s_callsInsidePlay, 0);
}

void tst_MediaPlayer::audio_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("videoOutput");
    QTest::newRow("plain name") << m_media.filePath("long.wav") << "null";
    QTest::newRow("Latin-1 name") << latin1Wav() << "null";
    // The program's own video output, before any video has made its surface.
    QTest::newRow("no surface yet") << m_media.filePath("long.wav") << "";
}

void tst_MediaPlayer::audio()
{
    QFETCH(QString, path);
    QFETCH(QString, videoOutput);
    setPlayerOutputsForTesting("null", videoOutput);
    const auto restore = qScopeGuard([] { setPlayerOutputsForTesting("null", "null"); });
    MediaPlayerSession session;
    QSignalSpy failed(&session, &MediaPlayerSession::playbackFailed);
    QSignalSpy started(&session, &MediaPlayerSession::playbackStarted);
    QCOMPARE(GetPlayStatus(), 0);
    QCOMPARE(play(path, false), 0);
    QVERIFY(started.wait(patience));
    QCOMPARE(started.takeFirst().at(0).toString(), path);
    QCOMPARE(GetPlayStatus(), 1);
    ToggleAudioStatus();
    QCOMPARE(GetPlayStatus(), 2);
    ToggleAudioStatus();
    QCOMPARE(GetPlayStatus(), 1);

    // Paused audio replaced by other audio: the new one plays.
    ToggleAudioStatus();
    QCOMPARE(play(m_media.filePath("other.wav"), false), 0);
    QVERIFY(started.wait(patience));
    QCOMPARE(GetPlayStatus(), 1);
    QVERIFY(!surfaceShown());
    QCOMPARE(s_requests, QString());
    QCOMPARE(failed.count(), 0);
} // the session ends while the audio plays

void tst_MediaPlayer::audioEnds()
{
    MediaPlayerSession session;
    QSignalSpy started(&session, &MediaPlayerSession::playbackStarted);
    QSignalSpy failed(&session, &MediaPlayerSession::playbackFailed);
    play(m_media.filePath("short.wav"), false);
    QVERIFY(started.wait(patience));
    // For audio the status falling back to 0 is the sign of the end: neither the callback nor the
    // failure signal reports it.
    QTRY_COMPARE_WITH_TIMEOUT(GetPlayStatus(), 0, patience);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(s_requests, QString());
}

void tst_MediaPlayer::unplayable_data()
{
    QTest::addColumn<bool>("withSession");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isVideo");
    QTest::addColumn<QString>("requests");
    // A video that cannot play asks for the next file with "0", just as one that ended does, so a
    // slideshow can go on. Audio that cannot play sends no request.
    QTest::newRow("garbage video") << true << m_media.filePath("garbage.avi") << true << QString("0");
    QTest::newRow("missing video") << true << m_media.filePath("missing.avi") << true << QString("0");
    QTest::newRow("no name video") << true << QString() << true << QString("0");
    QTest::newRow("folder video") << true << m_media.path() << true << QString("0");
    QTest::newRow("garbage audio") << true << m_media.filePath("garbage.wav") << false << QString("");
    QTest::newRow("folder audio") << true << m_media.path() << false << QString("");
    // Without a session the file itself is playable, but a video must still be answered with its
    // request.
    QTest::newRow("no session video") << false << m_media.filePath("short.avi") << true << QString("0");
    QTest::newRow("no session audio") << false << m_media.filePath("long.wav") << false << QString("");
}

void tst_MediaPlayer::unplayable()
{
    QFETCH(bool, withSession);
    QFETCH(QString, path);
    QFETCH(bool, isVideo);
    QFETCH(QString, requests);
    std::optional<MediaPlayerSession> session;
    if (withSession)
        session.emplace();
    std::optional<QSignalSpy> failed;
    if (withSession)
        failed.emplace(&*session, &MediaPlayerSession::playbackFailed);

    play(path, isVideo);
    if (failed)
        QTRY_COMPARE_WITH_TIMEOUT(failed->count(), 1, patience);
    QTRY_COMPARE_WITH_TIMEOUT(s_requests, requests, patience);
    QCOMPARE(GetPlayStatus(), 0);
    QVERIFY(!surfaceShown());
}

void tst_MediaPlayer::playlistInDisguise_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("isVideo");
    QTest::addColumn<QString>("requests");
    QTest::newRow("audio") << "long.wav" << false << QString();
    QTest::newRow("video") << "long.avi" << true << QString("0");
}

// A playlist named like a media file must not play the files it names.
void tst_MediaPlayer::playlistInDisguise()
{
    QFETCH(QString, entry);
    QFETCH(bool, isVideo);
    QFETCH(QString, requests);
    const QString path = m_media.filePath(isVideo ? "list.avi" : "list.wav");
    // The entry names a file that does play. If the player followed the list, playbackStarted
    // would be sent and the check at the end would fail.
    QVERIFY(writeFile(path, "#EXTM3U\n" + m_media.filePath(entry).toUtf8() + "\n"));
    MediaPlayerSession session;
    QSignalSpy started(&session, &MediaPlayerSession::playbackStarted);
    QSignalSpy failed(&session, &MediaPlayerSession::playbackFailed);
    play(path, isVideo);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, patience);
    QTRY_COMPARE_WITH_TIMEOUT(s_requests, requests, patience);
    // Waiting for something not to happen needs a time limit; the entry would open within
    // a few milliseconds.
    QVERIFY(!QTest::qWaitFor([&] { return started.count() > 0; }, 1000));
    QCOMPARE(GetPlayStatus(), 0);
}

void tst_MediaPlayer::videoEnds()
{
    MediaPlayerSession session;
    QSignalSpy failed(&session, &MediaPlayerSession::playbackFailed);
    QSignalSpy shown(&session, &MediaPlayerSession::videoFrameShown);
    play(m_media.filePath("short.avi"), true);
    // Without a host the surface has a window of its own on the rectangle.
    QVERIFY(surfaceShown());
    QVERIFY(videoWindow() && videoWindow()->isVisible());
    QCOMPARE(videoWindow()->geometry(), videoRect);
    QCOMPARE(videoSurface()->window(), videoWindow());
    QTRY_COMPARE_WITH_TIMEOUT(s_requests, QString("0"), patience);
    QVERIFY(!surfaceShown());
    QVERIFY(!videoWindow()->isVisible());
    QCOMPARE(GetPlayStatus(), 0); // how the caller tells the end from Page Down
    QCOMPARE(failed.count(), 0);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), m_media.filePath("short.avi"));
}

void tst_MediaPlayer::videoKeys_data()
{
    QTest::addColumn<int>("key"); // 0: a close from the window system
    QTest::addColumn<QString>("requests");
    QTest::addColumn<int>("status");
    // The keys ask; the video plays on until the caller stops it or plays another file.
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << QString("0") << 1;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << QString("1") << 1;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << QString("2") << 1;
    QTest::newRow("closed") << 0 << QString("2") << 1;
    QTest::newRow("Space pauses") << int(Qt::Key_Space) << QString("") << 2;
    QTest::newRow("other key") << int(Qt::Key_A) << QString("") << 1;
}

void tst_MediaPlayer::videoKeys()
{
    QFETCH(int, key);
    QFETCH(QString, requests);
    QFETCH(int, status);
    MediaPlayerSession session;
    QSignalSpy started(&session, &MediaPlayerSession::playbackStarted);
    // Audio first: the video replaces it, so nothing is left to control after the video.
    play(m_media.filePath("long.wav"), false);
    QVERIFY(started.wait(patience));
    play(m_media.filePath("long.avi"), true);
    QVERIFY(started.wait(patience));
    QVERIFY(surfaceShown());

    if (key)
        QTest::keyClick(videoSurface(), Qt::Key(key));
    else
        videoWindow()->close();
    QTRY_COMPARE_WITH_TIMEOUT(s_requests, requests, patience);
    QCOMPARE(GetPlayStatus(), status);
    QVERIFY(surfaceShown());
    StopVideo(m_media.filePath("long.avi"));
    QCOMPARE(GetPlayStatus(), 0);
    QVERIFY(!surfaceShown());
    QVERIFY(!videoWindow()->isVisible());
}

void tst_MediaPlayer::callbackMayPlayAgain()
{
    MediaPlayerSession session;
    QSignalSpy started(&session, &MediaPlayerSession::playbackStarted);
    play(m_media.filePath("long.avi"), true);
    QVERIFY(started.wait(patience));
    s_playAgain = m_media.filePath("long.avi");
    QTest::keyClick(videoSurface(), Qt::Key_PageDown);
    QCOMPARE(s_requests, QString("0"));
    QVERIFY(surfaceShown());
    QVERIFY(started.wait(patience));
    QCOMPARE(GetPlayStatus(), 1);
}

// The surface covers its host, also when the host changes size, and takes the keys; the
// keys it does not take go on to the host.
void tst_MediaPlayer::hostedSurface()
{
    class Host : public QWidget
    {
    public:
        QString keys;

    protected:
        void keyPressEvent(QKeyEvent *event) override { keys += event->text(); }
    } host;
    host.resize(400, 300);
    QWidget picture(&host); // what the host showed before the video
    picture.setGeometry(0, 0, 400, 300);
    host.show();
    setVideoHost(&host);
    MediaPlayerSession session;
    QSignalSpy started(&session, &MediaPlayerSession::playbackStarted);
    play(m_media.filePath("long.avi"), true);
    QVERIFY(started.wait(patience));
    QWidget *surface = videoSurface();
    QVERIFY(surfaceShown());
    QCOMPARE(surface->parentWidget(), &host);
    QCOMPARE(surface->geometry(), host.rect());
    QCOMPARE(host.childAt(200, 150), surface); // over the picture
    QVERIFY(!videoWindow() || !videoWindow()->isVisible());
    host.resize(640, 480);
    QCOMPARE(surface->geometry(), QRect(0, 0, 640, 480));
    QTest::keyClick(surface, Qt::Key_D);
    QCOMPARE(host.keys, QString("d"));
    QTest::keyClick(surface, Qt::Key_PageUp);
    QCOMPARE(s_requests, QString("1"));

    // Audio replaces the video: the host shows its own children again.
    play(m_media.filePath("long.wav"), false);
    QVERIFY(!surface->isVisible());
    QCOMPARE(host.childAt(200, 150), &picture);
    setVideoHost(nullptr);
}

void tst_MediaPlayer::stopVideo_data()
{
    QTest::addColumn<QString>("playing");
    QTest::addColumn<bool>("isVideo");
    QTest::addColumn<QString>("stopped");
    QTest::addColumn<int>("status");
    QTest::newRow("its video") << "long.avi" << true << "long.avi" << 0;
    QTest::newRow("another video") << "long.avi" << true << "short.avi" << 1;
    // A sound of the same name plays on: only a video stops.
    QTest::newRow("a sound") << "long.wav" << false << "long.wav" << 1;
}

void tst_MediaPlayer::stopVideo()
{
    QFETCH(QString, playing);
    QFETCH(bool, isVideo);
    QFETCH(QString, stopped);
    QFETCH(int, status);
    MediaPlayerSession session;
    QSignalSpy started(&session, &MediaPlayerSession::playbackStarted);
    play(m_media.filePath(playing), isVideo);
    QVERIFY(started.wait(patience));
    StopVideo(m_media.filePath(stopped));
    QCOMPARE(GetPlayStatus(), status);
    QCOMPARE(surfaceShown(), isVideo && status != 0);
    QCOMPARE(s_requests, QString()); // a stop asked for is no end of the video
}

void tst_MediaPlayer::stopPlayback()
{
    MediaPlayerSession session;
    QSignalSpy started(&session, &MediaPlayerSession::playbackStarted);
    StopPlayback(); // nothing loaded yet: nothing happens
    play(m_media.filePath("long.wav"), false);
    QVERIFY(started.wait(patience));
    ToggleAudioStatus();
    QCOMPARE(GetPlayStatus(), 2);
    StopPlayback();
    QCOMPARE(GetPlayStatus(), 0);
    ToggleAudioStatus(); // nothing to resume
    QCOMPARE(GetPlayStatus(), 0);
}

void tst_MediaPlayer::shutdownWhilePlaying()
{
    QPointer<QWidget> surface;
    {
        MediaPlayerSession session;
        QSignalSpy started(&session, &MediaPlayerSession::playbackStarted);
        play(m_media.filePath("long.avi"), true);
        QVERIFY(started.wait(patience));
        surface = videoSurface();
        QVERIFY(surface);
    }
    QVERIFY(!surface);
    QCOMPARE(GetPlayStatus(), 0);
    QCOMPARE(play(m_media.filePath("long.wav"), false), -1);
    QCOMPARE(s_requests, QString());
}

// Where libmpv is missing the program runs on: every Play says it cannot play (once) and
// a video calls back, so a slideshow moves on.
void tst_MediaPlayer::withoutLibmpv()
{
    setPlayerLibraryForTesting("libmpv-missing.so.2");
    {
        MediaPlayerSession session;
        QSignalSpy failed(&session, &MediaPlayerSession::playbackFailed);
        QCOMPARE(play(m_media.filePath("long.avi"), true), -1);
        QCOMPARE(s_requests, QString()); // never inside Play
        QTRY_COMPARE_WITH_TIMEOUT(s_requests, QString("0"), patience);
        QCOMPARE(failed.count(), 1);
        const QStringList messages = playerMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.at(0).contains("cannot play") && messages.at(0).contains("libmpv"),
                 qPrintable(messages.at(0)));
        QCOMPARE(play(m_media.filePath("long.wav"), false), -1);
        QCOMPARE(GetPlayStatus(), 0);
        ToggleAudioStatus();
        StopPlayback();
        QCOMPARE(playerMessages().size(), 1); // said once
        closePlayerMessages();
    }
    setPlayerLibraryForTesting(QString());
    // libmpv itself loads in a session made afterwards.
    MediaPlayerSession session;
    QCOMPARE(play(m_media.filePath("long.wav"), false), 0);
    QVERIFY(playerMessages().isEmpty());
}

// Without OpenGL a video plays its sound under its name, said once, never to a black
// surface.
void tst_MediaPlayer::withoutOpenGL()
{
    setPlayerOutputsForTesting("null", QString()); // the program's own video output
    setPlayerOpenGLForTesting(false);
    QWidget host;
    host.resize(320, 240);
    host.show();
    setVideoHost(&host);
    {
        MediaPlayerSession session;
        QSignalSpy shown(&session, &MediaPlayerSession::videoFrameShown);
        // Readied ahead of a video: nothing shows and nothing is said yet.
        PrepareVideo();
        QVERIFY(!surfaceShown());
        QVERIFY(playerMessages().isEmpty());
        QCOMPARE(play(m_media.filePath("long.avi"), true), 0);
        QCOMPARE(videoSurface()->parentWidget(), &host);
        QVERIFY(surfaceShown());
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, patience);
        QCOMPARE(GetPlayStatus(), 1);
        QCOMPARE(playerMessages().size(), 1);
        QVERIFY2(playerMessages().at(0).contains("OpenGL"), qPrintable(playerMessages().at(0)));
        const QImage drawn = videoSurface()->grab().toImage();
        const auto lit = [&drawn] {
            int count = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    count += qGray(drawn.pixel(x, y)) > 128;
            return count;
        };
        QVERIFY(lit() > 0); // the name is written on it

        QCOMPARE(play(m_media.filePath("short.avi"), true), 0);
        QTRY_COMPARE_WITH_TIMEOUT(s_requests, QString("0"), patience); // ends as a video does
        QCOMPARE(playerMessages().size(), 1);
        closePlayerMessages();
    }
    setVideoHost(nullptr);
    setPlayerOpenGLForTesting(true);
    setPlayerOutputsForTesting("null", "null");
}

QTEST_MAIN(tst_MediaPlayer)
#include "tst_mediaplayer.moc"
