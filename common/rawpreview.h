// The JPEG previews a camera stores inside its raw files, found without reading the raw data.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <QString>

// Whether a file of this name starting with these bytes is read by readRawPreview(): a
// TIFF-based raw (Nikon, Sony, Canon CR2, DNG, Pentax, Olympus, Panasonic and the like), a
// Fujifilm RAF or a Canon CR3. A file named .tif or .tiff is a plain TIFF picture and is
// left to the image plugins.
bool mayHoldRawPreview(const QByteArray &head, QStringView name);

struct RawPreview
{
    qint64 offset = 0;     // where the largest complete JPEG preview lies in the file
    qint64 length = 0;     // its length; 0 when the file has none
    QSize size;            // its size as stored (before the orientation)
    QByteArray thumbnail;  // the smallest other preview of the same shape (1024 pixels a side at
                           // most), for small requests; empty when there is none
    int orientation = 0;   // the raw's orientation: 0, 90, 180 or 270 degrees clockwise

    bool isNull() const { return length == 0; }
};

// Finds the previews of a raw file: the JPEGs that IFD 0, the IFDs after it and their
// SubIFDs name (by JPEGInterchangeFormat, a single JPEG strip, or Panasonic's JpgFromRaw),
// the JPEG of a RAF header with the thumbnail in its EXIF block, and the PRVW and THMB
// pictures of a CR3. Only directories, box headers and JPEG headers are read, then the
// bytes of the thumbnail chosen (the large preview is read through a FilePart, by what its
// decoder asks for); a preview that does not lie wholly inside the file, or
// whose JPEG header names no size, is not one. Bounded however the file is made (a fixed
// number of directories, entries, boxes and JPEG segments). The device is left at its start.
// Safe to call from several threads at once on separate devices.
RawPreview readRawPreview(QIODevice &file);

// A read-only window onto part of an open device, so that a decoder reads a preview
// inside a raw file as if it were a file of its own, and only the parts it asks for.
class FilePart : public QIODevice
{
public:
    FilePart(QIODevice &file, qint64 offset, qint64 length) : m_file(file), m_offset(offset), m_length(length) {}

    qint64 offset() const { return m_offset; }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_file;
    qint64 m_offset;
    qint64 m_length;
};
