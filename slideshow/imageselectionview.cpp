// The thumbnail list: placeholders at once, thumbnails made on worker threads and placed
// on the GUI thread, kept in a cache of bounded size.
#include "slideshow/imageselectionview.h"

#include "common/thumbnailpool.h"
#include "core/settings.h"

#include <QDir>
#include <QImage>
#include <QMutexLocker>
#include <QKeyEvent>
#include <QScrollBar>

#include <vector>

namespace {

int iconSizeSetting()
{
    return readBoundedImageIconSize();
}

// What a cache entry costs beyond its pixels (the icon, the key, the entry itself), so
// that even tiny thumbnails cannot fill the cache with entries without end.
constexpr qint64 kEntryOverhead = 512;

} // namespace

// An item holds no picture of its own: its icon is looked up in the cache whenever the
// view asks, so a thumbnail that leaves the cache frees its memory and the item shows its
// placeholder until the thumbnail is made again.
class ImageSelectionView::ThumbnailItem : public QListWidgetItem
{
public:
    ThumbnailItem(ImageSelectionView *view, const QString &name)
        : QListWidgetItem(nullptr, UserType), m_view(view), m_name(name)
    {
    }
    // Items go with clear() as well as with a new content: a thumbnail in the making for
    // one that is gone is not placed.
    ~ThumbnailItem() override { m_view->itemGone(this); }

    QVariant data(int role) const override
    {
        if (role == Qt::DecorationRole)
            return m_view->iconFor(m_name);
        return QListWidgetItem::data(role);
    }

    const QString &name() const { return m_name; }
    quint64 ticket() const { return m_ticket; }
    void setTicket(quint64 ticket) { m_ticket = ticket; }
    bool failed() const { return m_failed; }
    void setFailed() { m_failed = true; }
    // The model announces a change only through setData(), and only when the stored
    // value changes; what is stored under the role is a change count, never shown.
    void iconChanged() { QListWidgetItem::setData(Qt::DecorationRole, ++m_iconChanges); }

private:
    ImageSelectionView *m_view;
    QString m_name;
    bool m_failed = false; // tried for this selection and not a picture: not tried again
    quint64 m_ticket = 0;  // of its thumbnail in the making; 0 when none is
    int m_iconChanges = 0;
};

ImageSelectionView::ImageSelectionView(QDir &folder, QWidget *parent)
    : QListWidget(parent), m_folder(&folder), m_thumbnailCache(kDefaultCacheBudget),
      m_pool(std::make_unique<ThumbnailPool>())
{
    setObjectName(QStringLiteral("imageSelectionView"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust); // rewrap when the page's splitter moves
    setSelectionMode(QAbstractItemView::NoSelection);
    const int n = iconSizeSetting();
    setIconSize(QSize(n, n));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    loadPlaceholders();

    // Items that come on screen may need their thumbnails (again).
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ImageSelectionView::scheduleWork);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &ImageSelectionView::scheduleWork);
    connect(m_pool.get(), &ThumbnailPool::thumbnailReady, this,
            [this](quint64 ticket, const QImage &image, bool) { placeThumbnail(ticket, image); });
    // A cancelled request that comes back frees its place too: a new selection made while
    // the pool was full waits for that, not for a thumbnail of its own (on a machine with
    // few cores, the pool is full after a handful of requests).
    connect(m_pool.get(), &ThumbnailPool::requestDone, this, &ImageSelectionView::scheduleWork);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (const ThumbnailItem *thumbnail = thumbnailItem(row(item)))
            emit fileActivated(thumbnail->name());
    });
}

void ImageSelectionView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (const ThumbnailItem *current = thumbnailItem(currentRow())) {
            emit fileActivated(current->name());
            return;
        }
    }
    QListWidget::keyPressEvent(event);
}

ImageSelectionView::~ImageSelectionView()
{
    // No result may reach a view half destroyed, and the items, deleted by the base
    // class, must find no request left to drop.
    m_pool.reset();
    m_requests.clear();
    QListWidget::clear();
}

void ImageSelectionView::setFiles(const QStringList &names)
{
    // The items are made here rather than in a step: building them costs no decoding, and
    // the page reads the new content as soon as its selection handler returns.
    clear();
    dropRequests();
    m_nextRow = 0;
    m_selectionBytes = 0;
    bool missing = false;
    {
        QMutexLocker locker(&m_stepMutex);
        // Looked up last to first, so that the first items, on screen at once, become the
        // most recently used thumbnails.
        for (qsizetype i = names.size() - 1; i >= 0; --i) {
            if (const Thumbnail *thumbnail = m_thumbnailCache.object(names.at(i)))
                m_selectionBytes += thumbnail->bytes;
            else
                missing = true;
        }
    }
    for (const QString &name : names)
        addItem(new ThumbnailItem(this, name));
    // What is on screen is only known once the new items are laid out; the first pass
    // of the event loop finds out, so that laying them out is not added to the
    // selection's handling.
    if (missing)
        scheduleWork();
}

