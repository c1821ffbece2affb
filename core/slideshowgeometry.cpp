// The slideshow's fit, zoom and overlay arithmetic.
#include "core/slideshowgeometry.h"

#include <QtGlobal>

#include <limits>

namespace {

int clampedSide(qint64 value)
{
    return int(qBound(qint64(1), value, qint64(std::numeric_limits<int>::max())));
}

// The view a zoom of state.size calls for, compared with the fitted picture.
ZoomView zoomedOrFitted(ZoomState &state, const QSize &fitted)
{
    if (fitted.width() < state.size.width() && fitted.height() < state.size.height()) {
        state.active = true;
        return ZoomView::Zoomed;
    }
    return ZoomView::Fitted;
}

// A zoom of that size, each side at least a pixel, unless beyond the ceiling.
ZoomView zoomTo(ZoomState &state, const QSize &fitted, qint64 width, qint64 height)
{
    width = qMax<qint64>(1, width);
    height = qMax<qint64>(1, height);
    if (!isAllowedZoom(width, height))
        return ZoomView::Unchanged;
    state.active = false;
    state.size = QSize(int(width), int(height));
    return zoomedOrFitted(state, fitted);
}

} // namespace

QSize deviceScreenSize(const QSize &logical, double ratio)
{
    if (!(ratio > 0))
        ratio = 1;
    return QSize(clampedSide(qRound64(logical.width() * ratio)), clampedSide(qRound64(logical.height() * ratio)));
}

FittedPicture fitPicture(const QSize &picture, const QSize &screen)
{
    if (picture.isEmpty() || screen.isEmpty())
        return {QSize(1, 1), QPoint(0, 0)};
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    const qint64 W = screen.width();
    const qint64 H = screen.height();
    FittedPicture fitted;
    // w / h < W / H, compared exactly.
    if (w * H < W * h) {
        const int width = clampedSide(w * H / h);
        fitted.size = QSize(width, int(H));
        fitted.offset = QPoint(int((W - width) / 2), 0);
    } else {
        const int height = clampedSide(h * W / w);
        fitted.size = QSize(int(W), height);
        fitted.offset = QPoint(0, int((H - height) / 2));
    }
    return fitted;
}

int averagingBlockSize(int sourceWidth, int fittedWidth)
{
    if (sourceWidth <= 0 || fittedWidth <= 0)
        return 1;
    return qMax(1, sourceWidth / fittedWidth + (sourceWidth % fittedWidth ? 1 : 0));
}

bool isAllowedZoom(qint64 width, qint64 height)
{
    return width >= 1 && height >= 1 && width <= kMaximumZoomSide && height <= kMaximumZoomSide
           && width * height <= kMaximumZoomPixels;
}

ZoomView zoomIn(ZoomState &state, const QSize &fitted)
{
    const QSize from = state.active ? state.size : fitted;
    const qint64 width = qint64(from.width()) * 3 / 2;
    const qint64 height = qint64(from.height()) * 3 / 2;
    if (!isAllowedZoom(width, height))
        return ZoomView::Unchanged;
    state.size = QSize(int(width), int(height));
    state.active = true;
    return ZoomView::Zoomed;
}

ZoomView zoomOut(ZoomState &state, const QSize &fitted)
{
    if (!state.active)
        return ZoomView::Unchanged;
    state.size = QSize(int(qint64(state.size.width()) * 2 / 3), int(qint64(state.size.height()) * 2 / 3));
    state.active = false;
    return zoomedOrFitted(state, fitted);
}

ZoomView zoomFitWidth(ZoomState &state, const QSize &fitted, const QSize &picture, int areaWidth)
{
    if (picture.isEmpty())
        return ZoomView::Unchanged;
    const qint64 width = qMax(1, areaWidth);
    return zoomTo(state, fitted, width, qint64(picture.height()) * width / picture.width());
}

ZoomView zoomFitHeight(ZoomState &state, const QSize &fitted, const QSize &picture, int areaHeight)
{
    if (picture.isEmpty())
        return ZoomView::Unchanged;
    const qint64 height = qMax(1, areaHeight);
    return zoomTo(state, fitted, qint64(picture.width()) * height / picture.height(), height);
}

OverlayLayout overlayLayout(int width, int height)
{
    OverlayLayout layout;
    const int W = qMax(0, width);
    const int H = qMax(0, height);
    layout.fontPixelSize = W / 30 + 5;
    layout.fileNamePixelSize = W / 57 + 5;
    const int E = W / 430 + 1;
    const int e = W / 860 + 1;
    layout.outlineOuter = E;
    layout.outlineInner = e;
    layout.datePosition = QPoint(13, H / 6);
    layout.descriptionPosition = QPoint(13, int(5LL * H / 6));
    layout.fileNamePosition = QPoint(13, int(7LL * H / 8));
    layout.outlineOffsets = {{-E, -E}, {-e, -E}, {0, -E}, {e, -E}, {E, -E}, {-E, -e}, {E, -e}, {-E, 0},
                             {E, 0},   {-E, e},  {E, e},  {-E, E}, {-e, E}, {0, E},  {e, E},  {E, E}};
    for (int dy : {-E, 0, E}) {
        for (int dx : {-E, 0, E}) {
            if (dx != 0 || dy != 0)
                layout.fileNameOffsets.append(QPoint(dx, dy));
        }
    }
    return layout;
}
