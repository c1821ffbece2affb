// Picture reading shared by the views and the slideshow, and the views' placeholders.
#include "common/picturereader.h"

#include "common/heifpicture.h"
#include "common/rawpreview.h"
#include "core/appdir.h"
#include "core/capturedate.h"
#include "core/filepath.h"
#include "core/jpegscans.h"
#include "core/mediakinds.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTransform>

#include <memory>

namespace {

// Pictures claiming more than this are refused from their header alone. No camera comes
// near it (the largest sensors give a few hundred megapixels at most), while a damaged or
// hostile header claiming, say, 65000 x 65000 would cost seconds of decoding and up to
// gigabytes for a picture that is not there.
constexpr qint64 maximumPixels = 400LL * 1000 * 1000;

// Qt paints a GIF's frames onto its logical screen, allocated and filled at the size the
// header claims before any frame is read, whatever the frames' own sizes. LZW paints at
// most about 2,700 pixels per byte of data, so a screen or frame far larger than the file
// could fill is no picture: 43 bytes claiming 8193 x 12289 would cost 400 MB and seconds.
// Below the floor a canvas costs milliseconds however little the file holds.
constexpr qint64 gifPixelsPerByte = 4096;
constexpr qint64 gifPixelsFloor = 4LL * 1000 * 1000;

// The logical screen a GIF's header claims, in pixels; 0 when head is no GIF header.
qint64 gifScreenPixels(const QByteArray &head)
{
    if (head.size() < 10 || !head.startsWith("GIF8"))
        return 0;
    return qint64(quint8(head[6]) | quint8(head[7]) << 8) * qint64(quint8(head[8]) | quint8(head[9]) << 8);
}

// Qt refuses to allocate images above 128 MB by default, which a 48-megapixel picture
// decoded at full size (192 MB) already exceeds. Up to the pixel limit above a picture
// must still come out, so the limit is raised while one picture is read.
constexpr int readAllocationLimitMb = 1024;

// The allocation limit is process-wide, and pictures are read on several threads at once:
// raising it for one read and putting it back after would let one thread's restore cut
// another's read short (and is a data race on Qt's own setting). It is raised once,
// before the first picture is read, and stays raised; the pixel limit above is what
// refuses the pictures it would have refused.
} // namespace

void raiseAllocationLimitOnce()
{
    static const bool raised = [] {
        const int previous = QImageReader::allocationLimit();
        if (previous != 0 && previous < readAllocationLimitMb) // 0 means no limit at all
            QImageReader::setAllocationLimit(readAllocationLimitMb);
        return true;
    }();
    Q_UNUSED(raised);
}

namespace {

// An embedded thumbnail lives in the EXIF block, which holds at most 64 KB: cameras write
// 160 x 120, a few up to 640 x 480. A header claiming more than this is no thumbnail, and
// is not decoded: a few bytes of JPEG can claim a picture of many megabytes.
constexpr int maximumThumbnailSide = 1024;

// How far a thumbnail's aspect ratio may stray from its picture's. Rounding a 160-pixel
// thumbnail's short side moves it by under 1 %; a letterboxed thumbnail (a 4:3 one of a
// 3:2 picture, with black bands) is off by 11 %.
constexpr double thumbnailAspectTolerance = 0.02;

bool isJpegFormat(const QByteArray &format)
{
    return format == "jpeg" || format == "jpg";
}

bool isTurned(int orientation)
{
    return orientation == 90 || orientation == 270;
}

// The picture fitted into the request's size, in the picture's stored orientation.
QSize fittedStoredSize(const QSize &stored, int orientation, const QSize &box)
{
    return stored.scaled(isTurned(orientation) ? box.transposed() : box, Qt::KeepAspectRatio);
}

// Whether an image of this size gives what the request needs without being enlarged:
// a picture that is only scaled further down needs its long side; one handed over as it
// is needs both sides.
bool covers(const QSize &size, const QSize &needed, PictureRequest::Mode mode)
{
    if (mode == PictureRequest::Mode::FitInside)
        return qMax(size.width(), size.height()) >= qMax(needed.width(), needed.height());
    return size.width() >= needed.width() && size.height() >= needed.height();
}

// Whether the JPEG's last scan is followed by its end-of-image marker. libjpeg makes a
// cut-off picture up with gray instead of failing, which for a thumbnail would pass for
// the picture; the whole picture, when it is read, shows honestly where it ends.
bool isComplete(const QByteArray &jpeg)
{
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    return end >= 0 && end > jpeg.lastIndexOf("\xFF\xDA");
}

// The embedded thumbnail when it shows the picture (whole, the picture's shape) and its
// size serves the caller, else a null image. Its header is checked before anything is
// decoded, so a thumbnail of the wrong shape or size costs next to nothing.
template <typename SizeServes>
QImage readThumbnail(const QByteArray &bytes, const QSize &stored, SizeServes sizeServes)
{
    if (!isComplete(bytes) || stored.isEmpty() || hasTooManyJpegScans(bytes))
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false); // stored as its picture is: the picture's orientation holds
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > qMin(stored.width(), maximumThumbnailSide)
        || size.height() > qMin(stored.height(), maximumThumbnailSide))
        return {};
    const double pictureRatio = double(stored.width()) / stored.height();
    const double ratio = double(size.width()) / size.height();
    if (qAbs(ratio - pictureRatio) > thumbnailAspectTolerance * pictureRatio || !sizeServes(size))
        return {};
    const QImage image = reader.read();
    return image.size() == size ? image : QImage();
}

