// Thumbnails made on worker threads.
#include "common/thumbnailpool.h"

#include "common/picturereader.h"
#include "core/mediakinds.h"
#include "core/sharedthumbnails.h"

#include <QThread>

ThumbnailPool::ThumbnailPool(int threads, QObject *parent) : QObject(parent)
{
    raiseAllocationLimitOnce();
    m_threads.setMaxThreadCount(threads > 0 ? threads : qMax(1, QThread::idealThreadCount()));
    // Workers that sit idle for long give their memory back; a folder's worth of
    // thumbnails keeps them busy well within this.
    m_threads.setExpiryTimeout(10000);
}

ThumbnailPool::~ThumbnailPool()
{
    cancelAll();
    m_threads.clear();
    m_threads.waitForDone();
}

int ThumbnailPool::capacity() const
{
    return 2 * m_threads.maxThreadCount();
}

void ThumbnailPool::request(quint64 ticket, const QString &path, const QSize &box)
{
    ++m_inFlight;
    const quint64 generation = m_generation.load();
    const SharedThumbnailCache cache = m_cache;
    m_threads.start([this, ticket, path, box, generation, cache] {
        Result result;
        if (generation == m_generation.load())
            result = make(path, box, cache);
        // Queued to this object: were it destroyed first, the destructor would have waited
        // for this worker, and Qt drops calls queued to an object that is gone.
        QMetaObject::invokeMethod(
            this, [this, ticket, generation, result] { deliver(ticket, generation, result); },
            Qt::QueuedConnection);
    });
}

void ThumbnailPool::cancelAll()
{
    ++m_generation;
}

void ThumbnailPool::deliver(quint64 ticket, quint64 generation, const Result &result)
{
    --m_inFlight;
    if (generation == m_generation.load())
        emit thumbnailReady(ticket, result.image, result.fromSharedCache);
    emit requestDone();
    if (m_inFlight == 0)
        emit idle();
}

namespace {

QImage fitted(const QImage &image, const QSize &box)
{
    // A side keeps at least a pixel, or a panorama of a strip would fit into nothing.
    const QSize size = image.size().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Whether a read failure says the file is a picture that cannot be shown, as opposed to
// one the program could not get at (which may change without the file changing).
bool isLastingFailure(Picture::Failure failure)
{
    return failure == Picture::Failure::CannotDecode || failure == Picture::Failure::TooLarge;
}

} // namespace

ThumbnailPool::Result ThumbnailPool::make(const QString &path, const QSize &box, const SharedThumbnailCache &cache)
{
    Result result;
    if (box.isEmpty())
        return result;
    const int longest = qMax(box.width(), box.height());
    const bool shared = !cache.contains(path);
    const SharedThumbnailCache::Source source = shared ? SharedThumbnailCache::sourceOf(path)
                                                       : SharedThumbnailCache::Source();
    if (source.valid) {
        const QImage stored = cache.read(source, longest);
        if (!stored.isNull()) {
            result.image = fitted(stored, box);
            result.fromSharedCache = true;
            return result;
        }
        if (cache.hasFailed(source))
            return result;
    }

    // Decoded at least as large as the box and the shared cache's folder, not scaled yet:
    // the shared cache gets its own size from it, smoothly, and the view its box, fast.
    // (An embedded thumbnail serves where it covers both.)
    const int folder = SharedThumbnails::sizeFolderFor(longest);
    const int folderSide = folder >= 0 ? SharedThumbnails::kSizeFolders[folder].pixels : 0;
    const Picture picture = readPicture(path, PictureRequest::cover(box.expandedTo(QSize(folderSide, folderSide))));
    if (picture.isNull()) {
        if (source.valid && isLastingFailure(picture.failure) && isImageFile(path))
            cache.writeFailed(source);
        return result;
    }
    if (source.valid && folder >= 0) {
        const QSize wanted = picture.size.scaled(folderSide, folderSide, Qt::KeepAspectRatio);
        // Written only when the decoded picture gives the folder's size, or is the whole
        // picture: a small embedded thumbnail enlarged would pass for a worse one.
        const QSize have = picture.image.size();
        if (have == picture.size || (have.width() >= wanted.width() && have.height() >= wanted.height())) {
            const QImage entry = have.width() > wanted.width() || have.height() > wanted.height()
                                     ? picture.image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     : picture.image;
            cache.write(source, entry, longest);
        }
    }
    result.image = fitted(picture.image, box);
    return result;
}
