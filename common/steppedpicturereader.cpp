// Row-by-row JPEG decoding through libjpeg, and whole reads for everything else.
#include "common/steppedpicturereader.h"

#include "core/capturedate.h"
#include "core/filepath.h"
#include "core/jpegscans.h"

#include <QtEndian>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <unistd.h>

namespace {

// As readPicture(): no camera comes near it, and a hostile header must not cost gigabytes.
constexpr qint64 kMaximumPixels = 400LL * 1000 * 1000;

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

// libjpeg calls this between pieces of its own loops (the scans it reads ahead of the
// output, the output rows): the last word on a file of too many scans, whichever path
// reads it.
void jpegProgress(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaximumJpegScans)
        jpegErrorExit(info);
}

// What one output row costs: the stored rows it is reduced from.
qint64 rowCost(const jpeg_decompress_struct *info)
{
    return qMax<qint64>(1, qint64(info->image_width) * info->image_height / qMax<JDIMENSION>(1, info->output_height));
}

// Rows into the picture until the budget is spent; at least one call of libjpeg.
bool readRows(jpeg_decompress_struct *info, JpegError *error, uchar *bits, qsizetype stride, qint64 budget)
{
    if (setjmp(error->jump))
        return false;
    const qint64 cost = rowCost(info);
    qint64 spent = 0;
    do {
        JSAMPROW rows[16];
        JDIMENSION count = 0;
        while (count < 16 && count < JDIMENSION(info->rec_outbuf_height)
               && info->output_scanline + count < info->output_height) {
            rows[count] = bits + qsizetype(info->output_scanline + count) * stride;
            ++count;
        }
        const JDIMENSION read = jpeg_read_scanlines(info, rows, count);
        if (read == 0)
            return false; // a source that suspends: not ours, which reads a file
        spent += qint64(read) * cost;
    } while (info->output_scanline < info->output_height && spent < budget);
    return true;
}

// Scans of a multi-scan picture into libjpeg's coefficient buffer until the budget is
// spent or the file ends; -1 on failure (too many scans among them), else 1 once the end
// of the picture is reached, 0 while more is due.
int consumeInput(jpeg_decompress_struct *info, JpegError *error, qint64 budget)
{
    if (setjmp(error->jump))
        return -1;
    // One call reads about one row of blocks of one scan, a row of the largest blocks.
    const qint64 cost = qMax<qint64>(1, qint64(info->image_width) * DCTSIZE * qMax(1, info->max_v_samp_factor));
    qint64 spent = 0;
    do {
        const int code = jpeg_consume_input(info);
        if (code == JPEG_SUSPENDED)
            return -1;
        if (info->input_scan_number > kMaximumJpegScans)
            return -1;
        if (code == JPEG_REACHED_EOI)
            return 1;
        spent += cost;
    } while (spent < budget);
    return 0;
}

bool startOutput(jpeg_decompress_struct *info, JpegError *error)
{
    if (setjmp(error->jump))
        return false;
    return jpeg_start_output(info, info->input_scan_number) == TRUE;
}