// The embedded thumbnail when it is usable for the request.
QImage usableThumbnail(const QByteArray &bytes, const QSize &stored, const QSize &needed,
                       PictureRequest::Mode mode)
{
    return readThumbnail(bytes, stored, [&](const QSize &size) { return covers(size, needed, mode); });
}

// The size to ask Qt for so that libjpeg decodes at 1/8, 1/4 or 1/2 (the smallest that
// still gives what is needed), or an invalid size to decode the whole picture. libjpeg
// gives the sides divided and rounded up. Qt chooses libjpeg's scale from the size asked
// for and scales libjpeg's result to that size: asking for libjpeg's own size, where the
// sides divide evenly, spares that extra pass; where they do not, one pixel less is asked
// for, since a pixel more would make Qt take the next larger scale.
QSize dctScaledSize(const QSize &stored, const QSize &needed, PictureRequest::Mode mode)
{
    for (int factor = 8; factor >= 2; factor /= 2) {
        const QSize scaled(stored.width() / factor, stored.height() / factor);
        if (!scaled.isEmpty() && covers(scaled, needed, mode))
            return scaled;
    }
    return {};
}

Picture failed(Picture picture, Picture::Failure failure)
{
    picture.image = QImage();
    picture.failure = failure;
    return picture;
}

} // namespace

QImage embeddedThumbnail(const QByteArray &bytes, const QSize &stored)
{
    return readThumbnail(bytes, stored, [](const QSize &) { return true; });
}

