// HEIF pictures through libheif, which knows the container's grids, crops and turns and
// brings the HEVC and AV1 decoders.
#include "common/heifpicture.h"

#include <QIODevice>
#include <QtEndian>

#include <libheif/heif.h>

#include <memory>

namespace {

// As readPicture(): no camera comes near it, and a header claiming more would cost
// gigabytes for a picture that is not there.
constexpr qint64 maximumPixels = 400LL * 1000 * 1000;

// libheif refuses an image whose side reaches this before it reads anything of it. Sides
// below it are checked against maximumPixels here.
constexpr int maximumSide = 1 << 16;

// How far a thumbnail's shape may stray from its picture's, as for EXIF thumbnails.
constexpr double thumbnailAspectTolerance = 0.02;

// The brands of still HEIF pictures: HEVC (heic, heix and their multi-layer kinds), the
// general image brand and AV1 (avif). Image sequences and CR3 raws are other files.
bool isStillPictureBrand(const uchar *brand)
{
    for (const char *known : {"heic", "heix", "heim", "heis", "mif1", "avif"}) {
        if (std::equal(brand, brand + 4, known))
            return true;
    }
    return false;
}

// libheif sets up its decoders the first time it is used, which two threads must not do at
// once; heif_init() does it under a lock, once for the program.
void initialiseLibheif()
{
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    Q_UNUSED(initialised);
}

using Context = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using Handle = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;

// libheif reads the file through the device the picture reader opened, so that it sees the
// same file found by its exact name.
int64_t devicePosition(void *device)
{
    return static_cast<QIODevice *>(device)->pos();
}

int deviceRead(void *data, size_t size, void *device)
{
    return static_cast<QIODevice *>(device)->read(static_cast<char *>(data), qint64(size)) == qint64(size) ? 0 : -1;
}

int deviceSeek(int64_t position, void *device)
{
    return static_cast<QIODevice *>(device)->seek(position) ? 0 : -1;
}

heif_reader_grow_status deviceWaitForSize(int64_t size, void *device)
{
    return size <= static_cast<QIODevice *>(device)->size() ? heif_reader_grow_status_size_reached
                                                             : heif_reader_grow_status_size_beyond_eof;
}

QSize sizeOf(const heif_image_handle *handle)
{
    return {heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)};
}

bool covers(const QSize &size, const QSize &needed, PictureRequest::Mode mode)
{
    if (mode == PictureRequest::Mode::FitInside)
        return qMax(size.width(), size.height()) >= qMax(needed.width(), needed.height());
    return size.width() >= needed.width() && size.height() >= needed.height();
}

// The smallest thumbnail picture of the file's that has the picture's shape and covers
// what is needed, or none.
Handle usableThumbnail(const heif_image_handle *primary, const QSize &size, const QSize &needed,
                       PictureRequest::Mode mode)
{
    Handle best(nullptr, heif_image_handle_release);
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0 || count > 16)
        return best;
    heif_item_id ids[16];
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids, count);
    const double ratio = double(size.width()) / size.height();
    for (int i = 0; i < listed; ++i) {
        heif_image_handle *raw = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[i], &raw).code != heif_error_Ok || !raw)
            continue;
        Handle thumbnail(raw, heif_image_handle_release);
        const QSize own = sizeOf(raw);
        if (own.isEmpty() || own.width() > size.width() || own.height() > size.height()
            || qAbs(double(own.width()) / own.height() - ratio) > thumbnailAspectTolerance * ratio
            || !covers(own, needed, mode))
            continue;
        if (!best || qint64(own.width()) * own.height() < qint64(sizeOf(best.get()).width()) * sizeOf(best.get()).height())
            best = std::move(thumbnail);
    }
    return best;
}

// The decoded picture, upright, as a QImage that owns libheif's pixels; null on failure.
QImage decode(const heif_image_handle *handle)
{
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    heif_image *raw = nullptr;
    const heif_error error = heif_decode_image(handle, &raw, heif_colorspace_RGB,
                                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                               nullptr);
    if (error.code != heif_error_Ok || !raw) {
        if (raw)
            heif_image_release(raw);
        return {};
    }
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(raw, heif_channel_interleaved);
    const int height = heif_image_get_height(raw, heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0 || stride < width * (alpha ? 4 : 3)) {
        heif_image_release(raw);
        return {};
    }
    const QImage::Format format = !alpha ? QImage::Format_RGB888
                                  : heif_image_handle_is_premultiplied_alpha(handle) ? QImage::Format_RGBA8888_Premultiplied
                                                                                      : QImage::Format_RGBA8888;
    return QImage(pixels, width, height, stride, format,
                  [](void *image) { heif_image_release(static_cast<heif_image *>(image)); }, raw);
}

Picture failed(Picture picture, Picture::Failure failure)
{
    picture.image = QImage();
    picture.failure = failure;
    return picture;
}

} // namespace

bool isHeifFile(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(head.constData());
    const qint64 boxSize = qMin<qint64>(qFromBigEndian<quint32>(bytes), head.size());
    if (isStillPictureBrand(bytes + 8))
        return true;
    // The compatible brands follow the major brand and its version.
    for (qint64 at = 16; at + 4 <= boxSize; at += 4) {
        if (isStillPictureBrand(bytes + at))
            return true;
    }
    return false;
}

Picture readHeifPicture(QIODevice &file, const PictureRequest &request)
{
    using Mode = PictureRequest::Mode;
    Picture picture;
    initialiseLibheif();
    Context context(heif_context_alloc(), heif_context_free);
    if (!context)
        return failed(picture, Picture::Failure::CannotDecode);
    heif_context_set_maximum_image_size_limit(context.get(), maximumSide);
    heif_reader reader{};
    reader.reader_api_version = 1;
    reader.get_position = devicePosition;
    reader.read = deviceRead;
    reader.seek = deviceSeek;
    reader.wait_for_file_size = deviceWaitForSize;
    if (!file.seek(0) || heif_context_read_from_reader(context.get(), &reader, &file, nullptr).code != heif_error_Ok)
        return failed(picture, Picture::Failure::CannotDecode);
    heif_image_handle *rawPrimary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawPrimary).code != heif_error_Ok || !rawPrimary)
        return failed(picture, Picture::Failure::CannotDecode);
    const Handle primary(rawPrimary, heif_image_handle_release);

    // The size after the file's turns and crop; what is decoded first is the coded size.
    const QSize size = sizeOf(primary.get());
    const QSize coded(heif_image_handle_get_ispe_width(primary.get()), heif_image_handle_get_ispe_height(primary.get()));
    if (size.isEmpty())
        return failed(picture, Picture::Failure::CannotDecode);
    picture.size = size;
    if (qint64(size.width()) * size.height() > maximumPixels || qint64(coded.width()) * coded.height() > maximumPixels)
        return failed(picture, Picture::Failure::TooLarge);

    QImage image;
    if (request.mode != Mode::Full) {
        const QSize needed = size.scaled(request.size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        if (const Handle thumbnail = usableThumbnail(primary.get(), size, needed, request.mode)) {
            image = decode(thumbnail.get());
            picture.fromEmbeddedThumbnail = !image.isNull();
        }
    }
    if (image.isNull())
        image = decode(primary.get());
    if (image.isNull())
        return failed(picture, Picture::Failure::CannotDecode);
    if (request.mode == Mode::FitInside) {
        const QSize fitted = image.size().scaled(request.size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    picture.image = image;
    return picture;
}