bool finishOutput(jpeg_decompress_struct *info, JpegError *error)
{
    if (setjmp(error->jump))
        return false;
    return jpeg_finish_output(info) == TRUE;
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

QImage PictureHeader::thumbnailImage() const
{
    return thumbnail.isEmpty() ? QImage() : embeddedThumbnail(thumbnail, storedSize);
}

// libjpeg's state between steps: it keeps its place in the file and in the picture.
struct SteppedPictureReader::Jpeg
{
    jpeg_decompress_struct info{};
    JpegError error{};
    jpeg_progress_mgr progress{};
    std::FILE *file = nullptr;
    bool created = false;
    // A picture of several scans is read in buffered-image mode: its scans are taken a
    // piece per step (outside buffered mode libjpeg reads them all at once when it
    // starts), then the rows come out of the coefficients of the last one.
    bool buffered = false;
    bool inputDone = false;
    bool scansCounted = false;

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

bool SteppedPictureReader::step(qint64 budget)
{
    if (m_finished)
        return false;
    if (!m_opened) {
        m_opened = true;
        open();
        if (m_finished)
            return false;
        // Whether the file is a picture at all is known from the first step.
        if (m_wholeRead)
            readWhole();
        return !m_finished;
    }
    budget = qMax<qint64>(1, budget);
    if (m_jpeg->buffered && !m_jpeg->inputDone) {
        consumeScans(budget);
        return !m_finished; // the output starts in the next step: this one has had its work
    }
    if (!readRows(&m_jpeg->info, &m_jpeg->error, m_image.bits(), m_image.bytesPerLine(), budget)) {
        finishJpeg(false);
        return false;
    }
    if (m_jpeg->info.output_scanline >= m_jpeg->info.output_height) {
        const bool finished = (!m_jpeg->buffered || finishOutput(&m_jpeg->info, &m_jpeg->error))
                              && finishDecompress(&m_jpeg->info, &m_jpeg->error);
        finishJpeg(finished);
        return false;
    }
    return true;
}

void SteppedPictureReader::consumeScans(qint64 budget)
{
    // Counted from the markers before the first scan is decoded, so that a file of too
    // many scans is refused at once rather than after a hundred passes over its picture.
    if (!m_jpeg->scansCounted) {
        m_jpeg->scansCounted = true;
        if (hasTooManyJpegScans(::fileno(m_jpeg->file))) {
            finishJpeg(false);
            return;
        }
    }
    const int consumed = consumeInput(&m_jpeg->info, &m_jpeg->error, budget);
    if (consumed < 0 || (consumed == 1 && !startOutput(&m_jpeg->info, &m_jpeg->error))) {
        finishJpeg(false);
        return;
    }
    m_jpeg->inputDone = consumed == 1;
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
    m_header.orientation = exif.orientation;
    m_header.thumbnail = std::move(exif.thumbnail);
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
    m_jpeg->progress.progress_monitor = jpegProgress;
    info.progress = &m_jpeg->progress;
    jpeg_stdio_src(&info, m_jpeg->file);

    // Anything libjpeg cannot decode into RGB itself (CMYK, a header it refuses) goes to
    // readPicture() whole, which knows more formats and says whether the file is a picture.
    if (!readHeader(&info, &m_jpeg->error) || info.image_width == 0 || info.image_height == 0
        || info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        m_jpeg.reset();
        m_wholeRead = true;
        return;
    }
    const QSize stored(int(info.image_width), int(info.image_height));
    m_header.storedSize = stored;
    m_header.size = isTurned(m_header.orientation) ? stored.transposed() : stored;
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
        const QSize box = isTurned(m_header.orientation) ? m_request.size.transposed() : m_request.size;
        const QSize needed = stored.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        for (unsigned int candidate : {1u, 2u, 4u}) {
            if (outputSizeAt(&info, &m_jpeg->error, candidate) && info.output_width >= JDIMENSION(needed.width())
                && info.output_height >= JDIMENSION(needed.height())) {
                eighths = candidate;
                break;
            }
        }
    }
    m_jpeg->buffered = jpeg_has_multiple_scans(&info) == TRUE;
    info.buffered_image = m_jpeg->buffered ? TRUE : FALSE;
    // Outside buffered mode this reads no pixel either: a single scan is decoded as its
    // rows are asked for.
    if (!outputSizeAt(&info, &m_jpeg->error, eighths) || !startDecompress(&info, &m_jpeg->error)
        || info.output_components != 4) {
        m_jpeg.reset();
        m_wholeRead = true;
        return;
    }
    m_image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    if (m_image.isNull()) { // no memory for it
        m_jpeg.reset();
        m_failure = Picture::Failure::CannotDecode;
        m_finished = true;
        return;
    }
    m_turn = m_header.orientation;
}

void SteppedPictureReader::readWhole()
{
    m_wholeRead = false;
    m_finished = true;
    const Picture picture = readPicture(m_path, m_request);
    m_failure = picture.failure;
    m_header.orientation = picture.orientation;
    if (picture.size.isValid()) {
        m_header.size = picture.size;
        m_header.storedSize = isTurned(picture.orientation) ? picture.size.transposed() : picture.size;
    }
    m_image = picture.isNull() ? QImage() : picture.image.convertToFormat(QImage::Format_RGB32);
    m_turn = 0; // readPicture() turns it upright
    if (m_failure == Picture::Failure::None && m_image.isNull())
        m_failure = Picture::Failure::CannotDecode;
}

void SteppedPictureReader::finishJpeg(bool succeeded)
{
    m_jpeg.reset();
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

const PictureHeader &SteppedPictureReader::header() const
{
    return m_header;
}

QSize SteppedPictureReader::size() const
{
    return m_header.size;
}

int SteppedPictureReader::orientation() const
{
    return m_header.orientation;
}

const QImage &SteppedPictureReader::image() const
{
    return m_image;
}

int SteppedPictureReader::turn() const
{
    return m_turn;
}
