#include "player/mediaplayer.h"

#include "core/filepath.h"
#include "player/videowindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QRect>

#include <mpv/client.h>

#include <atomic>
#include <clocale>
#include <cstdint>
#include <utility>

#include <sys/stat.h>

namespace {

MediaPlayerSession *s_session = nullptr;
QString s_audioOutput;
QString s_videoOutput;

// Calls back on the GUI thread after the caller's own work is done, as the callback may
// navigate and play the next file itself.
void callBackLater(PlayerCallback callback, int request)
{
    if (callback)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [callback, request] { callback(request); },
            Qt::QueuedConnection);
}

} // namespace

// One libmpv core that plays one file at a time, and the window videos play in. libmpv
// runs its own threads; its wakeup callback only posts a queued call, and everything
// else, events and widgets alike, happens on the GUI thread.
class MediaPlayer : public QObject
{
public:
    explicit MediaPlayer(MediaPlayerSession &session) : m_session(session) {}

    ~MediaPlayer() override
    {
        if (m_mpv) {
            // No wakeup may post to this object once it is gone, and the core must let go
            // of the window it draws into before the window is deleted.
            mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
            mpv_terminate_destroy(m_mpv);
        }
    }

    bool start()
    {
        // libmpv refuses to start under a locale whose decimal point is not '.', and
        // QApplication has set the user's locale.
        std::setlocale(LC_NUMERIC, "C");
        m_mpv = mpv_create();
        if (!m_mpv)
            return false;
        m_window.reset(new VideoWindow);
        QObject::connect(m_window.get(), &VideoWindow::requested, this,
                         [this](int request) { finishVideo(request); });
        QObject::connect(m_window.get(), &VideoWindow::pauseToggled, this,
                         [this] { togglePause(); });

        int64_t window = static_cast<int64_t>(m_window->winId());
        mpv_set_option(m_mpv, "wid", MPV_FORMAT_INT64, &window);
        QByteArray videoOutput = s_videoOutput.toUtf8();
        QByteArray gpuContext;
        if (videoOutput.isEmpty() && QGuiApplication::platformName() == "xcb") {
            // Only drivers that draw into the window given. Left to choose, libmpv takes a
            // window of its own: sdl where no accelerated driver works (virtual machines,
            // Xvfb), a Wayland surface beside XWayland. Named, the X11 EGL context also
            // serves on a software renderer, which probing would pass over.
            videoOutput = "gpu,xv,x11";
            gpuContext = "x11egl";
        }
        const std::pair<const char *, QByteArray> options[] = {
            {"ao", s_audioOutput.toUtf8()},
            {"vo", videoOutput},
            {"gpu-context", gpuContext},
            // Where no sound device opens, audio still runs its course in silence, so
            // pausing and the status behave as they do with sound.
            {"audio-fallback-to-null", "yes"},
            {"idle", "yes"},
            {"keep-open", "no"},
            // The window's keys belong to Qt; libmpv neither binds keys nor takes them
            // or the mouse from the window it draws into.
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
                mpv_set_option_string(m_mpv, name, value.constData());
        if (mpv_initialize(m_mpv) < 0)
            return false;
        mpv_set_wakeup_callback(m_mpv, &MediaPlayer::wakeUp, this);
        return true;
    }

    bool play(PlayerCallback callback, const QString &path, const QRect &rectangle, bool isVideo)
    {
        m_current = {};
        if (!isVideo)
            m_window->hide();
        // Only a plain file: libmpv would play a folder's files as a playlist. A file
        // that cannot play still ends what played before, as any new file does.
        QByteArray bytes = encodeFileName(path);
        struct stat status;
        if (bytes.isEmpty() || ::stat(bytes.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
            stop();
            return false;
        }
        // A leading "/" keeps libmpv from reading the name as a URL or a protocol.
        if (!bytes.startsWith('/'))
            bytes.prepend("./");
        // An audio file's cover picture opens no window; a new file plays even where the
        // previous one was paused.
        mpv_set_property_string(m_mpv, "vid", isVideo ? "auto" : "no");
        const char *command[] = {"loadfile", bytes.constData(), "replace", nullptr};
        mpv_node result;
        if (mpv_command_ret(m_mpv, command, &result) < 0)
            return false;
        const int64_t id = entryId(result);
        mpv_free_node_contents(&result);
        if (id <= 0) {
            // Without its entry, the file's end could not be told from the end of the
            // file it replaced.
            stop();
            return false;
        }
        m_current = {id, isVideo, callback, path};
        mpv_set_property_string(m_mpv, "pause", "no");
        if (isVideo)
            m_window->showOn(rectangle);
        return true;
    }

    int status()
    {
        if (m_current.id == 0)
            return 0;
        int paused = 0;
        mpv_get_property(m_mpv, "pause", MPV_FORMAT_FLAG, &paused);
        return paused ? 2 : 1;
    }

    void togglePause()
    {
        if (m_current.id == 0)
            return;
        const char *command[] = {"cycle", "pause", nullptr};
        mpv_command(m_mpv, command);
    }

private:
    struct Entry
    {
        int64_t id = 0; // libmpv's playlist entry; 0 when nothing plays
        bool isVideo = false;
        PlayerCallback callback = nullptr;
        QString path;
    };

    static int64_t entryId(const mpv_node &result)
    {
        if (result.format == MPV_FORMAT_NODE_MAP)
            for (int i = 0; i < result.u.list->num; ++i)
                if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0
                    && result.u.list->values[i].format == MPV_FORMAT_INT64)
                    return result.u.list->values[i].u.int64;
        return 0;
    }

    // On one of libmpv's threads: only posts, at most one drain at a time.
    static void wakeUp(void *context)
    {
        auto *player = static_cast<MediaPlayer *>(context);
        if (!player->m_drainPosted.exchange(true))
            QMetaObject::invokeMethod(player, [player] { player->drainEvents(); },
                                      Qt::QueuedConnection);
    }

    void drainEvents()
    {
        m_drainPosted = false; // before reading, so a wakeup from now on posts again
        Entry endedVideo;
        for (;;) {
            const mpv_event *event = mpv_wait_event(m_mpv, 0);
            if (event->event_id == MPV_EVENT_NONE)
                break;
            if (event->event_id == MPV_EVENT_FILE_LOADED) {
                char *path = nullptr;
                mpv_get_property(m_mpv, "path", MPV_FORMAT_STRING, &path);
                emit m_session.playbackStarted(path ? decodeFileName(QByteArray(path)) : QString());
                mpv_free(path);
            } else if (event->event_id == MPV_EVENT_END_FILE) {
                const auto *end = static_cast<const mpv_event_end_file *>(event->data);
                // Files this player replaced or stopped itself end too, long after.
                if (end->playlist_entry_id != m_current.id)
                    continue;
                const Entry ended = std::exchange(m_current, {});
                if (end->reason != MPV_END_FILE_REASON_EOF)
                    emit m_session.playbackFailed(ended.path);
                if (ended.isVideo) {
                    m_window->hide();
                    endedVideo = ended;
                }
            }
        }
        // After the loop, so that a callback that plays the next file finds no events of
        // this drain half read.
        if (endedVideo.callback)
            endedVideo.callback(0);
    }

    void stop()
    {
        const char *command[] = {"stop", nullptr};
        mpv_command(m_mpv, command);
        m_window->hide();
    }

    // The video window's keys: playback stops and the window hides before the caller,
    // which may play the next file at once, hears of it.
    void finishVideo(int request)
    {
        if (!m_current.isVideo)
            return;
        const Entry ended = std::exchange(m_current, {});
        stop();
        if (ended.callback)
            ended.callback(request);
    }

    MediaPlayerSession &m_session;
    mpv_handle *m_mpv = nullptr;
    std::unique_ptr<VideoWindow> m_window;
    Entry m_current;
    std::atomic<bool> m_drainPosted{false};
};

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

// The session's player; with start, libmpv starts on first use. nullptr without a session
// or when libmpv cannot start.
MediaPlayer *sessionPlayer(bool start)
{
    if (!s_session)
        return nullptr;
    MediaPlayerSession &session = *s_session;
    if (start && !session.m_player && !session.m_startFailed) {
        session.m_player = std::make_unique<MediaPlayer>(session);
        if (!session.m_player->start()) {
            session.m_player.reset();
            session.m_startFailed = true;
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
    if (player)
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

void setPlayerOutputsForTesting(const QString &audioOutput, const QString &videoOutput)
{
    s_audioOutput = audioOutput;
    s_videoOutput = videoOutput;
}
