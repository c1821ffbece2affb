// A picture of the slideshow prepared in steps: decoded a few rows at a time at the
// smallest scale that covers the screen, fitted, previewed, then refined column by column.
#include "slideshow/imageelement.h"

#include "common/steppacer.h"
#include "common/steppedpicturereader.h"
#include "core/slideshowtexts.h"
#include "slideshow/fullscreenwindow.h"
#include "slideshow/picturepasses.h"
#include "slideshow/slideshow.h"

#include <QMutexLocker>
#include <QStyle>
#include <QTransform>

namespace {

// The work of one step, in pixels gone over (see SteppedPictureReader::step()). Input and
// painting wait for at most one step; a 24 MP photo is decoded in about forty of them, a
// few milliseconds each on a desktop. Counted in work rather than time, each step does
// the same on every machine, and what is shown first never depends on its speed.
constexpr qint64 kStepPixels = 1 << 20;

// A column or row of the passes costs about its pixels times the pixels each one reads;
// a step takes as many as fit into its budget, at least one.
int piecesPerStep(qint64 pixelsPerPiece)
{
    return int(qBound(qint64(1), kStepPixels / qMax(qint64(1), pixelsPerPiece), qint64(1) << 20));
}

QSize uprightSize(const QImage &image, int turn)
{
    return turn == 90 || turn == 270 ? image.size().transposed() : image.size();
}

QRgb *pixelRow(QImage &image, int y)
{
    return reinterpret_cast<QRgb *>(image.scanLine(y));
}

} // namespace

ImageElement::ImageElement(const QString &file, const QSize &screenSize, FullScreenWindow *window)
    : m_file(file), m_fileName(file.mid(file.lastIndexOf(u'/') + 1)),
      m_screenSize(screenSize.expandedTo(QSize(1, 1))), m_window(window)
{
    const SlideshowDate date = slideshowDate(m_fileName, m_file);
    m_dateText = slideshowDateText(date.date);
    m_descriptionParts = ::descriptionParts(m_fileName, date.patternLength);
    m_stepPacer = std::make_unique<StepPacer>(
        [this] {
            run();
            return m_moreWork;
        },
        this);
    m_stepPacer->wake();
}

ImageElement::~ImageElement()
{
    // No step may run into an element half destroyed.
    m_stepPacer.reset();
    m_state = Destroyed;
}

void ImageElement::run()
{
    QMutexLocker locker(&m_stepMutex);
    m_moreWork = step();
}

bool ImageElement::step()
{
    if (m_zoomReader || !m_zoomImage.isNull()) {
        // The user waits for a zoom; the preparation goes on after it.
        zoomStep();
    } else {
        switch (m_state) {
        case Unloaded: decodeStep(); break;
        case Loaded: fit(); break;
        case Fitted: preview(); break;
        case Averaging:
        case Smoothing: refineColumns(); break;
        case Done:
        case Failed:
        case Destroyed: break;
        }
    }
    return m_zoomReader || !m_zoomImage.isNull() || m_state < Done;
}

void ImageElement::decodeStep()
{
    if (!m_reader)
        m_reader = std::make_unique<SteppedPictureReader>(m_file, PictureRequest::cover(m_screenSize));
    const bool more = m_reader->step(kStepPixels);
    // Kept for the element's life: the first view and the fit need it, whenever the
    // element becomes current.
    if (!m_header.size.isValid())
        m_header = m_reader->header();
    if (more)
        return;
    if (m_reader->failure() != Picture::Failure::None || m_reader->image().isNull()) {
        fail();
        return;
    }
    m_source = m_reader->image();
    m_sourceTurn = m_reader->turn();
    m_reader.reset();
    m_state = Loaded;
}

void ImageElement::fit()
{
    // The fit follows the picture's own size, as the zoom does; the decoded picture may be
    // reduced, so the block it averages is counted in its own pixels.
    m_fitted = fitPicture(m_header.size, m_screenSize);
    m_blockSize = averagingBlockSize(uprightSize(m_source, m_sourceTurn).width(), m_fitted.size.width());
    m_state = Fitted;
}

void ImageElement::preview()
{
    // Sampled as stored, then turned: reading a stored picture across its rows, as an
    // upright row of a turned picture would, costs a cache miss per pixel.
    const bool across = m_sourceTurn == 90 || m_sourceTurn == 270;
    QImage stored(across ? m_fitted.size.transposed() : m_fitted.size, QImage::Format_RGB32);
    if (!stored.isNull()) {
        sampleAll(m_source, 0, stored);
        m_fittedImage = m_sourceTurn == 0
            ? stored
            : stored.transformed(QTransform().rotate(m_sourceTurn), Qt::FastTransformation);
    }
    if (stored.isNull() || m_fittedImage.size() != m_fitted.size) { // no memory for it
        fail();
        return;
    }
    m_column = 0;
    if (m_blockSize > 1) {
        m_state = Averaging;
    } else {
        m_state = Smoothing;
        m_source = QImage(); // the smoothing works on the fitted picture alone
    }
    if (m_isCurrent && m_firstViewShown && m_window)
        m_window->updateImage(m_fittedImage, m_fitted.offset.x(), m_fitted.offset.y());
    else if (m_isCurrent)
        showFitted();
}

