// The media player the slideshow plays audio and video files through: Play returns at
// once, and the player calls back on the GUI thread to move to the next or previous file
// or to stop.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class MediaPlayer;

// Called with 0 (next file), 1 (previous file) or 2 (stop the slideshow); the result is
// not used. It runs on the GUI thread from a queued call or an event, never inside Play.
using PlayerCallback = int (*)(int request);

// Plays the file at the absolute path and returns at once; 0 when playback was started,
// -1 when nothing will play (no session, or the player could not start). A new file
// replaces whatever plays: audio replaces audio, a video replaces audio or video.
// Audio plays in the background and never calls back. A video plays in a borderless
// window of its own on the rectangle (desktop coordinates), which takes Page Down, Page
// Up and Escape (callback 0, 1, 2) and Space (pause); the window hides itself before it
// calls back, and the end of the video calls back with 0. A video that cannot be played
// calls back with 0, so the caller never waits for nothing; audio that cannot be played
// stays silent.
int Play(PlayerCallback callback, const QString &path, int x, int y, int width, int height,
         bool isVideo);

// 0: nothing to control (nothing loaded, or it has ended); 1: playing (also while the file
// is still being opened); 2: paused.
int GetPlayStatus();

// Pauses what plays and resumes what is paused; does nothing when nothing is loaded.
void ToggleAudioStatus();

// The player's owner: Play plays only while a session exists, and destroying the session
// stops playback, shuts libmpv down and deletes the video window. Make one after the
// QApplication and destroy it before; at most one exists at a time. libmpv itself starts
// with the first Play, which also sets LC_NUMERIC to "C" as libmpv requires.
class MediaPlayerSession : public QObject
{
    Q_OBJECT

public:
    MediaPlayerSession();
    ~MediaPlayerSession() override;
    MediaPlayerSession(const MediaPlayerSession &) = delete;
    MediaPlayerSession &operator=(const MediaPlayerSession &) = delete;

signals:
    // libmpv has opened a file, by its path as libmpv was given it, and playback begins.
    void playbackStarted(const QString &path);
    // libmpv cannot play the file.
    void playbackFailed(const QString &path);

private:
    friend MediaPlayer *sessionPlayer(bool start);

    std::unique_ptr<MediaPlayer> m_player;
    bool m_startFailed = false;
};

// Tests play to libmpv's null outputs ("null", "null"); applies to players started
// afterwards. The program itself never calls this and uses the system's outputs.
void setPlayerOutputsForTesting(const QString &audioOutput, const QString &videoOutput);
