// The thumbnail list: placeholders at once, thumbnails one per pass of the event loop.
#include "slideshow/imageselectionview.h"

#include "core/settings.h"

#include <QDir>
#include <QImage>
#include <QMutexLocker>
#include <QThread>

namespace {

int iconSizeSetting()
{
    return boundedPictureSize(readImageIconSize());
}

} // namespace

ImageSelectionView::ImageSelectionView(QDir &folder, QWidget *parent)
    : QListWidget(parent), m_folder(&folder), m_stepThread(std::make_unique<QThread>())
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

    // The thread runs nothing but its own event loop; the view lives on the GUI thread, so
    // both signals arrive here as queued calls, one step per pass of the event loop.
    connect(m_stepThread.get(), &QThread::started, this, &ImageSelectionView::doTaskWork);
    connect(m_stepThread.get(), &QThread::finished, this, &ImageSelectionView::startNext);
}

ImageSelectionView::~ImageSelectionView()
{
    // Calls already queued for this view die with it; a thread still running would emit
    // into a destroyed object, so it is cut off and stopped first.
    disconnect(m_stepThread.get(), nullptr, this, nullptr);
    m_stepThread->quit();
    m_stepThread->wait();
}

void ImageSelectionView::setFiles(const QStringList &names)
{
    // The items are made here rather than in a step: building them costs no decoding, and
    // the page reads the new content as soon as its selection handler returns.
    m_taskQueue.clear(); // thumbnails still waiting for the previous selection are dropped
    clear();
    for (const QString &name : names) {
        QPixmap cached;
        {
            QMutexLocker locker(&m_stepMutex);
            cached = m_thumbnailCache.value(name);
        }
        auto *entry = new QListWidgetItem;
        entry->setIcon(QIcon(cached.isNull() ? m_placeholders.forName(name) : cached));
        addItem(entry);
        if (cached.isNull())
            m_taskQueue.append({QPersistentModelIndex(indexFromItem(entry)), name});
    }
    if (!m_taskQueue.isEmpty()) {
        QMutexLocker locker(&m_stepMutex);
        // A thread still running is left alone: its step is queued or on its way, and
        // startNext() finds the new tasks.
        m_stepThread->start();
    }
}

void ImageSelectionView::setDirectory(QDir &folder)
{
    m_folder = &folder;
    QMutexLocker locker(&m_stepMutex);
    m_thumbnailCache.clear();
}

void ImageSelectionView::renameThumbnails(const QStringList &oldNames, const QStringList &newNames)
{
    const qsizetype count = qMin(oldNames.size(), newNames.size());
    QMutexLocker locker(&m_stepMutex);
    // All thumbnails leave their old names before any is stored under a new one, so a
    // batch that reuses its own names (a swap, a shift along a sequence) keeps each with
    // its file. A new name's earlier thumbnail belonged to another file: it goes too.
    QList<QPixmap> taken(count);
    for (qsizetype i = 0; i < count; ++i)
        taken[i] = m_thumbnailCache.take(oldNames.at(i));
    for (qsizetype i = 0; i < count; ++i)
        m_thumbnailCache.remove(newNames.at(i));
    for (qsizetype i = 0; i < count; ++i) {
        if (!taken.at(i).isNull())
            m_thumbnailCache.insert(newNames.at(i), taken.at(i));
    }
}

void ImageSelectionView::resetIcons()
{
    clear(); // the tasks' items go; their persistent indexes turn invalid
    const int n = iconSizeSetting();
    loadPlaceholders();
    {
        QMutexLocker locker(&m_stepMutex);
        m_thumbnailCache.clear();
    }
    setIconSize(QSize(n, n));
}

bool ImageSelectionView::isIdle() const
{
    return m_taskQueue.isEmpty() && !m_stepThread->isRunning();
}

QPixmap ImageSelectionView::cachedThumbnail(const QString &name) const
{
    QMutexLocker locker(&m_stepMutex);
    return m_thumbnailCache.value(name);
}

void ImageSelectionView::doTaskWork()
{
    makeOneThumbnail();
    m_stepThread->quit();
}

void ImageSelectionView::startNext()
{
    if (m_taskQueue.isEmpty())
        return; // idle: the thread stays finished until the next selection
    QMutexLocker locker(&m_stepMutex);
    m_stepThread->start();
}

void ImageSelectionView::makeOneThumbnail()
{
    // Tasks whose items have left the list cost nothing and are dropped on the way.
    while (!m_taskQueue.isEmpty()) {
        const Task task = m_taskQueue.takeFirst();
        if (!task.index.isValid())
            continue;
        const QImage image = loadPreviewImage(m_folder->absoluteFilePath(task.name), iconSizeSetting());
        if (image.isNull())
            return; // the placeholder stays; the next selection of the file tries again
        const QPixmap thumbnail = QPixmap::fromImage(image);
        if (QListWidgetItem *target = item(task.index.row())) {
            // A thumbnail is usually smaller than the square placeholder it replaces, and
            // the view repaints only the item's new rectangle: clear the old one too.
            viewport()->update(visualItemRect(target));
            target->setIcon(QIcon(thumbnail));
        }
        QMutexLocker locker(&m_stepMutex);
        m_thumbnailCache.insert(task.name, thumbnail);
        return;
    }
}

void ImageSelectionView::loadPlaceholders()
{
    m_placeholders.load(iconSizeSetting(), 235);
}
