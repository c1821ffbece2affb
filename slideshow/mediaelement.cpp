// The media elements that are no pictures, the factory, and the media player's use.
#include "slideshow/mediaelement.h"

#include "commands/slideshowexecute.h"
#include "common/screens.h"
#include "core/mediakinds.h"
#include "core/settings.h"
#include "core/viewerselection.h"
#include "player/mediaplayer.h"
#include "slideshow/fullscreenwindow.h"
#include "slideshow/imageelement.h"
#include "slideshow/slideshow.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace {

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

ImageElement *newImageElement(const QString &file)
{
    return new ImageElement(file, slideshowScreenSize(), slideshowWindow());
}

} // namespace

MediaElement *MediaElement::takeCompanionElement()
{
    return nullptr;
}

void MediaElement::deactivate() {}
void MediaElement::zoomIn() {}
void MediaElement::zoomOut() {}
void MediaElement::zoomFitWidth() {}
void MediaElement::zoomFitHeight() {}

MediaElement *createMediaElement(const QStringList &files, int index, bool withCompanion)
{
    if (index < 0 || index >= files.size())
        return nullptr;
    const QString &file = files.at(index);
    const QString name = nameOf(file);
    const QString viewerKey = viewerForFile(name);
    if (!viewerKey.isEmpty())
        return new UserdefinedMediaElement(file, viewerKey);
    if (isImageFile(name))
        return newImageElement(file);
    if (isVideoFile(name))
        return new VideoElement(file);
    if (isAudioFile(name))
        return new AudioElement(files, index, withCompanion);
    return nullptr;
}

int playMedia(const QString &path, bool isVideo)
{
    FullScreenWindow *window = slideshowWindow();
    if (window && isVideo) {
        // The video is drawn inside the slideshow's own window, over the picture that was
        // shown; the window stays, so nothing of the desktop shows between two files.
        setVideoHost(window);
        window->clearPicture();
        window->present();
    }
    const QRect area = screenGeometryAt(slideshowScreen());
    return Play(playerCallback, path, area.x(), area.y(), area.width(), area.height(), isVideo);
}

int playerCallback(int request)
{
    if (isSlideshowMoving()) {
        QTimer::singleShot(50, QCoreApplication::instance(), [request] { playerCallback(request); });
        return 0;
    }
    switch (request) {
    case 0:
        // A video that ended (or could not be played) at the last file would be played
        // again and again: the slideshow's window stays, empty, for the user to go back,
        // play it again or stop. Page Down in a video that still plays there is the key
        // at the last file, which leaves the file shown, as for a picture.
        if (isLastFileCurrent() && GetPlayStatus() == 0) {
            if (FullScreenWindow *window = slideshowWindow())
                window->showEmpty();
        } else {
            showNextElement();
        }
        break;
    case 1: showPreviousElement(); break;
    case 2: stopSlideshow(); break;
    default: break;
    }
    return 0;
}

AudioElement::AudioElement(const QStringList &files, int index, bool withCompanion)
    : m_file(files.at(index))
{
    // The picture after a sound is its own display, whatever viewer would take its name.
    if (withCompanion && index + 1 < files.size() && isImageFile(nameOf(files.at(index + 1))))
        m_companion = newImageElement(files.at(index + 1));
}

AudioElement::~AudioElement()
{
    delete m_companion;
}

MediaElement *AudioElement::takeCompanionElement()
{
    if (!m_companion)
        return nullptr;
    m_playPending = true;
    MediaElement *companion = m_companion;
    m_companion = nullptr;
    return companion;
}

bool AudioElement::activate()
{
    if (m_playPending) {
        m_playPending = false;
        playMedia(m_file, false);
        // Moving on may delete this element (when its picture cannot be shown either):
        // nothing of it is touched after.
        showNextElement();
        return true;
    }
    // A sound without a picture to go with (the last file, one reached backwards, a
    // folder of voice memos) plays on a black screen that names it. The window must be
    // up whatever came before: with the main window disabled nothing else would answer a
    // key.
    playMedia(m_file, false);
    if (FullScreenWindow *window = slideshowWindow())
        window->showSound(nameOf(m_file));
    return true;
}

QString AudioElement::fileInfo() const
{
    return m_file;
}

VideoElement::VideoElement(const QString &file) : m_file(file)
{
    // Made ahead as the next or previous file: the player readies itself in the window
    // meanwhile, once the file shown now is up, so that the key finds it ready.
    if (FullScreenWindow *window = slideshowWindow()) {
        setVideoHost(window);
        QTimer::singleShot(0, this, [] { PrepareVideo(); });
    }
}

VideoElement::~VideoElement()
{
    VideoElement::deactivate();
}

bool VideoElement::activate()
{
    // Shown again while it plays (Page Down at the last file, Page Up at the first): it
    // plays on. Once it has ended, showing it again plays it again.
    if (m_played && GetPlayStatus() != 0)
        return true;
    m_played = playMedia(m_file, true) == 0;
    return true;
}

void VideoElement::deactivate()
{
    if (std::exchange(m_played, false))
        StopVideo(m_file);
}

QString VideoElement::fileInfo() const
{
    return m_file;
}

UserdefinedMediaElement::UserdefinedMediaElement(const QString &file, const QString &viewerKey)
    : m_viewerKey(viewerKey), m_file(file)
{
}

bool UserdefinedMediaElement::activate()
{
    QString filter;
    QString program;
    QStringList arguments;
    readUserDefinedViewer(m_viewerKey, filter, program, arguments);
    FullScreenWindow *window = slideshowWindow();
    if (window)
        window->clearPicture();
    slideshowExecute(program, arguments, slideshowScreen(), window, false, m_file, std::nullopt);
    return true;
}

QString UserdefinedMediaElement::fileInfo() const
{
    return m_file;
}
