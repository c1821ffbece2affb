// Row-by-row JPEG decoding through libjpeg, and whole reads for everything else.
#include "common/steppedpicturereader.h"

#include "core/capturedate.h"
#include "core/filepath.h"

#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <ctime>

#include <jpeglib.h>
#include <unistd.h>

namespace {

// As readPicture(): no camera comes near it, and a hostile header must not cost gigabytes.
constexpr qint64 kMaximumPixels = 400LL * 1000 * 1000;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps
// back to the setjmp of the call that went wrong. The functions holding a setjmp below
// call libjpeg directly and keep nothing with a destructor, so the jump skips none.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

// Warnings (a picture cut short, a stray byte) are no failure: libjpeg goes on, and makes
// up what is missing with gray, as Qt's reader shows such a picture.
void jpegIgnoreMessage(j_common_ptr) {}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Space = JCS_EXT_BGRX; // QRgb 0xffRRGGBB in memory: B G R X
#else
constexpr J_COLOR_SPACE kRgb32Space = JCS_EXT_XRGB;
#endif

bool readHeader(jpeg_decompress_struct *info, JpegError *error)
{
    if (setjmp(error->jump))
        return false;
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

bool outputSizeAt(jpeg_decompress_struct *info, JpegError *error, unsigned int eighths)
{
    if (setjmp(error->jump))
        return false;
    info->scale_num = eighths;
    info->scale_denom = 8;
    jpeg_calc_output_dimensions(info);
    return true;
}

bool startDecompress(jpeg_decompress_struct *info, JpegError *error)
{
    if (setjmp(error->jump))
        return false;
    return jpeg_start_decompress(info) == TRUE;
}

// Rows into the picture until the deadline; at least one call of libjpeg.
bool readRows(jpeg_decompress_struct *info, JpegError *error, uchar *bits, qsizetype stride,
              qint64 deadlineNs)
{
    if (setjmp(error->jump))
        return false;
    do {
        JSAMPROW rows[16];
        JDIMENSION count = 0;
        while (count < 16 && count < JDIMENSION(info->rec_outbuf_height)
               && info->output_scanline + count < info->output_height) {
            rows[count] = bits + qsizetype(info->output_scanline + count) * stride;
            ++count;
        }
        if (jpeg_read_scanlines(info, rows, count) == 0)
            return false; // a source that suspends: not ours, which reads a file
    } while (info->output_scanline < info->output_height && monotonicNs() < deadlineNs);
    return true;
}

bool finishDecompress(jpeg_decompress_struct *info, JpegError *error)
{
    if (setjmp(error->jump))
        return false;
    jpeg_finish_decompress(info);
    return true;
}

bool isTurned(int orientation)
{
    return orientation == 90 || orientation == 270;
}

} // namespace

// libjpeg's state between steps: it keeps its place in the file and in the picture.
struct SteppedPictureReader::Jpeg
{
    jpeg_decompress_struct info{};
    JpegError error{};
    std::FILE *file = nullptr;
    bool created = false;
    bool started = false;