Picture readPicture(const QString &path, const PictureRequest &request)
{
    raiseAllocationLimitOnce();
    using Mode = PictureRequest::Mode;
    Picture picture;
    const bool sized = request.mode != Mode::Full;
    if (sized && (request.size.width() <= 0 || request.size.height() <= 0))
        return failed(picture, Picture::Failure::BadRequest);

    QFile file;
    if (!openForReading(file, path))
        return failed(picture, Picture::Failure::CannotOpen);
    const QByteArray head = file.peek(64);
    if (isHeifFile(head))
        return readHeifPicture(file, request);
    // A raw file shows the JPEG preview its camera made, read from the raw's own bytes and
    // turned by the raw's orientation; the preview's smaller sibling serves as the
    // embedded thumbnail would. A raw without a preview is left to the image plugins.
    ExifInfo exif;
    std::unique_ptr<FilePart> preview;
    QIODevice *source = &file;
    if (mayHoldRawPreview(head, path)) {
        RawPreview raw = readRawPreview(file);
        if (!raw.isNull()) {
            exif.orientation = raw.orientation;
            exif.thumbnail = std::move(raw.thumbnail);
            preview = std::make_unique<FilePart>(file, raw.offset, raw.length);
            if (preview->open(QIODevice::ReadOnly))
                source = preview.get();
        }
    }
    // The EXIF block is read through the descriptor without moving it, so the decoder
    // below starts at the beginning of the same open file.
    if (source == &file)
        exif = readExifInfo(int(file.handle()));
    picture.orientation = exif.orientation;
    const bool turned = isTurned(exif.orientation);

    const qint64 gifScreen = gifScreenPixels(source->peek(10));
    QImageReader reader(source);
    reader.setAutoTransform(false); // the EXIF orientation is applied below, once
    const QSize stored = reader.size(); // reads the header only
    if (stored.isValid()) {
        if (stored.isEmpty())
            return failed(picture, Picture::Failure::CannotDecode);
        picture.size = turned ? stored.transposed() : stored;
        if (qint64(stored.width()) * stored.height() > maximumPixels)
            return failed(picture, Picture::Failure::TooLarge);
    }
    // Qt's reader takes every scan a file holds, at a pass over the picture each: a file
    // of more scans than any encoder writes is refused before it is decoded.
    if (isJpegFormat(reader.format())
        && (source != &file ? jpegScanCount(int(file.handle()), quint64(preview->offset()), quint64(preview->size()))
                          > kMaximumJpegScans
                    : hasTooManyJpegScans(int(file.handle()))))
        return failed(picture, Picture::Failure::CannotDecode);
    if (reader.format() == "gif"
        && qMax(gifScreen, qint64(stored.width()) * stored.height()) > qMax(gifPixelsFloor, source->size() * gifPixelsPerByte))
        return failed(picture, Picture::Failure::TooLarge);

    QImage image;
    if (sized && stored.isValid()) {
        const QSize needed = fittedStoredSize(stored, exif.orientation, request.size);
        if (!exif.thumbnail.isEmpty())
            image = usableThumbnail(exif.thumbnail, stored, needed, request.mode);
        picture.fromEmbeddedThumbnail = !image.isNull();
        if (image.isNull() && isJpegFormat(reader.format())) {
            const QSize scaled = dctScaledSize(stored, needed, request.mode);
            if (scaled.isValid())
                reader.setScaledSize(scaled);
        }
    }
    if (image.isNull())
        image = reader.read();
    if (image.isNull())
        return failed(picture, Picture::Failure::CannotDecode);
    if (!stored.isValid()) // a format that tells its size only by decoding
        picture.size = turned ? image.size().transposed() : image.size();

    // Scaled before it is turned: the smaller picture is the cheaper one to turn. A side
    // keeps at least a pixel, or a panorama of a strip would fit into nothing.
    if (request.mode == Mode::FitInside) {
        const QSize fitted = image.size().scaled(turned ? request.size.transposed() : request.size,
                                                 Qt::KeepAspectRatio);
        image = image.scaled(fitted.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    if (exif.orientation != 0)
        image = image.transformed(QTransform().rotate(exif.orientation), Qt::FastTransformation);
    picture.image = image;
    return picture;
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
    QFile file;
    raiseAllocationLimitOnce(); // before any read, so that no thread reads while it changes
    if (openForReading(file, filePath)) {
        QImageReader reader(&file);
        source = reader.read();
    }
    if (source.isNull()) {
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
    static constexpr const char *kFiles[KindCount] = {"icon-image.jpg", "icon-video.jpg",
                                                      "icon-audio.jpg", "icon-default.jpg"};
    const QDir dir = appDir();
    for (int kind = 0; kind < KindCount; ++kind) {
        loadPlaceholderIcon(dir.filePath(QString::fromLatin1(kFiles[kind])), m_pixmaps[kind], size, brightness);
        m_icons[kind] = QIcon(m_pixmaps[kind]);
    }
}

PlaceholderSet::Kind PlaceholderSet::kindOf(const QString &name)
{
    if (isImageFile(name))
        return Image;
    if (isVideoFile(name))
        return Video;
    if (isAudioFile(name))
        return Audio;
    return Other;
}

const QPixmap &PlaceholderSet::forName(const QString &name) const
{
    return m_pixmaps[kindOf(name)];
}

const QIcon &PlaceholderSet::iconForName(const QString &name) const
{
    return m_icons[kindOf(name)];
}