void ImageSelectionView::setDirectory(QDir &folder)
{
    m_folder = &folder;
    dropRequests();
    QMutexLocker locker(&m_stepMutex);
    m_thumbnailCache.clear();
    m_selectionBytes = 0;
}

void ImageSelectionView::renameThumbnails(const QStringList &oldNames, const QStringList &newNames)
{
    const qsizetype count = qMin(oldNames.size(), newNames.size());
    QMutexLocker locker(&m_stepMutex);
    // All thumbnails leave their old names before any is stored under a new one, so a
    // batch that reuses its own names (a swap, a shift along a sequence) keeps each with
    // its file. A new name's earlier thumbnail belonged to another file: it goes too.
    std::vector<std::unique_ptr<Thumbnail>> taken;
    taken.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        taken[size_t(i)].reset(m_thumbnailCache.take(oldNames.at(i)));
    for (qsizetype i = 0; i < count; ++i)
        m_thumbnailCache.remove(newNames.at(i));
    for (qsizetype i = 0; i < count; ++i) {
        if (taken[size_t(i)]) {
            const qint64 bytes = taken[size_t(i)]->bytes;
            m_thumbnailCache.insert(newNames.at(i), taken[size_t(i)].release(), bytes);
        }
    }
}

void ImageSelectionView::resetIcons()
{
    clear(); // the items go, and with them every task
    dropRequests();
    m_nextRow = 0;
    m_lastThumbnailBytes = 0;
    const int n = iconSizeSetting();
    loadPlaceholders();
    {
        QMutexLocker locker(&m_stepMutex);
        m_thumbnailCache.clear();
        m_selectionBytes = 0;
    }
    setIconSize(QSize(n, n));
}

void ImageSelectionView::setCacheBudget(qint64 bytes)
{
    QMutexLocker locker(&m_stepMutex);
    m_thumbnailCache.setMaxCost(bytes);
}

qint64 ImageSelectionView::cacheBudget() const
{
    QMutexLocker locker(&m_stepMutex);
    return m_thumbnailCache.maxCost();
}

qint64 ImageSelectionView::cachedBytes() const
{
    QMutexLocker locker(&m_stepMutex);
    return m_thumbnailCache.totalCost();
}

bool ImageSelectionView::isIdle() const
{
    return !m_workScheduled && m_pool->inFlight() == 0 && !nextTask();
}

QPixmap ImageSelectionView::cachedThumbnail(const QString &name) const
{
    QMutexLocker locker(&m_stepMutex);
    const Thumbnail *thumbnail = m_thumbnailCache.object(name);
    return thumbnail ? thumbnail->pixmap : QPixmap();
}

void ImageSelectionView::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    scheduleWork();
}

void ImageSelectionView::showEvent(QShowEvent *event)
{
    QListWidget::showEvent(event);
    scheduleWork();
}

void ImageSelectionView::scheduleWork()
{
    // Whether anything new came on screen is found out once per pass of the event loop:
    // finding out here would lay out every item at each event of a scroll or a resize,
    // before Qt would.
    if (m_workScheduled || count() == 0)
        return;
    m_workScheduled = true;
    QMetaObject::invokeMethod(this, &ImageSelectionView::startWork, Qt::QueuedConnection);
}

void ImageSelectionView::startWork()
{
    m_workScheduled = false;
    const int n = iconSizeSetting();
    const int side = qMax(1, qRound(n * pixelRatio()));
    while (m_pool->inFlight() < m_pool->capacity()) {
        ThumbnailItem *item = nextTask();
        if (!item)
            break;
        const quint64 ticket = ++m_nextTicket;
        item->setTicket(ticket);
        m_requests.insert(ticket, item);
        m_pool->request(ticket, m_folder->absoluteFilePath(item->name()), QSize(side, side));
    }
}

void ImageSelectionView::dropRequests()
{
    for (ThumbnailItem *item : std::as_const(m_requests))
        item->setTicket(0);
    m_requests.clear();
    m_pool->cancelAll();
}

void ImageSelectionView::itemGone(ThumbnailItem *item)
{
    if (item->ticket() != 0)
        m_requests.remove(item->ticket());
}

qreal ImageSelectionView::pixelRatio() const
{
    return qMax(qreal(1), devicePixelRatioF());
}

QIcon ImageSelectionView::iconFor(const QString &name)
{
    {
        QMutexLocker locker(&m_stepMutex);
        if (const Thumbnail *thumbnail = m_thumbnailCache.object(name))
            return thumbnail->icon;
    }
    return m_placeholders.iconForName(name);
}

