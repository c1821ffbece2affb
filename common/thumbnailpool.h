// Thumbnails made on worker threads, one per core, and handed to the GUI thread.
#pragma once

#include "common/sharedthumbnailcache.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <atomic>

// What a worker makes of one file: the desktop's shared thumbnail when a valid one is
// there; else the picture read by readPicture(), written back to the shared cache (or,
// for a picture that cannot be decoded, to the cache's fail folder) and fitted into the
// box with the fast transformation. Workers touch images and files only; every result
// reaches the pool's thread as a queued call, so callers place it there.
class ThumbnailPool : public QObject
{
    Q_OBJECT
public:
    // threads 0: one per core.
    explicit ThumbnailPool(int threads = 0, QObject *parent = nullptr);
    // Cancels what is queued and waits for the workers: no result arrives after this.
    ~ThumbnailPool() override;
    ThumbnailPool(const ThumbnailPool &) = delete;
    ThumbnailPool &operator=(const ThumbnailPool &) = delete;

    // How many requests callers keep in flight: one in the making per worker and one
    // waiting for each, so that no worker sits idle while the GUI thread is busy (or not
    // scheduled) and cannot hand out the next. A waiting request holds no picture; one
    // cancelled before it starts costs nothing.
    int capacity() const;

    // Starts making the thumbnail of the file at path (exact bytes, see decodeFileName)
    // fitted into box (device pixels). thumbnailReady(ticket, ...) follows unless the
    // request is cancelled first.
    void request(quint64 ticket, const QString &path, const QSize &box);
    // Every request made so far is dropped: a worker that has not begun one skips it, a
    // finished one's result is not delivered.
    void cancelAll();

    // Requests whose results (delivered or dropped) have not come back yet.
    int inFlight() const { return m_inFlight; }

    void setSharedCache(const SharedThumbnailCache &cache) { m_cache = cache; }
    const SharedThumbnailCache &sharedCache() const { return m_cache; }

    struct Result
    {
        QImage image;              // null: no thumbnail, the placeholder stays
        bool fromSharedCache = false;
    };
    // The work of one request, on the calling thread.
    static Result make(const QString &path, const QSize &box, const SharedThumbnailCache &cache);

signals:
    void thumbnailReady(quint64 ticket, const QImage &image, bool fromSharedCache);
    // A request came back, delivered or cancelled: there is room for another.
    void requestDone();
    // Nothing in flight any more.
    void idle();

private:
    void deliver(quint64 ticket, quint64 generation, const Result &result);

    QThreadPool m_threads;
    SharedThumbnailCache m_cache;
    std::atomic<quint64> m_generation{0};
    int m_inFlight = 0;
};
