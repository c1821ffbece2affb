// The media player over libmpv, on its null outputs: audio status and pause, videos that
// end or are left by key, files that cannot play, callbacks never inside Play, shutdown.
#include "core/filepath.h"
#include "player/mediaplayer.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsounds.h"

#include <QApplication>
#include <QPointer>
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

QWidget *videoWindow()
{
    // Looked up anew on each call, as the window need not exist yet. Tests that expect no video
    // accept both null and a hidden window.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "videoWindow")
            return widget;
    return nullptr;
}

} // namespace

// The media files are made once and shared by all tests, while each test creates its own
// MediaPlayerSession. Requests arrive through the static variables above, which init() resets
// before every row.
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
    void shutdownWhilePlaying();

private:
    // A WAV whose name is Latin-1 bytes, not UTF-8.
    QString latin1Wav() const { return decodeFileName(encodeFileName(m_media.path()) + "/t\xe9st.wav"); }

    // Created with the test object, so its path is already known when the data functions build
    // their rows.
    TempFolder m_media;
};

void tst_MediaPlayer::initTestCase()
{
    // Comes before any session is created, so that the tests need neither a sound device nor a
    // real video output.
    setPlayerOutputsForTesting("null", "null");
    // Thirty seconds, so that the sound is still playing while a test checks its status. The 0.3
    // seconds of short.wav let audioEnds() reach the end quickly.
    QVERIFY(writeFile(m_media.filePath("long.wav"), TestSounds::wav(30)));
    QVERIFY(writeFile(m_media.filePath("other.wav"), TestSounds::wav(30)));
    QVERIFY(writeFile(latin1Wav(), TestSounds::wav(30)));
    QVERIFY(writeFile(m_media.filePath("short.wav"), TestSounds::wav(0.3)));
    QVERIFY(writeFile(m_media.filePath("garbage.wav"), "this is no sound at all\n"));
    QVERIFY(writeFile(m_media.filePath("garbage.avi"), "this is no video at all\n"));
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    // A failure in initTestCase() keeps the tests from running at all, so a missing ffmpeg shows
    // up here with its reason.
    QVERIFY2(!ffmpeg.isEmpty(), "the video tests make their videos with ffmpeg (scripts/deps.sh --test)");
    // The lengths are texts because they go into ffmpeg's filter description. execute() waits for
    // the process and returns its exit code, or a negative value if it could not start or crashed,
    // so 0 alone counts as success.
    for (const auto &[name, seconds] : {std::pair{"short.avi", "1"}, std::pair{"long.avi", "30"}})
        QCOMPARE(QProcess::execute(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                            QString("testsrc=duration=%1:size=64x48:rate=10").arg(seconds),
                                            "-c:v", "mjpeg", m_media.filePath(name)}),
                 0);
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
    QTest::newRow("plain name") << m_media.filePath("long.wav");
    QTest::newRow("Latin-1 name") << latin1Wav();
}

void tst_MediaPlayer::audio()
{
    QFETCH(QString, path);
    MediaPlayerSession session;
    // The spy has to exist before play(), or an early signal would be missed.
    QSignalSpy started(&session, &MediaPlayerSession::playbackStarted);
    // The status is 0 with nothing to control, 1 while playing and 2 while paused.
    QCOMPARE(GetPlayStatus(), 0);
    QCOMPARE(play(path, false), 0);
    QVERIFY(started.wait(patience));
    // takeFirst() also removes the signal from the spy. In the Latin-1 row the path must come back
    // unchanged, although the name's bytes are not valid UTF-8.
    QCOMPARE(started.takeFirst().at(0).toString(), path);
    QCOMPARE(GetPlayStatus(), 1);
    ToggleAudioStatus();
    QCOMPARE(GetPlayStatus(), 2);
    ToggleAudioStatus();
    QCOMPARE(GetPlayStatus(), 1);

    // Paused audio replaced by other audio: the new one plays.
    ToggleAudioStatus();
    // The status was 2 just before this, so the 1 below shows that the pause does not carry over
    // to the new file.
    QCOMPARE(play(m_media.filePath("other.wav"), false), 0);
    QVERIFY(started.wait(patience));
    QCOMPARE(GetPlayStatus(), 1);
    QVERIFY(!videoWindow() || !videoWindow()->isVisible());
    QCOMPARE(s_requests, QString());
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
    // Optional, because some rows run without a session. The spy is declared after the session it
    // watches and so is destroyed first.
    std::optional<MediaPlayerSession> session;
    if (withSession)
        session.emplace();
    std::optional<QSignalSpy> failed;
    if (withSession)
        failed.emplace(&*session, &MediaPlayerSession::playbackFailed);

    play(path, isVideo);
    // The failure is reported after play() has returned, so the test has to let the event loop run
    // until the signal comes.
    if (failed)
        QTRY_COMPARE_WITH_TIMEOUT(failed->count(), 1, patience);
    QTRY_COMPARE_WITH_TIMEOUT(s_requests, requests, patience);
    QCOMPARE(GetPlayStatus(), 0);
    QVERIFY(!videoWindow() || !videoWindow()->isVisible());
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
    play(m_media.filePath("short.avi"), true);
    // The window must be on screen as soon as play() returns, before the video itself has started.
    QVERIFY(videoWindow() && videoWindow()->isVisible());
    QCOMPARE(videoWindow()->geometry(), videoRect);
    QTRY_COMPARE_WITH_TIMEOUT(s_requests, QString("0"), patience);
    QVERIFY(!videoWindow()->isVisible());
    QCOMPARE(GetPlayStatus(), 0);
    QCOMPARE(failed.count(), 0);
}

