// The slideshow's arithmetic: fitting a picture to the screen, the zoom steps and where
// the texts go over a picture. Sizes are in pixels; products are taken in 64 bits, so no
// picture or zoom a file can describe overflows them.
#pragma once

#include <QList>
#include <QPoint>
#include <QSize>

// A picture fitted into the screen, keeping its shape, centred along the other side.
struct FittedPicture
{
    QSize size;
    QPoint offset;
};

// Fits a picture of the given size into the screen: as high as the screen when it is
// narrower than the screen's shape, else as wide. Each side keeps at least one pixel, so
// a strip of 1 x 5000 still gets a picture. An empty picture or screen gives a 1 x 1
// picture at the origin.
FittedPicture fitPicture(const QSize &picture, const QSize &screen);

// The screen's size in device pixels on a screen of ratio device pixels per logical pixel
// (2 at 200 %, 1.5 at 150 %): each side times the ratio, rounded, at least 1. A ratio that
// is not positive counts as 1.
QSize deviceScreenSize(const QSize &logical, double ratio);

// How many source pixels make one fitted pixel along the width, rounded up; at least 1.
int averagingBlockSize(int sourceWidth, int fittedWidth);

// The source index of index i of length targetLength, in a source of sourceLength,
// by nearest-neighbour sampling: i * sourceLength / targetLength, in 64 bits.
inline int sampledIndex(qint64 i, qint64 sourceLength, qint64 targetLength)
{
    return targetLength > 0 ? int(i * sourceLength / targetLength) : 0;
}

// The largest zoomed picture the slideshow builds: what is larger is refused, so that no
// zoom asks for more memory than a desktop has to spare (50 megapixels hold 200 MB as
// 32-bit pixels) and no side exceeds what the window system can show.
inline constexpr qint64 kMaximumZoomPixels = 50LL * 1000 * 1000;
inline constexpr int kMaximumZoomSide = 32767;

// Whether a zoomed picture of that size may be built: at least 1 x 1, within the ceiling.
bool isAllowedZoom(qint64 width, qint64 height);

// The zoom of one picture. size is the last zoomed view's size; active whether a zoomed
// view is on the screen.
struct ZoomState
{
    bool active = false;
    QSize size;
};

// What the screen should show after a zoom command.
enum class ZoomView {
    Unchanged, // the command does nothing (no zoom to undo, or beyond the ceiling)
    Fitted,    // the fitted picture with its texts
    Zoomed,    // a zoomed view of state.size
};

// One and a half times the shown size (the fitted one when no zoom is active), truncated.
ZoomView zoomIn(ZoomState &state, const QSize &fitted);
// Two thirds of the zoomed size, truncated, while a zoom is active; the fitted picture
// once the zoom is no longer larger than it on both sides.
ZoomView zoomOut(ZoomState &state, const QSize &fitted);
// The picture as wide as areaWidth (its height kept in proportion, at least a pixel), or
// as high as areaHeight; the fitted picture when that is no larger on both sides.
ZoomView zoomFitWidth(ZoomState &state, const QSize &fitted, const QSize &picture, int areaWidth);
ZoomView zoomFitHeight(ZoomState &state, const QSize &fitted, const QSize &picture, int areaHeight);

// Where the texts over a picture go, on a surface of width x height. Points are text
// baseline origins.
struct OverlayLayout
{
    int fontPixelSize = 0;         // the date and the description
    int fileNamePixelSize = 0;     // the file name
    int outlineOuter = 0;          // E
    int outlineInner = 0;          // e
    QPoint datePosition;
    QPoint descriptionPosition;
    QPoint fileNamePosition;
    QList<QPoint> outlineOffsets;  // the 16 black copies under the date and the description
    QList<QPoint> fileNameOffsets; // the 8 black copies under the file name
};
OverlayLayout overlayLayout(int width, int height);
