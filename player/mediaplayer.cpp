#include "player/mediaplayer.h"

#include "core/filepath.h"
#include "player/videowindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPointer>
#include <QRect>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <atomic>
#include <clocale>
#include <cstdint>
#include <optional>
#include <utility>

#include <dlfcn.h>
#include <sys/stat.h>

// "kestrune.player.info=true" in QT_LOGGING_RULES tells when a video's first picture is
// on the screen (the video test waits for it).
Q_LOGGING_CATEGORY(lcPlayer, "kestrune.player", QtWarningMsg)

namespace {

MediaPlayerSession *s_session = nullptr;
QString s_audioOutput;
QString s_videoOutput;
QString s_libraryName;
std::optional<bool> s_openGLForTesting;
QPointer<QWidget> s_host;

// Calls back on the GUI thread after the caller's own work is done, as the callback may
// navigate and play the next file itself.
void callBackLater(PlayerCallback callback, int request)
{
    if (callback)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [callback, request] { callback(request); },
            Qt::QueuedConnection);
}

// Every libmpv function the player calls. libmpv and the hundred libraries it pulls in
// are loaded at the first Play, not at every start of the program: most starts play
// nothing.
#define KESTRUNE_MPV_FUNCTIONS(F)                                                              \
    F(mpv_create) F(mpv_initialize) F(mpv_terminate_destroy) F(mpv_set_option)                 \
    F(mpv_set_option_string) F(mpv_set_property_string) F(mpv_command)                        \
    F(mpv_command_ret) F(mpv_free_node_contents) F(mpv_wait_event) F(mpv_set_property_async)    \
    F(mpv_set_wakeup_callback) F(mpv_render_context_create)                                    \
    F(mpv_render_context_set_update_callback) F(mpv_render_context_update)                     \
    F(mpv_render_context_render) F(mpv_render_context_report_swap) F(mpv_render_context_free)

struct Mpv
{
#define KESTRUNE_DECLARE(name) decltype(&::name) name = nullptr;
    KESTRUNE_MPV_FUNCTIONS(KESTRUNE_DECLARE)
#undef KESTRUNE_DECLARE
};

// libmpv's functions, resolved once for a library name; null when the library or one of
// its functions is missing. The library stays loaded: its threads may outlive a session.
const Mpv *loadMpv()
{
    static bool tried = false;
    static QString triedName;
    static std::optional<Mpv> loaded;
    const QString name = s_libraryName.isEmpty() ? QStringLiteral("libmpv.so.2") : s_libraryName;
    if (tried && triedName == name)
        return loaded ? &*loaded : nullptr;
    tried = true;
    triedName = name;
    loaded.reset();
    void *handle = ::dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qCWarning(lcPlayer) << "cannot load libmpv:" << ::dlerror();
        return nullptr;
    }
    Mpv mpv;
    bool complete = true;
