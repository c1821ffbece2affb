// The thumbnail list beside the workspace page's lists.
#pragma once

#include "common/picturereader.h"

#include <QCache>
#include <QHash>
#include <QIcon>
#include <QListWidget>
#include <QMutex>
#include <QPixmap>
#include <QStringList>

#include <memory>

class QDir;
class ThumbnailPool;

class ImageSelectionView : public QListWidget
{
    Q_OBJECT
public:
    // What the thumbnail cache may hold, in bytes of pixels: about 4,000 thumbnails at the
    // default icon size, 16 at the largest.
    static constexpr qint64 kDefaultCacheBudget = 64LL * 1024 * 1024;

    explicit ImageSelectionView(QDir &folder, QWidget *parent = nullptr);
    ~ImageSelectionView() override; // waits for the workers first

    // The new content, replacing the old: one item per name, placeholder or cached
    // thumbnail at once. The missing thumbnails are made on worker threads, as many at a
    // time as there are workers: first those of items on screen, then the others in
    // selection order for as long as they fit into the cache together (the ones in the
    // making counted); a thumbnail that left the cache is made again when its item comes
    // on screen. Thumbnails still in the making for items that are gone are dropped.
    // Thumbnails are made at the icon size times the screen's device pixel ratio.
    void setFiles(const QStringList &names);
    void setDirectory(QDir &folder);                         // also empties the cache
    void renameThumbnails(const QStringList &oldNames, const QStringList &newNames);
    void resetIcons();                                       // the icon size changed

    // The cache's byte budget; the least recently shown thumbnails leave first.
    void setCacheBudget(qint64 bytes);
    qint64 cacheBudget() const;
    qint64 cachedBytes() const;

    // No thumbnail left to make now and none in the making.
    bool isIdle() const;
    // The workers, for tests and the benchmark (their shared cache, their results).
    ThumbnailPool *pool() const { return m_pool.get(); }
    // The cached thumbnail of a file name, a null pixmap when there is none.
    QPixmap cachedThumbnail(const QString &name) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class ThumbnailItem;
    struct Thumbnail
    {
        QPixmap pixmap;
        QIcon icon;
        qint64 bytes = 0;
    };

    QIcon iconFor(const QString &name);
    ThumbnailItem *thumbnailItem(int row) const;
    ThumbnailItem *nextTask() const;
    bool needsThumbnail(const ThumbnailItem *item) const;
    QList<int> rowsOnScreen() const;
    // Hands the workers what is due, up to their capacity.
    void startWork();
    void placeThumbnail(quint64 ticket, const QImage &image);
    void itemGone(ThumbnailItem *item);
    void dropRequests();
    void scheduleWork();
    void loadPlaceholders();
    qreal pixelRatio() const;

    QDir *m_folder;
    PlaceholderSet m_placeholders;
    QCache<QString, Thumbnail> m_thumbnailCache; // guarded by m_stepMutex; cost in bytes
    mutable int m_nextRow = 0;                  // where the walk in selection order stands
    qint64 m_selectionBytes = 0;                // cached thumbnails of the current items
    qint64 m_lastThumbnailBytes = 0;
    QHash<quint64, ThumbnailItem *> m_requests; // in the making, by ticket
    quint64 m_nextTicket = 0;
    bool m_workScheduled = false;
    std::unique_ptr<ThumbnailPool> m_pool;
    mutable QMutex m_stepMutex;
};
