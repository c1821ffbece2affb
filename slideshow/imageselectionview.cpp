// The thumbnail list: placeholders at once, thumbnails one per pass of the event loop.
#include "slideshow/imageselectionview.h"

#include "core/appdir.h"
#include "core/capturedate.h"
#include "core/mediakinds.h"
#include "core/settings.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMutexLocker>
#include <QThread>
#include <QTransform>

namespace {

int iconSizeSetting()
{
    return boundedPictureSize(readImageIconSize());
}

// Pictures claiming more than this are refused from their header alone. No camera comes
// near it (the largest sensors give a few hundred megapixels at most), while a damaged or
// hostile header claiming, say, 65000 x 65000 would cost seconds of decoding and up to
// gigabytes for a picture that is not there.
constexpr qint64 maximumPixels = 400LL * 1000 * 1000;

// Qt refuses to allocate images above 128 MB by default, which a 48-megapixel picture
// decoded at full size (192 MB) already exceeds. Up to the pixel limit above a preview
// must still come out, so the limit is raised while one preview is read.
constexpr int previewAllocationLimitMb = 1024;

// The allocation limit is process-wide; it is raised for one read and put back after.
// Everything that reads pictures runs on the GUI thread, so nobody sees the change.
class AllocationLimitRaise
{
public:
    explicit AllocationLimitRaise(int megabytes) : m_previous(QImageReader::allocationLimit())
    {
        if (m_previous != 0 && m_previous < megabytes) // 0 means no limit at all
            QImageReader::setAllocationLimit(megabytes);
    }
    ~AllocationLimitRaise() { QImageReader::setAllocationLimit(m_previous); }
    AllocationLimitRaise(const AllocationLimitRaise &) = delete;
    AllocationLimitRaise &operator=(const AllocationLimitRaise &) = delete;

private:
    int m_previous;
};

bool isJpegFormat(const QByteArray &format)
{
    return format == "jpeg" || format == "jpg";
}

// libjpeg can decode at 1/2, 1/4 or 1/8 of the size for a fraction of the cost of a full
// decode. The largest of these factors whose result still holds the fitted picture is
// chosen (only the long side matters: the box is square). The size asked for is rounded
// down, so that Qt's choice of libjpeg's scale (from the smaller ratio, rounded up) is
// exactly 1/factor and not the next larger one.
QSize dctScaledSize(const QSize &size, int boxSize)
{
    const int longSide = qMax(size.width(), size.height());
    int factor = 8;
    while (factor > 1 && longSide / factor < boxSize)
        factor /= 2;
    if (factor == 1)
        return {};
    return QSize(qMax(1, size.width() / factor), qMax(1, size.height() / factor));
}

} // namespace

int boundedPictureSize(int stored)
{
    return qBound(1, stored, 1000);
}

QImage loadPreviewImage(const QString &filePath, int boxSize)
{
    if (boxSize <= 0)
        return {};

    QImageReader reader(filePath);
    reader.setAutoTransform(false); // the EXIF orientation is applied below, once
    const QSize size = reader.size(); // reads the header only
    if (size.isValid()) {
        if (size.isEmpty() || qint64(size.width()) * size.height() > maximumPixels)
            return {};
        if (isJpegFormat(reader.format())) {
            const QSize scaled = dctScaledSize(size, boxSize);
            if (scaled.isValid())
                reader.setScaledSize(scaled);
        }
    }

    QImage image;
    {
        AllocationLimitRaise raise(previewAllocationLimitMb);
        image = reader.read();
    }
    if (image.isNull())
        return {};

    const int degrees = exifOrientation(filePath);
    if (degrees != 0)
        image = image.transformed(QTransform().rotate(degrees), Qt::FastTransformation);
    return image.scaled(boxSize, boxSize, Qt::KeepAspectRatio, Qt::FastTransformation);
}

void loadPlaceholderIcon(const QString &filePath, QPixmap &pixmap, int size, int brightness)
{
    if (size <= 0) {
        pixmap = QPixmap();
        return;
    }
    if (pixmap.size() != QSize(size, size))
        pixmap = QPixmap(size, size);

    QImage source;
    if (!source.load(filePath) || source.isNull()) {
        pixmap.fill(Qt::gray);
        return;
    }
    source = source.convertToFormat(QImage::Format_RGB32);
    brightness = qBound(0, brightness, 255);

    const qint64 w = source.width();
    const qint64 h = source.height();
    const qint64 bw = w / size;
    const qint64 bh = h / size;
    QImage target(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        const int top = int(h * y / size);
        QRgb *out = reinterpret_cast<QRgb *>(target.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const int left = int(w * x / size);
            if (bw == 0 || bh == 0) {
                // An icon smaller than the placeholder has empty blocks; the pixel at the
                // block's corner stands for it.
                const QRgb pixel = source.pixel(left, top);
                out[x] = qRgb(qRed(pixel) * brightness / 255, qGreen(pixel) * brightness / 255,
                              qBlue(pixel) * brightness / 255);
                continue;
            }
            qint64 red = 0;
            qint64 green = 0;
            qint64 blue = 0;
            for (qint64 j = 0; j < bh; ++j) {
                const QRgb *in = reinterpret_cast<const QRgb *>(source.constScanLine(int(top + j)));
                for (qint64 i = 0; i < bw; ++i) {
                    const QRgb pixel = in[left + i];
                    red += qRed(pixel);
                    green += qGreen(pixel);
                    blue += qBlue(pixel);
                }
            }
            const qint64 divisor = bw * bh * 255;
            out[x] = qRgb(int(red * brightness / divisor), int(green * brightness / divisor),
                          int(blue * brightness / divisor));
        }
    }
    pixmap = QPixmap::fromImage(target);
}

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

void PlaceholderSet::load(int size, int brightness)
{
    const QDir dir = appDir();
    loadPlaceholderIcon(dir.filePath(QStringLiteral("icon-image.jpg")), m_image, size, brightness);
    loadPlaceholderIcon(dir.filePath(QStringLiteral("icon-audio.jpg")), m_audio, size, brightness);
    loadPlaceholderIcon(dir.filePath(QStringLiteral("icon-video.jpg")), m_video, size, brightness);
    loadPlaceholderIcon(dir.filePath(QStringLiteral("icon-default.jpg")), m_other, size, brightness);
}

const QPixmap &PlaceholderSet::forName(const QString &name) const
{
    if (isImageFile(name))
        return m_image;
    if (isVideoFile(name))
        return m_video;
    if (isAudioFile(name))
        return m_audio;
    return m_other;
}
