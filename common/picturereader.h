// Picture reading shared by the views: previews at a bounded size, and the placeholders.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// Fills a size x size pixmap from an icon file, squeezed to a square, each pixel the
// average of its source block times brightness/255. An undecodable file gives Qt's gray;
// an icon smaller than size samples single source pixels instead of empty blocks.
void loadPlaceholderIcon(const QString &filePath, QPixmap &pixmap, int size, int brightness);

// A picture size read from the settings, kept within 1 to 1000 pixels: a hand-edited
// store, or the settings dialog while a number is half typed, can hold any number, and a
// stray value must not ask for a gigantic or an empty picture.
int boundedPictureSize(int stored);

// The four placeholders of the views, one per kind of file, made from the icon files in
// the program's folder.
class PlaceholderSet
{
public:
    void load(int size, int brightness);
    // By kind, tested in the order image, video, audio; anything else gets the default.
    const QPixmap &forName(const QString &name) const;

private:
    QPixmap m_image;
    QPixmap m_audio;
    QPixmap m_video;
    QPixmap m_other;
};

// Decodes a picture for display in a box of boxSize, upright by its EXIF orientation and
// scaled to fit with the fast transformation (smaller pictures are enlarged). JPEGs are
// decoded at 1/2, 1/4 or 1/8 of their size (DCT scaling) when that still fills the box.
// Pictures up to 400 megapixels are read (Qt's 128 MB allocation limit is raised for the
// read); a header claiming more is refused before any decoding. A null image when the
// file is no readable picture or boxSize is not positive.
QImage loadPreviewImage(const QString &filePath, int boxSize);
