// The slideshow of one folder: its files, the three live elements, the window, and how it
// starts and ends. One slideshow at a time, process-wide.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class FullScreenWindow;
class MediaElement;
class QTimer;
class QWidget;

// Owns the slideshow's window and state. Make one after the QApplication and destroy it
// before (the window is a widget); without a session no slideshow starts. At most one
// exists at a time.
class SlideshowSession : public QObject
{
    Q_OBJECT
public:
    SlideshowSession();
    ~SlideshowSession() override; // ends a running slideshow without telling anyone
    SlideshowSession(const SlideshowSession &) = delete;
    SlideshowSession &operator=(const SlideshowSession &) = delete;

    static SlideshowSession *instance();

    struct State; // the slideshow's files, elements, screen and window

signals:
    // The slideshow ended on this file (its name, without folder); the workspace selects
    // it. Not emitted when it ended with no file current (nothing could be shown).
    void slideshowEnded(const QString &lastFileName);

private:
    friend struct SlideshowAccess;
    std::unique_ptr<State> m_state;
};

// Starts the slideshow of the folder's media files (and the files user-defined viewers
// take), in file order, on fileName, or on the first file when fileName is empty. The
// main window is disabled until the slideshow ends; it ends at once when the file is not
// among them, or nothing can be shown. screen indexes QGuiApplication::screens(); an index
// that names no screen takes the primary one. Does nothing without a session, or while a
// slideshow runs.
void startSlideshow(const QString &folderPath, const QString &fileName, int screen, QWidget *mainWindow);

// The next (previous) file that can be shown; at the last (first) file, that file again.
void showNextElement();
void showPreviousElement();
// The first (last) file that can be shown, skipping those that cannot towards the current
// one; on that file already, it is shown again.
void showFirstElement();
void showLastElement();
// The element, current, found out after its activation that it cannot be shown: the
// slideshow moves past it in the direction it was going, or ends when nothing else can be
// shown. Nothing when the element is no longer current. Call it from the event loop, not
// from inside the element's own work: the move may delete the element.
void skipFailedElement(const MediaElement *element);
// The automatic advance: the next file every readSlideshowAdvanceSeconds() seconds. A
// video is left to end first (its end moves on), a sound that plays to end first; at the
// last file the advance stops. Every move, however made, gives the new file its full time;
// the slideshow's end stops the advance, and a new slideshow starts without.
void startAutomaticAdvance();
void stopAutomaticAdvance();
bool isAdvancingAutomatically();
// What the advance's timer does when it fires; the timer, single-shot, to look at.
void advanceAutomatically();
QTimer *automaticAdvanceTimer();

// Deletes the elements, hides the window, enables the main window and tells the
// workspace the file that was current. Playback the player still performs goes on.
void stopSlideshow();
// Runs a user-defined command on the picture shown; nothing unless the current file is a
// picture.
void runUserCommand(const QString &program, const QStringList &arguments);

// The information overlay's lines for the picture shown (camera, settings, sizes, GPS
// position); empty unless the current file is a picture.
QStringList currentPictureInformation();

bool isSlideshowRunning();
// An element is being shown: a request from outside (the media player) must wait until it
// has returned, since showing may wait in an event loop of its own (a message box).
bool isSlideshowMoving();
// The current file is the last one.
bool isLastFileCurrent();
// The current element; null when there is none.
MediaElement *currentMediaElement();
// The slideshow's screen index and size, and its window (null before the first start).
int slideshowScreen();
QSize slideshowScreenSize();
FullScreenWindow *slideshowWindow();