void tst_MediaPlayer::videoKeys_data()
{
    // Of the rows below, those with a request leave the video: the window is hidden and the status
    // is 0. Those without one stay in it, paused by Space or playing on after another key.
    QTest::addColumn<int>("key"); // 0: a close from the window system
    QTest::addColumn<QString>("requests");
    QTest::addColumn<int>("status");
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << QString("0") << 0;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << QString("1") << 0;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << QString("2") << 0;
    QTest::newRow("closed") << 0 << QString("2") << 0;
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
    // The first wait used up the audio's signal, so this one is for the video.
    QVERIFY(started.wait(patience));
    QWidget *window = videoWindow();
    QVERIFY(window && window->isVisible());

    if (key)
        QTest::keyClick(window, Qt::Key(key));
    else
        window->close();
    QTRY_COMPARE_WITH_TIMEOUT(s_requests, requests, patience);
    // The pointer is still used after the video was left, as the window is hidden then and not
    // deleted while the session lives.
    QCOMPARE(window->isVisible(), requests.isEmpty());
    QCOMPARE(GetPlayStatus(), status);
}

void tst_MediaPlayer::callbackMayPlayAgain()
{
    MediaPlayerSession session;
    QSignalSpy started(&session, &MediaPlayerSession::playbackStarted);
    play(m_media.filePath("long.avi"), true);
    QVERIFY(started.wait(patience));
    // Set once the first video runs, so that the request caused by Page Down is the one that uses
    // it.
    s_playAgain = m_media.filePath("long.avi");
    QTest::keyClick(videoWindow(), Qt::Key_PageDown);
    // No waiting here: by the time keyClick() returns, the callback has run once and its new video
    // has already brought the window back.
    QCOMPARE(s_requests, QString("0"));
    QVERIFY(videoWindow()->isVisible());
    QVERIFY(started.wait(patience));
    QCOMPARE(GetPlayStatus(), 1);
}

void tst_MediaPlayer::shutdownWhilePlaying()
{
    // A QPointer turns null when its widget is deleted, so it can tell a deleted window from a
    // hidden one. It is declared outside the block to outlive the session.
    QPointer<QWidget> window;
    {
        MediaPlayerSession session;
        QSignalSpy started(&session, &MediaPlayerSession::playbackStarted);
        play(m_media.filePath("long.avi"), true);
        QVERIFY(started.wait(patience));
        window = videoWindow();
        QVERIFY(window);
    }
    QVERIFY(!window);
    QCOMPARE(GetPlayStatus(), 0);
    // With the session gone Play() refuses the file with -1, where audio() gets 0 for the same
    // one.
    QCOMPARE(play(m_media.filePath("long.wav"), false), -1);
    // Ending the session during a video is not a request of the user, so the callback must stay
    // silent.
    QCOMPARE(s_requests, QString());
}

QTEST_MAIN(tst_MediaPlayer)
#include "tst_mediaplayer.moc"
