// Picture reading shared by the views and the slideshow: one open and one EXIF parse per
// file, the picture turned upright, decoded no larger than asked; and the placeholders.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// How large a picture must come out of readPicture().
struct PictureRequest
{
    enum class Mode {
        // Scaled with the fast transformation to fit into size, keeping its aspect ratio
        // (a smaller picture is enlarged): thumbnails and previews.
        FitInside,
        // Decoded at the smallest reduction whose picture still covers the picture fitted
        // into size (both sides at least as large), and not scaled further: for a caller
        // that fits it itself, with its own filter. A picture smaller than that fitted
        // size comes at its own size.
        Cover,
        // The whole picture at its own size; size is not looked at.
        Full,
    };
    Mode mode = Mode::Full;
    QSize size;

    static PictureRequest fitInside(const QSize &box) { return {Mode::FitInside, box}; }
    static PictureRequest fitInside(int box) { return {Mode::FitInside, QSize(box, box)}; }
    static PictureRequest cover(const QSize &area) { return {Mode::Cover, area}; }
    static PictureRequest full() { return {Mode::Full, {}}; }
};

// What readPicture() gives. Every size is upright, after the EXIF orientation.
struct Picture
{
    enum class Failure {
        None,
        BadRequest,    // FitInside or Cover without a positive size
        CannotOpen,    // missing, unreadable, or not a plain file
        TooLarge,      // its header claims more than 400 megapixels, or a GIF more than it could paint
        CannotDecode,  // no picture Qt reads, damaged, or a JPEG of too many scans
    };

    QImage image;            // upright; null on failure
    QSize size;              // the picture's own size, upright (the decoded image may be smaller)
    int orientation = 0;     // degrees the stored picture was turned clockwise: 0, 90, 180, 270
    bool fromEmbeddedThumbnail = false;
    Failure failure = Failure::None;

    bool isNull() const { return image.isNull(); }
};

// Reads a picture with one open of the file (by its exact bytes) and one parse of its EXIF
// block, and turns it upright by the EXIF orientation.
//
// For FitInside and Cover, the thumbnail a camera embedded in the EXIF block serves
// instead of the picture when it is usable: it decodes, has the picture's aspect ratio
// (within 2 %), and is at least as large as what was asked (its long side at least the
// fitted picture's for FitInside, both sides for Cover), so it is never enlarged. A
// damaged or hostile thumbnail simply leaves the picture to be decoded. JPEGs are decoded
// at 1/2, 1/4 or 1/8 of their size (DCT scaling) when that still gives what was asked.
//
// Pictures up to 400 megapixels are read (Qt's 128 MB allocation limit is raised for the
// process, once, see raiseAllocationLimitOnce()); a header claiming more is refused before any decoding, and so is a GIF
// whose canvas or frame holds more pixels than its bytes could paint (4 megapixels and
// more), and so is a JPEG of more scans than any encoder writes (kMaximumJpegScans of
// core/jpegscans.h), whose decoding could take minutes; an embedded thumbnail of that
// kind is passed over. On failure the image is null and failure says why; size and orientation hold
// what was learnt before.
Picture readPicture(const QString &path, const PictureRequest &request);

// Raises Qt's process-wide image allocation limit to what readPicture() needs, the first
// time only. Qt reads that limit unguarded in every image read on every thread: a thread
// that starts workers reading pictures calls this before, so no read meets the change.
void raiseAllocationLimitOnce();

// The thumbnail a camera embedded in the EXIF block (its bytes as readExifInfo() gives
// them) when it shows the whole picture of that stored size: a complete JPEG no larger
// than the picture (nor 1024 pixels a side), of the picture's shape within 2 %. In the
// picture's stored orientation; null when it does not serve.
QImage embeddedThumbnail(const QByteArray &bytes, const QSize &stored);

// Fills a size x size pixmap from an icon file, squeezed to a square, each pixel the
// average of its source block times brightness/255. An undecodable file gives Qt's gray;
// an icon smaller than size samples single source pixels instead of empty blocks.
void loadPlaceholderIcon(const QString &filePath, QPixmap &pixmap, int size, int brightness);

// The four placeholders of the views, one per kind of file, made from the icon files in
// the program's folder.
class PlaceholderSet
{
public:
    void load(int size, int brightness);
    // By kind, tested in the order image, video, audio; anything else gets the default.
    const QPixmap &forName(const QString &name) const;
    // The same as an icon, made once for views that ask for it at every paint.
    const QIcon &iconForName(const QString &name) const;

private:
    enum Kind { Image, Video, Audio, Other, KindCount };
    static Kind kindOf(const QString &name);

    QPixmap m_pixmaps[KindCount];
    QIcon m_icons[KindCount];
};
