// The slideshow's process-wide state, its start, its moves and its end.
#include "slideshow/slideshow.h"

#include "commands/slideshowexecute.h"
#include "common/screens.h"
#include "core/camerainfo.h"
#include "core/capturedate.h"
#include "core/filepath.h"
#include "core/fileorder.h"
#include "core/folderlisting.h"
#include "core/mediakinds.h"
#include "core/settings.h"
#include "core/slideshownavigation.h"
#include "core/viewerselection.h"
#include "player/mediaplayer.h"
#include "slideshow/fullscreenwindow.h"
#include "slideshow/imageelement.h"
#include "slideshow/mediaelement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include <sys/stat.h>

namespace {

SlideshowSession *currentSession = nullptr;

// Brings the slideshow's window in front of the main window that came up after it. The
// window is already visible (a sound's screen comes up at once), so present() alone would
// leave it behind; and present() raises a window only as it appears, while a Wayland client
// raises none of its windows: there the window appears anew, over the main one, but only
// once the compositor has configured it (a surface taken down before that breaks the
// connection to the compositor).
void bringToFront(const QPointer<FullScreenWindow> &window)
{
    if (!window || !window->isVisible())
        return;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        if (!window->windowHandle() || !window->windowHandle()->isExposed()) {
            QTimer::singleShot(20, window, [window] { bringToFront(window); });
            return;
        }
        window->hide();
    }
    window->present();
    window->raise();
    window->activateWindow();
}

// Started on a file named on the command line, the slideshow comes up while the main
// window is still being made; that window, shown after, would cover it. Once the main
// window shows, the slideshow's window comes to the front again.
class FrontAfterShow : public QObject
{
public:
    FrontAfterShow(QWidget *mainWindow, FullScreenWindow *window) : QObject(mainWindow), m_window(window)
    {
        mainWindow->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (m_window && m_window->isVisible())
                QTimer::singleShot(0, m_window, [window = m_window] { bringToFront(window); });
            deleteLater();
        }
        return false;
    }

private:
    QPointer<FullScreenWindow> m_window;
};

// The folder's files whose names match any of the patterns, in file order.
QStringList collectNames(const QString &folderPath)
{
    const QStringList patterns = slideshowNameFilters();
    QStringList names;
    for (const QString &name : listFolderFiles(folderPath)) {
        for (const QString &pattern : patterns) {
            if (matchesWildcard(name, pattern)) {
                names.append(name);
                break;
            }
        }
    }
    sortFileNames(names);
    return names;
}

// Why the slideshow ended as it began, or had nothing left to show, once, over the main
// window (alone while that is not shown yet, as at a start from the command line).
void tellNotShown(const QString &why, QWidget *mainWindow)
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), why, QMessageBox::Ok,
                    mainWindow && mainWindow->isVisible() ? mainWindow : nullptr);
    box.setObjectName(QStringLiteral("slideshowNotShownMessage"));
    box.exec();
}

QString pictureNotRead(const QString &name)
{
    return QObject::tr("%1 cannot be shown: its picture cannot be read.").arg(name);
}

} // namespace

struct SlideshowSession::State
{
    bool running = false;
    QStringList files; // absolute paths
    SlideshowNavigation<MediaElement> navigation;
    int screen = 0;
    QSize screenSize;
    QPointer<QWidget> mainWindow;
    std::unique_ptr<FullScreenWindow> window;
    QPointer<QObject> frontAfterShow; // while the main window has not been shown yet
    // The information overlay's lines of the picture last asked about, read once for it.
    QString informationPath;
    QSize informationSize;
    QStringList informationLines;
    // The automatic advance: on while the user wants it, the timer armed for the file shown.
    bool advancing = false;
    std::unique_ptr<QTimer> advanceTimer;
    // Moves in progress: an element being shown may wait in an event loop of its own (a
    // message box), where the player's callback could otherwise delete it under its feet.
    int movesInProgress = 0;
};

// The free functions' way into the session.
struct SlideshowAccess
{
    static SlideshowSession::State *state()
    {
        return currentSession ? currentSession->m_state.get() : nullptr;
    }
    static SlideshowSession::State *running()
    {
        SlideshowSession::State *s = state();
        return s && s->running ? s : nullptr;
    }
    static void ended(const QString &name) { emit currentSession->slideshowEnded(name); }
};

namespace {

// Runs a move of the navigation, counted, so that a stop asked for meanwhile waits.
template <typename F>
void move(SlideshowSession::State *s, F f)
{
    ++s->movesInProgress;
    f();
    --s->movesInProgress;
    // Every file, however it was reached, has its full time.
    if (s->movesInProgress == 0 && s->advancing && s->running)
        s->advanceTimer->start(readSlideshowAdvanceSeconds() * 1000);
}

} // namespace

