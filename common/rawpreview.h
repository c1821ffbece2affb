// The JPEG previews a camera stores inside its raw files, found without reading the raw data.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

class QIODevice;

// Whether a file of this name starting with these bytes is read by readRawPreview(): a
// TIFF-based raw (Nikon, Sony, Canon CR2, DNG, Pentax, Olympus, Panasonic and the like), a
// Fujifilm RAF or a Canon CR3. A file named .tif or .tiff is a plain TIFF picture and is
// left to the image plugins.
bool mayHoldRawPreview(const QByteArray &head, QStringView name);

struct RawPreview
{
    QByteArray picture;    // the largest complete JPEG preview; empty when there is none
    QSize size;            // its size as stored (before the orientation)
    QByteArray thumbnail;  // the smallest other preview of the same shape (1024 pixels a side at
                           // most), for small requests; empty when there is none
    int orientation = 0;   // the raw's orientation: 0, 90, 180 or 270 degrees clockwise
};

// Finds the previews of a raw file: the JPEGs that IFD 0, the IFDs after it and their
// SubIFDs name (by JPEGInterchangeFormat, a single JPEG strip, or Panasonic's JpgFromRaw),
// the JPEG of a RAF header with the thumbnail in its EXIF block, and the PRVW and THMB
// pictures of a CR3. Only directories, box headers and JPEG headers are read, then the
// bytes of the previews chosen; a preview that does not lie wholly inside the file, or
// whose JPEG header names no size, is not one. Bounded however the file is made (a fixed
// number of directories, entries, boxes and JPEG segments). The device is left at its start.
// Safe to call from several threads at once on separate devices.
RawPreview readRawPreview(QIODevice &file);