#define KESTRUNE_RESOLVE(name)                                                                 \
    mpv.name = reinterpret_cast<decltype(mpv.name)>(::dlsym(handle, #name));                   \
    complete = complete && mpv.name;
    KESTRUNE_MPV_FUNCTIONS(KESTRUNE_RESOLVE)
#undef KESTRUNE_RESOLVE
    if (!complete) {
        qCWarning(lcPlayer) << name << "lacks functions the player needs";
        ::dlclose(handle);
        return nullptr;
    }
    loaded = mpv;
    return &*loaded;
}

bool openGLAvailable()
{
    if (s_openGLForTesting)
        return *s_openGLForTesting;
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    context.doneCurrent();
    return true;
}

// A message of the player's own, over the video host where there is one; it does not
// wait, as Play returns at once.
void tell(const QString &text)
{
    QWidget *parent = s_host && s_host->isVisible() ? s_host.data() : QApplication::activeWindow();
    auto *box = new QMessageBox(QMessageBox::Information, QGuiApplication::applicationDisplayName(), text,
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("playerMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

// One libmpv core that plays one file at a time, and the surface videos are drawn on.
// libmpv runs its own threads; its wakeup and update callbacks only post queued calls,
// and everything else, events, drawing and widgets alike, happens on the GUI thread.
class MediaPlayer : public QObject
{
public:
    MediaPlayer(MediaPlayerSession &session, const Mpv &mpv) : m_session(session), m_lib(mpv) {}
    ~MediaPlayer() override;

    bool start();
    bool play(PlayerCallback callback, const QString &path, const QRect &rectangle, bool isVideo);
    int status();
    void togglePause();
    void stopVideo(const QString &path);
    void stop();
    void prepare();

    // From the surfaces.
    void surfaceKey(int request);
    void surfaceReady();
    void surfaceFailed();
    void frameShown();

    const Mpv &lib() const { return m_lib; }
    mpv_handle *handle() const { return m_mpv; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        int64_t id = 0; // libmpv's playlist entry; 0 when nothing plays
        bool isVideo = false;
        PlayerCallback callback = nullptr;
        QString path;
    };
    // A video asked for before its surface could draw: loaded once the surface is ready.
    struct Pending
    {
        PlayerCallback callback = nullptr;
        QString path;
        QByteArray bytes;
    };

    int64_t entryId(const mpv_node &result) const;
    static void wakeUp(void *context);
    void drainEvents();
    bool load(PlayerCallback callback, const QString &path, const QByteArray &bytes, bool isVideo);
    void makeSurface();
    void showSurface(const QRect &rectangle, const QString &path);
    void placeSurface(QWidget *host);
    void hideSurface();
    void soundOnly();
    void tellSoundOnly();

    MediaPlayerSession &m_session;
    const Mpv &m_lib;
    mpv_handle *m_mpv = nullptr;
    QPointer<QWidget> m_surface;       // may be deleted with the host it sits in
    bool m_glSurface = false;          // m_surface draws the frames through OpenGL
    bool m_surfaceReady = false;       // and its libmpv render context is made
    bool m_soundOnly = false;          // no OpenGL: videos play their sound only
    bool m_preparing = false;          // the surface is up, unseen, only to get ready
    bool m_tellSoundOnly = false;      // videos will play their sound only: not said yet
    std::unique_ptr<VideoWindow> m_window; // the surface's host when none was set
    Entry m_current;
    std::optional<Pending> m_pending;
    int64_t m_startingId = 0; // the entry whose file libmpv is opening
    QHash<int64_t, QString> m_paths; // the paths of the entries that have not ended
    bool m_paused = false;    // set by this player alone
    bool m_awaitingFrame = false;
    bool m_restartPending = false; // the current video is loaded; its playback has not begun
    std::atomic<bool> m_drainPosted{false};
};

namespace {

// Page Down, Page Up and Escape ask the caller to move or stop, Space pauses; every other
// key goes on to the host (the slideshow's own keys, such as its overlay's).
bool takeVideoKey(MediaPlayer &player, QKeyEvent *event)
{
    if (event->matches(QKeySequence::MoveToNextPage))
        player.surfaceKey(0);
    else if (event->matches(QKeySequence::MoveToPreviousPage))
        player.surfaceKey(1);
    else if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        player.surfaceKey(2);
    else if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier)
        player.togglePause();
    else
        return false;
    return true;
}

// Draws libmpv's frames through its OpenGL render API into the widget's framebuffer,
// which Qt composes into the window it sits in, on X11 and Wayland alike.
class GlSurface : public QOpenGLWidget
{
public:
    explicit GlSurface(MediaPlayer &player) : m_player(player)
    {
        setObjectName(QStringLiteral("videoSurface"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::BlankCursor);
        connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
            if (!m_render)
                return;
            m_player.lib().mpv_render_context_report_swap(m_render);
            if (std::exchange(m_drewFrame, false))
                m_player.frameShown();
        });
    }

    // Frames drawn from now on are the new file's: one libmpv had before is not.
    void forgetFrame()
    {
        m_frameWaiting = false;
        m_drewFrame = false;
    }

    ~GlSurface() override
    {
        // QOpenGLWidget destroys its context after this: its signal must not reach a
        // surface that is gone.
        disconnect(m_contextEnds);
        makeCurrent();
        freeRender();
        doneCurrent();
    }

protected:
    void initializeGL() override
    {
        freeRender();
        mpv_opengl_init_params gl{&GlSurface::procAddress, nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (m_player.lib().mpv_render_context_create(&m_render, m_player.handle(), params) < 0) {
            m_render = nullptr;
            QMetaObject::invokeMethod(this, [this] { m_player.surfaceFailed(); }, Qt::QueuedConnection);
            return;
        }
        m_player.lib().mpv_render_context_set_update_callback(m_render, &GlSurface::updateWanted, this);
        // A context Qt makes anew (the widget moved to another window) needs a render
        // context of its own; the old one goes with the old GL context.
        disconnect(m_contextEnds);
        m_contextEnds = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
                [this] {
                    makeCurrent();
                    freeRender();
                    doneCurrent();
                },
                Qt::DirectConnection);
        QMetaObject::invokeMethod(this, [this] { m_player.surfaceReady(); }, Qt::QueuedConnection);
    }

    void paintGL() override
    {
        if (!m_render) {
            context()->functions()->glClearColor(0, 0, 0, 1);
            context()->functions()->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        const qreal ratio = devicePixelRatioF();
        mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * ratio), int(height() * ratio), 0};
        int flipY = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        m_player.lib().mpv_render_context_render(m_render, params);
        m_drewFrame = m_drewFrame || std::exchange(m_frameWaiting, false);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (!takeVideoKey(m_player, event))
            event->ignore();
    }

private:
    static void *procAddress(void *, const char *name)
    {
        QOpenGLContext *context = QOpenGLContext::currentContext();
        return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
    }

    // On one of libmpv's threads: only posts.
    static void updateWanted(void *context)
    {
        auto *surface = static_cast<GlSurface *>(context);
        QMetaObject::invokeMethod(surface, [surface] { surface->takeUpdate(); }, Qt::QueuedConnection);
    }

    // libmpv's core may wait until this thread has drawn what it asked for (a video output
    // that starts): every update is answered, by a repaint, or, where the surface is not
    // shown, by taking the frame without drawing it.
    void takeUpdate()
    {
        if (!m_render)
            return;
        const bool frame = m_player.lib().mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME;
        if (isVisible()) {
            m_frameWaiting = m_frameWaiting || frame;
            update();
        } else if (frame) {
            makeCurrent();
            mpv_opengl_fbo fbo{int(defaultFramebufferObject()), 1, 1, 0};
            int skip = 1;
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            m_player.lib().mpv_render_context_render(m_render, params);
            doneCurrent();
        }
    }

    void freeRender()
    {
        if (!m_render)
            return;
        // No update may post to this widget once the render context is gone.
        m_player.lib().mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
        m_player.lib().mpv_render_context_free(m_render);
        m_render = nullptr;
    }

    MediaPlayer &m_player;
    mpv_render_context *m_render = nullptr;
    QMetaObject::Connection m_contextEnds;
    bool m_frameWaiting = false; // libmpv has a new frame to draw
    bool m_drewFrame = false;    // and it was drawn; told once it is on the screen
};

// Where videos play to no picture: the file's name in the middle of a black surface,
// with why no picture comes, so that a video's sound never plays to a black screen.
class NameSurface : public QWidget
{
public:
    explicit NameSurface(MediaPlayer &player) : m_player(player)
    {
        setObjectName(QStringLiteral("videoSurface"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void setTexts(const QString &name, const QString &note)
    {
        m_name = name;
        m_note = note;
        update();
    }
    QString name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(qMax(12, height() / 30));
        painter.setFont(font);
        QRect upper = rect();
        upper.setBottom(height() / 2);
        painter.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, m_name);
        font.setPixelSize(qMax(10, height() / 50));
        painter.setFont(font);
        painter.drawText(rect().adjusted(0, height() / 2 + height() / 60, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                         m_note);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (!takeVideoKey(m_player, event))
            event->ignore();
    }

private:
    MediaPlayer &m_player;
    QString m_name;
    QString m_note;
};

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

MediaPlayer::~MediaPlayer()
{
    // The render context goes before the core, with the surface; no wakeup may post to
    // this object once it is gone.
    delete m_surface.data();
    m_window.reset();
    if (m_mpv) {
        m_lib.mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        m_lib.mpv_terminate_destroy(m_mpv);
    }
}

bool MediaPlayer::start()
{
    // libmpv refuses to start under a locale whose decimal point is not '.', and
    // QApplication has set the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = m_lib.mpv_create();
    if (!m_mpv)
        return false;
    const QByteArray videoOutput = s_videoOutput.isEmpty() ? QByteArray("libmpv") : s_videoOutput.toUtf8();
    const std::pair<const char *, QByteArray> options[] = {
        {"ao", s_audioOutput.toUtf8()},
        // Frames go to the render context of the surface, which draws them in the
        // slideshow's own window: no window of libmpv's own, on any window system.
        {"vo", videoOutput},
        // Where no sound device opens, audio still runs its course in silence, so
        // pausing and the status behave as they do with sound.
        {"audio-fallback-to-null", "yes"},
        {"idle", "yes"},
        // The video output stays between files, and with it the renderer's compiled
        // shaders: a software OpenGL takes a tenth of a second to make them again.
        {"force-window", s_videoOutput.isEmpty() ? "yes" : ""},
        {"keep-open", "no"},
        // Keys belong to Qt; libmpv binds none.
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
        {"osc", "no"},
        // A media file plays as itself: no scripts, no web look-ups, and neither the
        // files nor the addresses that a playlist or a reference in its place names.
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"access-references", "no"},
    };
    for (const auto &[name, value] : options)
        if (!value.isEmpty())
            m_lib.mpv_set_option_string(m_mpv, name, value.constData());
    if (m_lib.mpv_initialize(m_mpv) < 0)
        return false;
    m_lib.mpv_set_wakeup_callback(m_mpv, &MediaPlayer::wakeUp, this);
    return true;
}

bool MediaPlayer::play(PlayerCallback callback, const QString &path, const QRect &rectangle, bool isVideo)
{
    m_current = {};
    m_pending.reset();
    m_awaitingFrame = false;
    m_restartPending = false;
    if (!isVideo)
        hideSurface();
    // Only a plain file: libmpv would play a folder's files as a playlist. A file that
    // cannot play still ends what played before, as any new file does.
    QByteArray bytes = encodeFileName(path);
    struct stat status;
    if (bytes.isEmpty() || ::stat(bytes.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        stop();
        return false;
    }
    // A leading "/" keeps libmpv from reading the name as a URL or a protocol.
    if (!bytes.startsWith('/'))
        bytes.prepend("./");
    if (isVideo) {
        makeSurface();
        tellSoundOnly();
        showSurface(rectangle, path);
        if (m_glSurface && !m_surfaceReady) {
            // libmpv's video output needs the render context, made once the surface's
            // window can draw: what plays now stops, and the video loads then.
            const char *command[] = {"stop", nullptr};
            m_lib.mpv_command(m_mpv, command);
            m_pending = Pending{callback, path, bytes};
            return true;
        }
    }
    return load(callback, path, bytes, isVideo);
}

bool MediaPlayer::load(PlayerCallback callback, const QString &path, const QByteArray &bytes, bool isVideo)
{
    // An audio file's cover picture opens no window; a new file plays even where the
    // previous one was paused.
    m_lib.mpv_set_property_string(m_mpv, "vid", isVideo ? "auto" : "no");
    const char *command[] = {"loadfile", bytes.constData(), "replace", nullptr};
    mpv_node result;
    if (m_lib.mpv_command_ret(m_mpv, command, &result) < 0) {
        stop();
        return false;
    }
    const int64_t id = entryId(result);
    m_lib.mpv_free_node_contents(&result);
    if (id <= 0) {
        // Without its entry, the file's end could not be told from the end of the file it
        // replaced.
        stop();
        return false;
    }
    m_current = {id, isVideo, callback, path};
    m_paths.insert(id, path);
    m_lib.mpv_set_property_string(m_mpv, "pause", "no");
    m_paused = false;
    return true;
}

int MediaPlayer::status()
{
    if (m_pending)
        return 1;
    if (m_current.id == 0)
        return 0;
    return m_paused ? 2 : 1;
}

void MediaPlayer::togglePause()
{
    if (m_current.id == 0)
        return;
    // Not waited for: the core may itself be waiting for this thread to draw (a video
    // output that starts), and this player alone pauses and resumes.
    m_paused = !m_paused;
    int flag = m_paused;
    m_lib.mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MediaPlayer::stopVideo(const QString &path)
{
    if ((m_current.isVideo && m_current.path == path) || (m_pending && m_pending->path == path))
        stop();
}

void MediaPlayer::stop()
{
    m_current = {};
    m_pending.reset();
    m_awaitingFrame = false;
    m_restartPending = false;
    const char *command[] = {"stop", nullptr};
    m_lib.mpv_command(m_mpv, command);
    hideSurface();
}

void MediaPlayer::prepare()
{
    QWidget *host = s_host.data();
    if (!host || !host->isVisible())
        return;
    makeSurface();
    if (!m_glSurface || m_surfaceReady || m_surface->isVisible())
        return;
    // OpenGL and libmpv's renderer start once the surface is on a window that shows: one
    // pixel of it, under the host's own children.
    placeSurface(host);
    m_surface->setGeometry(0, 0, 1, 1);
    m_surface->lower();
    m_surface->show();
    m_preparing = true;
}

void MediaPlayer::surfaceKey(int request)
{
    const PlayerCallback callback = m_pending ? m_pending->callback : m_current.isVideo ? m_current.callback : nullptr;
    if (callback)
        callback(request);
}

void MediaPlayer::surfaceReady()
{
    m_surfaceReady = true;
    if (std::exchange(m_preparing, false) && !m_pending && !m_current.isVideo)
        m_surface->hide();
    if (!m_pending)
        return;
    const Pending pending = *std::exchange(m_pending, std::nullopt);
    if (!load(pending.callback, pending.path, pending.bytes, true)) {
        emit m_session.playbackFailed(pending.path);
        callBackLater(pending.callback, 0);
    }
}

void MediaPlayer::surfaceFailed()
{
    qCWarning(lcPlayer) << "libmpv cannot draw with this display's OpenGL";
    soundOnly();
    if (m_pending) {
        tellSoundOnly();
        surfaceReady();
    }
}

void MediaPlayer::frameShown()
{
    if (!m_awaitingFrame || !m_current.isVideo)
        return;
    m_awaitingFrame = false;
    qCInfo(lcPlayer) << "first frame shown:" << m_current.path;
    emit m_session.videoFrameShown(m_current.path);
}

// Where no OpenGL context can be made: said once, and every video from then on plays its
// sound under its name, for as long as it lasts.
void MediaPlayer::soundOnly()
{
    const bool visible = m_surface && m_surface->isVisible();
    QWidget *host = m_surface ? m_surface->parentWidget() : nullptr;
    delete m_surface.data();
    m_soundOnly = true;
    // Frames decoded to nothing keep a video's own length, with or without sound.
    m_lib.mpv_set_property_string(m_mpv, "vo", "null");
    m_glSurface = false;
    m_surfaceReady = true;
    auto *surface = new NameSurface(*this);
    m_surface = surface;
    if (host) {
        surface->setParent(host);
        surface->setGeometry(host->rect());
        if (visible) {
            surface->show();
            surface->raise();
            surface->setFocus();
        }
    }
    m_tellSoundOnly = true;
}

// Said as the first video plays, not while the player readies itself before one.
void MediaPlayer::tellSoundOnly()
{
    if (std::exchange(m_tellSoundOnly, false))
        tell(QCoreApplication::translate("MediaPlayer",
                                         "Videos cannot be shown on this display: no OpenGL context can be made "
                                         "for them. Their sound plays."));
}

void MediaPlayer::makeSurface()
{
    if (m_surface)
        return;
    if (!s_videoOutput.isEmpty() || m_soundOnly) {
        // Test outputs draw nothing.
        m_surface = new NameSurface(*this);
    } else if (openGLAvailable()) {
        m_surface = new GlSurface(*this);
        m_glSurface = true;
        m_surfaceReady = false;
    } else {
        soundOnly();
    }
}

void MediaPlayer::showSurface(const QRect &rectangle, const QString &path)
{
    QWidget *host = s_host.data();
    if (!host) {
        if (!m_window) {
            m_window = std::make_unique<VideoWindow>();
            QObject::connect(m_window.get(), &VideoWindow::closeRequested, this, [this] { surfaceKey(2); });
        }
        host = m_window.get();
        m_window->showOn(rectangle);
    }
    placeSurface(host);
    m_preparing = false;
    if (auto *names = dynamic_cast<NameSurface *>(m_surface.data()))
        names->setTexts(nameOf(path), QString());
    m_surface->setGeometry(host->rect());
    m_surface->show();
    m_surface->raise();
    m_surface->setFocus();
}

void MediaPlayer::placeSurface(QWidget *host)
{
    if (m_surface->parentWidget() == host)
        return;
    if (QWidget *old = m_surface->parentWidget())
        old->removeEventFilter(this);
    m_surface->setParent(host);
    host->installEventFilter(this);
}

void MediaPlayer::hideSurface()
{
    if (m_surface && m_surface->isVisible()) {
        QWidget *host = m_surface->parentWidget();
        const bool hadFocus = m_surface->hasFocus();
        m_surface->hide();
        // The keys go back to the host, which shows what comes next.
        if (host && hadFocus && host != m_window.get())
            host->setFocus();
    }
    if (m_window)
        m_window->hide();
}

bool MediaPlayer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_surface && !m_preparing && watched == m_surface->parentWidget())
        m_surface->setGeometry(m_surface->parentWidget()->rect());
    return false;
}

int64_t MediaPlayer::entryId(const mpv_node &result) const
{
    if (result.format == MPV_FORMAT_NODE_MAP)
        for (int i = 0; i < result.u.list->num; ++i)
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0
                && result.u.list->values[i].format == MPV_FORMAT_INT64)
                return result.u.list->values[i].u.int64;
    return 0;
}

// On one of libmpv's threads: only posts, at most one drain at a time.
void MediaPlayer::wakeUp(void *context)
{
    auto *player = static_cast<MediaPlayer *>(context);
    if (!player->m_drainPosted.exchange(true))
        QMetaObject::invokeMethod(player, [player] { player->drainEvents(); }, Qt::QueuedConnection);
}

void MediaPlayer::drainEvents()
{
    m_drainPosted = false; // before reading, so a wakeup from now on posts again
    Entry endedVideo;
    for (;;) {
        const mpv_event *event = m_lib.mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        if (event->event_id == MPV_EVENT_START_FILE) {
            m_startingId = static_cast<const mpv_event_start_file *>(event->data)->playlist_entry_id;
        } else if (event->event_id == MPV_EVENT_FILE_LOADED) {
            // The path as it was given, known by its entry: no call here waits for the
            // core, which may be waiting for this thread to draw the video's first frame.
            emit m_session.playbackStarted(m_paths.value(m_startingId));
            if (m_current.isVideo && m_startingId == m_current.id) {
                if (auto *names = dynamic_cast<NameSurface *>(m_surface.data())) {
                    names->setTexts(nameOf(m_current.path),
                                    m_soundOnly ? QCoreApplication::translate(
                                                      "MediaPlayer", "Its picture cannot be shown on this display.")
                                                : QString());
                    m_awaitingFrame = true;
                    frameShown();
                } else {
                    // libmpv may still draw its empty (black) window between loading the
                    // file and its first picture: the frame that counts comes once
                    // playback has begun.
                    m_restartPending = true;
                }
            }
        } else if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
            if (std::exchange(m_restartPending, false) && m_current.isVideo) {
                m_awaitingFrame = true;
                if (auto *gl = dynamic_cast<GlSurface *>(m_surface.data()))
                    gl->forgetFrame();
            }
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            const auto *end = static_cast<const mpv_event_end_file *>(event->data);
            m_paths.remove(end->playlist_entry_id);
            // Files this player replaced or stopped itself end too, long after.
            if (end->playlist_entry_id != m_current.id)
                continue;
            const Entry ended = std::exchange(m_current, {});
            m_awaitingFrame = false;
            m_restartPending = false;
            if (end->reason != MPV_END_FILE_REASON_EOF)
                emit m_session.playbackFailed(ended.path);
            if (ended.isVideo) {
                hideSurface();
                endedVideo = ended;
            }
        }
    }
    // After the loop, so that a callback that plays the next file finds no events of this
    // drain half read.
    if (endedVideo.callback)
        endedVideo.callback(0);
}

MediaPlayerSession::MediaPlayerSession()
{
    Q_ASSERT(!s_session);
    s_session = this;
}

MediaPlayerSession::~MediaPlayerSession()
{
    m_player.reset();
    if (s_session == this)
        s_session = nullptr;
}

// The session's player; with start, libmpv is loaded and starts on first use. nullptr
// without a session or when libmpv is missing or cannot start, which the first try says.
MediaPlayer *sessionPlayer(bool start)
{
    if (!s_session)
        return nullptr;
    MediaPlayerSession &session = *s_session;
    if (start && !session.m_player && !session.m_startFailed) {
        const Mpv *mpv = loadMpv();
        if (mpv) {
            session.m_player = std::make_unique<MediaPlayer>(session, *mpv);
            if (!session.m_player->start())
                session.m_player.reset();
        }
        if (!session.m_player) {
            session.m_startFailed = true;
            tell(mpv ? QCoreApplication::translate("MediaPlayer",
                                                   "Kestrune cannot play sound or video files: the media player "
                                                   "libmpv does not start.")
                     : QCoreApplication::translate("MediaPlayer",
                                                   "Kestrune cannot play sound or video files: the media player "
                                                   "library libmpv.so.2 is not installed (Debian package libmpv2)."));
        }
    }
    return session.m_player.get();
}

int Play(PlayerCallback callback, const QString &path, int x, int y, int width, int height,
         bool isVideo)
{
    MediaPlayer *player = sessionPlayer(true);
    if (player && player->play(callback, path, QRect(x, y, width, height), isVideo))
        return 0;
    if (s_session)
        emit s_session->playbackFailed(path);
    if (isVideo)
        callBackLater(callback, 0);
    return -1;
}

int GetPlayStatus()
{
    MediaPlayer *player = sessionPlayer(false);
    return player ? player->status() : 0;
}

void ToggleAudioStatus()
{
    if (MediaPlayer *player = sessionPlayer(false))
        player->togglePause();
}

void StopVideo(const QString &path)
{
    if (MediaPlayer *player = sessionPlayer(false))
        player->stopVideo(path);
}

void StopPlayback()
{
    if (MediaPlayer *player = sessionPlayer(false))
        player->stop();
}

void PrepareVideo()
{
    // Quietly: a missing libmpv is told when a file is played.
    if (s_session && s_host && loadMpv())
        if (MediaPlayer *player = sessionPlayer(true))
            player->prepare();
}

void setVideoHost(QWidget *host)
{
    s_host = host;
}

void readyVideoHost(QWidget *host)
{
    setVideoHost(host);
    // The first OpenGL widget in a shown window makes Qt create the window anew: on Wayland
    // the new one loses its full-screen state, on X11 the keyboard focus (Escape and the page
    // keys then reach nobody). Readied while hidden, the window is made for OpenGL once.
    if (!host || host->isVisible() || !s_videoOutput.isEmpty() || host->findChild<QOpenGLWidget *>())
        return;
    if (!openGLAvailable())
        return;
    // Qt draws a window that holds an OpenGL widget through OpenGL from the moment the
    // window is made; this one never shows and never draws.
    auto *anchor = new QOpenGLWidget(host);
    anchor->setObjectName(QStringLiteral("videoHostAnchor"));
    anchor->hide();
}

void setPlayerLibraryForTesting(const QString &fileName)
{
    s_libraryName = fileName;
}

void setPlayerOpenGLForTesting(bool available)
{
    s_openGLForTesting = available;
}

void setPlayerOutputsForTesting(const QString &audioOutput, const QString &videoOutput)
{
    s_audioOutput = audioOutput;
    s_videoOutput = videoOutput;
}