SlideshowSession::SlideshowSession() : m_state(std::make_unique<State>())
{
    Q_ASSERT(!currentSession);
    currentSession = this;
    m_state->advanceTimer = std::make_unique<QTimer>();
    m_state->advanceTimer->setSingleShot(true);
    connect(m_state->advanceTimer.get(), &QTimer::timeout, this, [] { advanceAutomatically(); });
}

SlideshowSession::~SlideshowSession()
{
    m_state->navigation.clear();
    if (m_state->mainWindow)
        m_state->mainWindow->setEnabled(true);
    m_state->window.reset();
    currentSession = nullptr;
}

SlideshowSession *SlideshowSession::instance()
{
    return currentSession;
}

void startSlideshow(const QString &folderPath, const QString &fileName, int screen, QWidget *mainWindow)
{
    SlideshowSession::State *s = SlideshowAccess::state();
    if (!s || s->running)
        return;
    s->running = true;
    // A sound the last slideshow left loaded (Escape pauses it) is not this one's to offer.
    StopPlayback();
    s->screen = screen;
    s->mainWindow = mainWindow;
    if (mainWindow)
        mainWindow->setEnabled(false);

    QRect geometry = screenGeometryAt(screen);
    if (geometry.isEmpty())
        geometry = QRect(0, 0, 1, 1);
    s->screenSize = geometry.size();
    if (!s->window)
        s->window = std::make_unique<FullScreenWindow>();
    s->window->setScreenSize(s->screenSize);
    s->window->move(geometry.topLeft());
    if (mainWindow && !mainWindow->isVisible())
        s->frontAfterShow = new FrontAfterShow(mainWindow, s->window.get());

    const QStringList names = collectNames(folderPath);
    s->files.clear();
    for (const QString &name : names)
        s->files.append(folderPath + u'/' + name);
    // Videos are drawn inside the window: it is readied for them while it is hidden.
    if (std::any_of(names.cbegin(), names.cend(), [](const QString &name) { return isVideoFile(name); }))
        readyVideoHost(s->window.get());
    const int index = fileName.isEmpty() ? 0 : int(names.indexOf(fileName));
    bool started = false;
    move(s, [&] {
        started = s->navigation.start(int(s->files.size()), index, [s](int i, bool withCompanion) {
            return createMediaElement(s->files, i, withCompanion);
        });
    });
    if (started)
        return;
    // Ending at once without a word looks like a key that did nothing.
    QString why;
    if (index < 0)
        why = QObject::tr("%1 cannot be shown: the slideshow shows pictures, videos and sounds, and the "
                          "files your viewers take.").arg(fileName);
    else if (names.isEmpty())
        why = QObject::tr("This folder holds no file that the slideshow can show.");
    else
        why = pictureNotRead(names.at(index));
    stopSlideshow();
    tellNotShown(why, mainWindow);
}

void showNextElement()
{
    if (SlideshowSession::State *s = SlideshowAccess::running())
        move(s, [s] { s->navigation.next(); });
}

void showPreviousElement()
{
    if (SlideshowSession::State *s = SlideshowAccess::running())
        move(s, [s] { s->navigation.previous(); });
}

void showFirstElement()
{
    if (SlideshowSession::State *s = SlideshowAccess::running())
        move(s, [s] { s->navigation.first(); });
}

void showLastElement()
{
    if (SlideshowSession::State *s = SlideshowAccess::running())
        move(s, [s] { s->navigation.last(); });
}

void skipFailedElement(const MediaElement *element)
{
    SlideshowSession::State *s = SlideshowAccess::running();
    if (!s || !element || s->navigation.current() != element)
        return;
    const QString path = element->fileInfo();
    const QPointer<QWidget> mainWindow = s->mainWindow;
    bool shown = false;
    move(s, [&] { shown = s->navigation.skipFailedCurrent(); });
    if (shown)
        return;
    stopSlideshow();
    tellNotShown(pictureNotRead(path.mid(path.lastIndexOf(u'/') + 1)), mainWindow);
}

void startAutomaticAdvance()
{
    if (SlideshowSession::State *s = SlideshowAccess::running()) {
        s->advancing = true;
        s->advanceTimer->start(readSlideshowAdvanceSeconds() * 1000);
    }
}

void stopAutomaticAdvance()
{
    if (SlideshowSession::State *s = SlideshowAccess::state()) {
        s->advancing = false;
        s->advanceTimer->stop();
    }
}

bool isAdvancingAutomatically()
{
    SlideshowSession::State *s = SlideshowAccess::running();
    return s && s->advancing;
}