void ImageElement::refineColumns()
{
    const int fw = m_fitted.size.width();
    const int fh = m_fitted.size.height();
    if (m_state == Averaging) {
        const int end = qMin(fw, m_column + piecesPerStep(qint64(fh) * m_blockSize * m_blockSize));
        averageColumns(m_source, m_sourceTurn, m_blockSize, m_fittedImage, m_column, end);
        m_column = end;
    } else {
        const int end = qMin(fw, m_column + piecesPerStep(qint64(fh) * 9));
        std::vector<QRgb> smoothed(static_cast<size_t>(fh));
        for (; m_column < end; ++m_column) {
            smoothedColumn(m_fittedImage, m_column, smoothed.data());
            // Written one column late, so that every column is smoothed from unsmoothed
            // neighbours.
            if (!m_pendingColumn.empty()) {
                for (int r = 0; r < fh; ++r)
                    pixelRow(m_fittedImage, r)[m_column - 1] = m_pendingColumn[size_t(r)];
            }
            m_pendingColumn.swap(smoothed);
            smoothed.resize(size_t(fh));
        }
    }
    if (m_column >= fw)
        finishPass();
}

void ImageElement::finishPass()
{
    if (m_state == Smoothing) {
        const int last = m_fitted.size.width() - 1;
        for (int r = 0; r < m_fitted.size.height() && !m_pendingColumn.empty(); ++r)
            pixelRow(m_fittedImage, r)[last] = m_pendingColumn[size_t(r)];
        m_pendingColumn = {};
    }
    if (m_isCurrent && !m_zoom.active && m_window)
        m_window->updateImage(m_fittedImage, m_fitted.offset.x(), m_fitted.offset.y());
    m_column = 0;
    // A reduced picture is left as its averaging made it: the 3 x 3 smoothing, made for
    // enlarged pictures, would only blur what the averaging has already made smooth.
    m_state = Done;
    m_source = QImage(); // a zoom reads what it needs again
}

void ImageElement::fail()
{
    const bool wasShowable = m_state != Failed;
    m_state = Failed;
    m_reader.reset();
    m_source = QImage();
    m_fittedImage = QImage();
    // Found out while current (a picture damaged past its header): the picture of the
    // file before must not stand for this one, and the slideshow moves past it as past a
    // file whose activation failed. Queued: the move may delete this element, which is in
    // the middle of its step now.
    if (wasShowable && m_isCurrent) {
        if (m_window)
            m_window->clearPicture();
        QMetaObject::invokeMethod(this, [this] {
            if (m_isCurrent)
                skipFailedElement(this);
        }, Qt::QueuedConnection);
    }
}

void ImageElement::zoomStep()
{
    if (!m_zoomReader) {
        buildZoomRows();
        return;
    }
    if (m_zoomReader->step(kStepPixels))
        return;
    const bool read = m_zoomReader->failure() == Picture::Failure::None && !m_zoomReader->image().isNull();
    if (read) {
        m_zoomSource = m_zoomReader->image();
        m_zoomSourceTurn = m_zoomReader->turn();
    }
    m_zoomReader.reset();
    if (read && m_isCurrent && m_zoom.active)
        startZoom(m_zoomSource, m_zoomSourceTurn);
}

bool ImageElement::activate()
{
    m_isCurrent = true;
    m_stepPacer->setPriority(StepPacer::Priority::Foreground);
    if (m_state == Unloaded && !m_reader)
        run(); // opens the file: whether it is a picture is known now
    if (m_state == Failed)
        return false;
    m_zoom = {};
    m_firstViewShown = false;
    if (hasFittedPicture())
        showFitted();
    else
        showFirstView();
    return true;
}

