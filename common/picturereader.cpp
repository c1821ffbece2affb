// Picture reading shared by the views: previews at a bounded size, and the placeholders.
#include "common/picturereader.h"

#include "core/appdir.h"
#include "core/capturedate.h"
#include "core/mediakinds.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTransform>

namespace {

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