    ~Jpeg()
    {
        if (created)
            jpeg_destroy_decompress(&info);
        if (file)
            std::fclose(file);
    }
};

SteppedPictureReader::SteppedPictureReader(const QString &path, const PictureRequest &request)
    : m_path(path), m_request(request)
{
    if (m_request.mode == PictureRequest::Mode::FitInside)
        m_request.mode = PictureRequest::Mode::Cover;
}

SteppedPictureReader::~SteppedPictureReader() = default;

bool SteppedPictureReader::step(int budgetMs)
{
    if (m_finished)
        return false;
    const qint64 deadline = monotonicNs() + qint64(qMax(0, budgetMs)) * 1000000;
    if (!m_opened) {
        m_opened = true;
        open();
        if (m_finished)
            return false;
    }
    // In the first step, so that whether the file is a picture at all is known from it.
    if (m_wholeRead) {
        readWhole();
        return false;
    }
    uchar *bits = m_image.bits();
    if (!readRows(&m_jpeg->info, &m_jpeg->error, bits, m_image.bytesPerLine(), deadline)) {
        finishJpeg(false);
        return false;
    }
    if (m_jpeg->info.output_scanline >= m_jpeg->info.output_height) {
        finishJpeg(finishDecompress(&m_jpeg->info, &m_jpeg->error));
        return false;
    }
    return true;
}

void SteppedPictureReader::open()
{
    if (m_request.mode != PictureRequest::Mode::Full
        && (m_request.size.width() <= 0 || m_request.size.height() <= 0)) {
        m_failure = Picture::Failure::BadRequest;
        m_finished = true;
        return;
    }
    const int fd = openForReadingFd(m_path);
    if (fd < 0) {
        m_failure = Picture::Failure::CannotOpen;
        m_finished = true;
        return;
    }
    ExifInfo exif = readExifInfo(fd);
    m_orientation = exif.orientation;
    m_thumbnailBytes = std::move(exif.thumbnail);
    unsigned char magic[3] = {};
    if (::pread(fd, magic, sizeof magic, 0) != qint64(sizeof magic) || magic[0] != 0xFF || magic[1] != 0xD8
        || magic[2] != 0xFF) {
        ::close(fd);
        m_wholeRead = true;
        return;
    }
    m_jpeg = std::make_unique<Jpeg>();
    m_jpeg->file = ::fdopen(fd, "rb");
    if (!m_jpeg->file) {
        ::close(fd);
        m_jpeg.reset();
        m_wholeRead = true;
        return;
    }
    jpeg_decompress_struct &info = m_jpeg->info;
    info.err = jpeg_std_error(&m_jpeg->error.manager);
    m_jpeg->error.manager.error_exit = jpegErrorExit;
    m_jpeg->error.manager.output_message = jpegIgnoreMessage;
    jpeg_create_decompress(&info);
    m_jpeg->created = true;
    jpeg_stdio_src(&info, m_jpeg->file);

    // Anything libjpeg cannot decode into RGB itself (CMYK, a header it refuses) goes to
    // Qt's reader whole, which knows more formats and says whether the file is a picture.
    if (!readHeader(&info, &m_jpeg->error) || info.image_width == 0 || info.image_height == 0
        || info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        m_jpeg.reset();
        m_wholeRead = true;
        return;
    }
    const QSize stored(int(info.image_width), int(info.image_height));
    m_storedSize = stored;
    m_size = isTurned(m_orientation) ? stored.transposed() : stored;
    if (qint64(stored.width()) * stored.height() > kMaximumPixels) {
        m_jpeg.reset();
        m_failure = Picture::Failure::TooLarge;
        m_finished = true;
        return;
    }

    info.out_color_space = kRgb32Space;
    unsigned int eighths = 8;
    if (m_request.mode == PictureRequest::Mode::Cover) {
        // What the picture needs to be to cover the request, in its stored orientation.
        const QSize box = isTurned(m_orientation) ? m_request.size.transposed() : m_request.size;
        const QSize needed = stored.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        for (unsigned int candidate : {1u, 2u, 4u}) {
            if (outputSizeAt(&info, &m_jpeg->error, candidate) && info.output_width >= JDIMENSION(needed.width())
                && info.output_height >= JDIMENSION(needed.height())) {
                eighths = candidate;
                break;
            }
        }
    }
    if (!outputSizeAt(&info, &m_jpeg->error, eighths) || !startDecompress(&info, &m_jpeg->error)
        || info.output_components != 4) {
        m_jpeg.reset();
        m_wholeRead = true;
        return;
    }
    m_jpeg->started = true;
    m_image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    if (m_image.isNull()) { // no memory for it
        m_jpeg.reset();
        m_failure = Picture::Failure::CannotDecode;
        m_finished = true;
        return;
    }
    m_turn = m_orientation;
}

void SteppedPictureReader::readWhole()
{
    m_wholeRead = false;
    m_finished = true;
    const Picture picture = readPicture(m_path, m_request);
    m_failure = picture.failure;
    m_orientation = picture.orientation;
    if (picture.size.isValid())
        m_size = picture.size;
    m_image = picture.isNull() ? QImage() : picture.image.convertToFormat(QImage::Format_RGB32);
    m_turn = 0; // readPicture() turns it upright
    if (m_failure == Picture::Failure::None && m_image.isNull())
        m_failure = Picture::Failure::CannotDecode;
}

void SteppedPictureReader::finishJpeg(bool succeeded)
{
    m_jpeg.reset();
    m_thumbnailBytes.clear();
    m_finished = true;
    if (!succeeded) {
        m_image = QImage();
        m_failure = Picture::Failure::CannotDecode;
    }
}

bool SteppedPictureReader::isFinished() const
{
    return m_finished;
}

Picture::Failure SteppedPictureReader::failure() const
{
    return m_failure;
}

QSize SteppedPictureReader::size() const
{
    return m_size;
}

int SteppedPictureReader::orientation() const
{
    return m_orientation;
}

const QImage &SteppedPictureReader::image() const
{
    return m_image;
}

int SteppedPictureReader::turn() const
{
    return m_turn;
}

QImage SteppedPictureReader::embeddedThumbnail() const
{
    return m_thumbnailBytes.isEmpty() ? QImage() : ::embeddedThumbnail(m_thumbnailBytes, m_storedSize);
}