QTimer *automaticAdvanceTimer()
{
    SlideshowSession::State *s = SlideshowAccess::state();
    return s ? s->advanceTimer.get() : nullptr;
}

void advanceAutomatically()
{
    SlideshowSession::State *s = SlideshowAccess::running();
    if (!s || !s->advancing)
        return;
    // Looked at again shortly: a sound that plays has not ended yet, and a move under way
    // (a message box of a command, say) must end first.
    constexpr int recheckMs = 500;
    if (s->movesInProgress > 0 || GetPlayStatus() == 1) {
        s->advanceTimer->start(recheckMs);
        return;
    }
    // A video's end moves on by itself (the player calls back), and that move arms the
    // timer again.
    if (qobject_cast<const VideoElement *>(s->navigation.current()))
        return;
    // No wrap-around: at the last file the advance has done its work.
    if (s->navigation.currentIndex() >= s->navigation.count() - 1) {
        stopAutomaticAdvance();
        return;
    }
    showNextElement();
}

void stopSlideshow()
{
    SlideshowSession::State *s = SlideshowAccess::running();
    if (!s)
        return;
    if (s->movesInProgress > 0) {
        // An element is being shown and waits in an event loop of its own: the stop comes
        // once it has returned.
        QTimer::singleShot(50, currentSession, [] { stopSlideshow(); });
        return;
    }
    stopAutomaticAdvance();
    s->running = false;
    const MediaElement *current = s->navigation.current();
    const bool hadCurrent = current != nullptr;
    const QString path = hadCurrent ? current->fileInfo() : QString();
    s->navigation.clear();
    s->files.clear();
    if (s->window) {
        s->window->hide();
        s->window->clearPicture();
    }
    delete s->frontAfterShow;
    if (s->mainWindow)
        s->mainWindow->setEnabled(true);
    s->mainWindow = nullptr;
    if (hadCurrent)
        SlideshowAccess::ended(path.mid(path.lastIndexOf(u'/') + 1));
}

void runUserCommand(const QString &program, const QStringList &arguments)
{
    SlideshowSession::State *s = SlideshowAccess::running();
    if (!s)
        return;
    const auto *image = qobject_cast<const ImageElement *>(s->navigation.current());
    if (!image)
        return;
    // The picture's own size, upright; 0 by 0 before its header is read.
    const QSize size = image->pictureSize().isValid() ? image->pictureSize() : QSize(0, 0);
    const QString file = image->fileInfo();
    slideshowExecute(program, arguments, s->screen, s->window.get(), false, file, size);
    // A stop that came while the command ran (its message box waits in an event loop)
    // must not leave the window on the screen.
    if (!SlideshowAccess::running() && s->window)
        s->window->hide();
}

QStringList currentPictureInformation()
{
    SlideshowSession::State *s = SlideshowAccess::running();
    if (!s)
        return {};
    const auto *image = qobject_cast<const ImageElement *>(s->navigation.current());
    if (!image)
        return {};
    const QString path = image->fileInfo();
    const QSize size = image->pictureSize();
    if (path != s->informationPath || size != s->informationSize) {
        const ExifInfo exif = readExifInfo(path);
        struct stat status;
        const qint64 fileSize = ::stat(encodeFileName(path).constData(), &status) == 0 ? qint64(status.st_size) : -1;
        std::optional<std::pair<double, double>> position;
        if (exif.position)
            position = std::make_pair(exif.position->latitude, exif.position->longitude);
        s->informationLines = informationLines(exif.camera, size.width(), size.height(), fileSize, position);
        s->informationPath = path;
        s->informationSize = size;
    }
    return s->informationLines;
}

bool isSlideshowRunning()
{
    return SlideshowAccess::running() != nullptr;
}

bool isSlideshowMoving()
{
    SlideshowSession::State *s = SlideshowAccess::state();
    return s && s->movesInProgress > 0;
}

bool isLastFileCurrent()
{
    SlideshowSession::State *s = SlideshowAccess::running();
    return s && s->navigation.currentIndex() == s->navigation.count() - 1;
}

MediaElement *currentMediaElement()
{
    SlideshowSession::State *s = SlideshowAccess::running();
    return s ? s->navigation.current() : nullptr;
}

int slideshowScreen()
{
    SlideshowSession::State *s = SlideshowAccess::state();
    return s ? s->screen : 0;
}

QSize slideshowScreenSize()
{
    SlideshowSession::State *s = SlideshowAccess::state();
    return s ? s->screenSize : QSize();
}

FullScreenWindow *slideshowWindow()
{
    SlideshowSession::State *s = SlideshowAccess::state();
    return s ? s->window.get() : nullptr;
}