void ImageElement::showFirstView()
{
    if (!m_window || !m_header.size.isValid())
        return;
    QImage thumbnail = m_header.thumbnailImage();
    if (thumbnail.isNull())
        return;
    // Enlarged many times over: the smooth scale gives a soft picture rather than blocks.
    const FittedPicture fitted = fitPicture(m_header.size, m_screenSize);
    thumbnail = thumbnail.transformed(QTransform().rotate(m_header.orientation), Qt::FastTransformation)
                    .scaled(fitted.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_window->showImage(thumbnail, fitted.offset.x(), fitted.offset.y(), m_descriptionParts, m_dateText, m_fileName);
    m_firstViewShown = true;
}

void ImageElement::deactivate()
{
    m_isCurrent = false;
    m_stepPacer->setPriority(StepPacer::Priority::Background);
    cancelZoom();
    m_zoomSource = QImage();
    m_zoom = {};
}

void ImageElement::cancelZoom()
{
    m_zoomReader.reset();
    m_zoomImage = QImage();
    m_zoomFrom = QImage();
}

bool ImageElement::hasFittedPicture() const
{
    return m_state == Averaging || m_state == Smoothing || m_state == Done;
}

void ImageElement::showFitted()
{
    m_zoom.active = false;
    if (m_window)
        m_window->showImage(m_fittedImage, m_fitted.offset.x(), m_fitted.offset.y(), m_descriptionParts,
                            m_dateText, m_fileName);
}

void ImageElement::zoomIn()
{
    if (hasFittedPicture())
        showZoom(::zoomIn(m_zoom, m_fitted.size));
}

void ImageElement::zoomOut()
{
    if (hasFittedPicture())
        showZoom(::zoomOut(m_zoom, m_fitted.size));
}

void ImageElement::zoomFitWidth()
{
    if (!hasFittedPicture() || !m_window)
        return;
    const int extent = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_window);
    showZoom(::zoomFitWidth(m_zoom, m_fitted.size, m_header.size, m_screenSize.width() - extent));
}

void ImageElement::zoomFitHeight()
{
    if (!hasFittedPicture() || !m_window)
        return;
    const int extent = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_window);
    showZoom(::zoomFitHeight(m_zoom, m_fitted.size, m_header.size, m_screenSize.height() - extent));
}

void ImageElement::showZoom(ZoomView view)
{
    switch (view) {
    case ZoomView::Unchanged:
        return;
    case ZoomView::Fitted:
        cancelZoom();
        showFitted();
        return;
    case ZoomView::Zoomed:
        cancelZoom();
        if (startZoom(m_zoomSource, m_zoomSourceTurn) || startZoom(m_source, m_sourceTurn))
            return;
        // More pixels than the element holds: read them at the scale the zoom needs, in
        // steps; the view follows when they are there.
        m_zoomSource = QImage();
        m_zoomReader = std::make_unique<SteppedPictureReader>(m_file, PictureRequest::cover(m_zoom.size));
        m_stepPacer->wake();
        return;
    }
}

bool ImageElement::startZoom(const QImage &image, int turn)
{
    if (image.isNull())
        return false;
    const QSize size = uprightSize(image, turn);
    const QSize needed = m_header.size.scaled(m_zoom.size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const bool whole = size == m_header.size;
    if (!whole && (size.width() < needed.width() || size.height() < needed.height()))
        return false;
    m_zoomImage = QImage(m_zoom.size, QImage::Format_RGB32);
    if (m_zoomImage.isNull())
        return true; // no memory for it: the view stays as it is
    m_zoomFrom = image;
    m_zoomFromTurn = turn;
    m_zoomRow = 0;
    m_zoomColumns = sampledColumns(size.width(), m_zoom.size.width());
    // A small zoom is there at once; a large one is sampled over a few steps.
    buildZoomRows();
    if (!m_zoomImage.isNull())
        m_stepPacer->wake();
    return true;
}

void ImageElement::buildZoomRows()
{
    const int end = qMin(m_zoomImage.height(), m_zoomRow + piecesPerStep(m_zoomImage.width()));
    sampleRows(m_zoomFrom, m_zoomFromTurn, m_zoomColumns, m_zoomImage, m_zoomRow, end);
    m_zoomRow = end;
    if (m_zoomRow < m_zoomImage.height())
        return;
    m_zoomFrom = QImage();
    m_zoomColumns = {};
    if (m_window)
        m_window->showZoomedImage(std::move(m_zoomImage));
    m_zoomImage = QImage();
}

QString ImageElement::fileInfo() const
{
    return m_file;
}

ImageElement::State ImageElement::state() const
{
    return m_state;
}

QSize ImageElement::pictureSize() const
{
    return m_header.size;
}

const QImage &ImageElement::fittedImage() const
{
    return m_fittedImage;
}

QPoint ImageElement::fittedOffset() const
{
    return m_fitted.offset;
}

const QStringList &ImageElement::descriptionParts() const
{
    return m_descriptionParts;
}

const QString &ImageElement::dateText() const
{
    return m_dateText;
}

bool ImageElement::isBusy() const
{
    return m_stepPacer->isBusy();
}

qint64 ImageElement::pixelBytes() const
{
    qint64 bytes = m_source.sizeInBytes() + m_fittedImage.sizeInBytes() + m_zoomSource.sizeInBytes()
                   + m_zoomImage.sizeInBytes()
                   + qint64(m_pendingColumn.size() * sizeof(QRgb));
    if (m_reader)
        bytes += m_reader->image().sizeInBytes();
    if (m_zoomReader)
        bytes += m_zoomReader->image().sizeInBytes();
    return bytes;
}