ImageSelectionView::ThumbnailItem *ImageSelectionView::thumbnailItem(int row) const
{
    QListWidgetItem *entry = item(row);
    return entry && entry->type() == QListWidgetItem::UserType ? static_cast<ThumbnailItem *>(entry)
                                                                : nullptr;
}

bool ImageSelectionView::needsThumbnail(const ThumbnailItem *item) const
{
    if (!item || item->failed() || item->ticket() != 0)
        return false;
    QMutexLocker locker(&m_stepMutex);
    return !m_thumbnailCache.contains(item->name());
}

// The thumbnail to make next, or null when there is nothing to do now: an item on
// screen first, then the next in selection order while the current items' thumbnails
// and those in the making still fit into the cache together (beyond that, each new one
// would push out another that may be wanted sooner).
ImageSelectionView::ThumbnailItem *ImageSelectionView::nextTask() const
{
    // The next thumbnail will most likely be of the shape of the last one (one camera,
    // one shape); before the first, the worst case, a square, is assumed.
    const qint64 side = qMax(1, qRound(iconSizeSetting() * pixelRatio()));
    const qint64 expected = m_lastThumbnailBytes > 0 ? m_lastThumbnailBytes : side * side * 4 + kEntryOverhead;
    const qint64 budget = cacheBudget();
    const qint64 making = expected * m_pool->inFlight();

    // What the screen shows comes first, unless the screen alone holds more thumbnails
    // than the cache: making more would only push out others on screen, without end.
    qint64 screenBytes = 0;
    ThumbnailItem *missing = nullptr;
    for (int row : rowsOnScreen()) {
        ThumbnailItem *item = thumbnailItem(row);
        if (!item || item->failed())
            continue;
        if (item->ticket() != 0) {
            screenBytes += expected;
            continue;
        }
        QMutexLocker locker(&m_stepMutex);
        if (const Thumbnail *thumbnail = m_thumbnailCache.object(item->name())) // keeps it recent
            screenBytes += thumbnail->bytes;
        else if (!missing)
            missing = item;
    }
    if (missing)
        return screenBytes + making + expected <= budget ? missing : nullptr;

    while (m_nextRow < count()) {
        ThumbnailItem *item = thumbnailItem(m_nextRow);
        if (!needsThumbnail(item)) {
            ++m_nextRow;
            continue;
        }
        return m_selectionBytes + making + expected <= budget ? item : nullptr;
    }
    return nullptr;
}

// The rows whose items the viewport shows. Items are laid out left to right in lines
// from the top, so their tops never decrease with the row: a binary search finds the
// first line that reaches into the viewport.
QList<int> ImageSelectionView::rowsOnScreen() const
{
    QList<int> rows;
    const int total = count();
    if (!isVisible() || total == 0)
        return rows;
    const QRect area = viewport()->rect();
    // No item is higher than an icon with its text and spacing; this margin reaches back
    // to the first item of a line whose top lies above the viewport.
    const int margin = 2 * (iconSize().height() + spacing() + fontMetrics().height()) + 16;
    int low = 0;
    int high = total;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (visualItemRect(item(middle)).top() < area.top() - margin)
            low = middle + 1;
        else
            high = middle;
    }
    for (int row = low; row < total; ++row) {
        const QRect rect = visualItemRect(item(row));
        if (rect.top() > area.bottom())
            break;
        if (rect.intersects(area))
            rows.append(row);
    }
    return rows;
}

void ImageSelectionView::placeThumbnail(quint64 ticket, const QImage &image)
{
    ThumbnailItem *target = m_requests.take(ticket);
    if (target) {
        target->setTicket(0);
        if (image.isNull()) {
            // The placeholder stays; the next selection of the file tries again.
            target->setFailed();
        } else {
            auto thumbnail = std::make_unique<Thumbnail>();
            thumbnail->bytes = qint64(image.sizeInBytes()) + kEntryOverhead;
            thumbnail->pixmap = QPixmap::fromImage(image);
            thumbnail->pixmap.setDevicePixelRatio(pixelRatio());
            thumbnail->icon = QIcon(thumbnail->pixmap);
            const qint64 bytes = thumbnail->bytes;
            m_lastThumbnailBytes = bytes;
            {
                QMutexLocker locker(&m_stepMutex);
                if (m_thumbnailCache.insert(target->name(), thumbnail.release(), bytes))
                    m_selectionBytes += bytes;
            }
            // A thumbnail is usually smaller than the square placeholder it replaces, and
            // the view repaints only the item's new rectangle: clear the old one too.
            viewport()->update(visualItemRect(target));
            target->iconChanged();
        }
    }
    scheduleWork();
}

void ImageSelectionView::loadPlaceholders()
{
    m_placeholders.load(iconSizeSetting(), 235);
}
