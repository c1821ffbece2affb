// The thumbnail list beside the workspace page's lists.
#pragma once

#include "common/picturereader.h"

#include <QCache>
#include <QIcon>
#include <QListWidget>
#include <QMutex>
#include <QPixmap>
#include <QStringList>

#include <memory>

class QDir;
class StepPacer;

class ImageSelectionView : public QListWidget
{
    Q_OBJECT
public:
    // What the thumbnail cache may hold, in bytes of pixels: about 4,000 thumbnails at the
    // default icon size, 16 at the largest.
    static constexpr qint64 kDefaultCacheBudget = 64LL * 1024 * 1024;

    explicit ImageSelectionView(QDir &folder, QWidget *parent = nullptr);
    ~ImageSelectionView() override; // stops the step thread first

    // The new content, replacing the old: one item per name, placeholder or cached
    // thumbnail at once. The missing thumbnails are made one per pass of the event loop:
    // first those of items on screen, then the others in selection order for as long as
    // they fit into the cache together; a thumbnail that left the cache is made again
    // when its item comes on screen.
    void setFiles(const QStringList &names);
    void setDirectory(QDir &folder);                         // also empties the cache
    void renameThumbnails(const QStringList &oldNames, const QStringList &newNames);
    void resetIcons();                                       // the icon size changed

    // The cache's byte budget; the least recently shown thumbnails leave first.
    void setCacheBudget(qint64 bytes);
    qint64 cacheBudget() const;
    qint64 cachedBytes() const;

    // No thumbnail left to make now and the step thread finished.
    bool isIdle() const;
    // The cached thumbnail of a file name, a null pixmap when there is none.
    QPixmap cachedThumbnail(const QString &name) const;

signals:
    // A thumbnail was double-clicked, or Enter pressed on the current one: the file to open.
    void fileActivated(const QString &name);

protected:
    void keyPressEvent(QKeyEvent *event) override;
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
    // One step: the next thumbnail; true while more are due.
    bool doTaskWork();
    void makeThumbnail(ThumbnailItem *item);
    void scheduleWork();
    void loadPlaceholders();

    QDir *m_folder;
    PlaceholderSet m_placeholders;
    QCache<QString, Thumbnail> m_thumbnailCache; // guarded by m_stepMutex; cost in bytes
    mutable int m_nextRow = 0;                  // where the walk in selection order stands
    qint64 m_selectionBytes = 0;                // cached thumbnails of the current items
    qint64 m_lastThumbnailBytes = 0;
    std::unique_ptr<StepPacer> m_stepPacer;
    mutable QMutex m_stepMutex;
};
