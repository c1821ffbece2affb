// The media player the slideshow plays audio and video files through: Play returns at
// once, and the player calls back on the GUI thread to move to the next or previous file
// or to stop.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

#include <memory>

class MediaPlayer;

// Called with 0 (next file), 1 (previous file) or 2 (stop the slideshow); the result is
// not used. It runs on the GUI thread from a queued call or an event, never inside Play.
using PlayerCallback = int (*)(int request);

// Plays the file at the absolute path and returns at once; 0 when playback was started,
// -1 when nothing will play (no session, libmpv missing, or the player could not start). A
// new file replaces whatever plays: audio replaces audio, a video replaces audio or video.
// Audio plays in the background and never calls back. A video is drawn by the player's
// video surface over the whole of the video host (setVideoHost), or, without one, in a
// borderless window of its own on the rectangle (desktop coordinates). The surface takes
// Page Down, Page Up and Escape (callback 0, 1, 2; the video plays on until the caller
// stops it or plays another file) and Space (pause); the end of the video hides the surface
// and calls back with 0, so a callback 0 that finds GetPlayStatus() at 0 tells an ended
// video from a key. A video that cannot be played calls back with 0, so the caller never
// waits for nothing; audio that cannot be played stays silent. Where no OpenGL context
// can be made the player says so once and plays a video's sound under its file name.
int Play(PlayerCallback callback, const QString &path, int x, int y, int width, int height,
         bool isVideo);

// 0: nothing to control (nothing loaded, or it has ended); 1: playing (also while the file
// is still being opened); 2: paused.
int GetPlayStatus();

// Pauses what plays and resumes what is paused; does nothing when nothing is loaded.
void ToggleAudioStatus();

// Stops the video of that file, when it is the one loaded, and hides the video surface;
// a sound that plays goes on.
void StopVideo(const QString &path);
// Stops and unloads whatever is loaded: GetPlayStatus() is 0 after.
void StopPlayback();

// Sets the video host and, while it is hidden, readies its window to draw with OpenGL, so
// that the first video does not make the window anew (which loses its full-screen state and
// its place over other windows on Wayland, and its keyboard focus on X11). Loads no libmpv; does nothing more
// where OpenGL is missing, for test outputs, or once done.
void readyVideoHost(QWidget *host);

// Readies what a video needs before one plays: loads and starts libmpv and readies the
// video surface in the host, unseen, so that the first video starts as quickly as later
// ones. Does nothing without a session or a host, or once ready; where libmpv is missing
// it says nothing (Play does).
void PrepareVideo();

// The widget videos are drawn in, usually the slideshow's window: while a video plays the
// player's surface covers the whole of it, above its children, and takes the keyboard.
// The host is not owned; null (the default) gives videos a window of their own.
void setVideoHost(QWidget *host);

// The player's owner: Play plays only while a session exists, and destroying the session
// stops playback, shuts libmpv down and deletes the video surface. Make one after the
// QApplication and destroy it before; at most one exists at a time. libmpv itself is
// loaded ("libmpv.so.2") and started with the first Play, which also sets LC_NUMERIC to "C"
// as libmpv requires; where it is missing, the first Play says once that Kestrune cannot
// play, and every Play returns -1.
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
    // The first picture of a video is on its surface (drawn, and handed to the window
    // system), or the surface that shows a video's file name where no OpenGL context can be
    // made; the path as Play was given it.
    void videoFrameShown(const QString &path);

private:
    friend MediaPlayer *sessionPlayer(bool start);

    std::unique_ptr<MediaPlayer> m_player;
    bool m_startFailed = false;
};

// Tests load libmpv under another file name (one that does not exist: libmpv missing);
// an empty name is libmpv's own. Applies to sessions made afterwards.
void setPlayerLibraryForTesting(const QString &fileName);
// Tests ask for a video surface without OpenGL, as on a display that has none.
void setPlayerOpenGLForTesting(bool available);

// Tests play to libmpv's null outputs ("null", "null"); applies to players started
// afterwards. The program itself never calls this and uses the system's outputs.
void setPlayerOutputsForTesting(const QString &audioOutput, const QString &videoOutput);
