// Checks the structure of a TIFF block (EXIF data is one) before a parser that trusts it
// follows it: a crafted block of a hundred bytes can otherwise keep such a parser busy for
// seconds or make it copy the block thousands of times.
#pragma once

#include <QList>
#include <QtGlobal>

#include <cstddef>

enum class TiffFault {
    None,
    NoHeader,       // no "II" or "MM" byte order with 42 after it, or IFD 0 outside the block
    IfdLoop,        // an IFD is reached a second time, from a pointer or a next-IFD field
    TooManyIfds,    // more IFDs than the limit
    TooManyEntries, // more entries in all IFDs together than the limit
    Overclaimed,    // the header, the directories, the values and the thumbnail copies
                    // together claim more bytes than the block holds
};

struct TiffLimits
{
    // A camera's EXIF block has five IFDs and a few hundred entries at most.
    int maxIfds = 16;
    int maxEntries = 1024;
};

// One 12-byte directory entry as stored.
struct TiffEntry
{
    quint32 at = 0;   // offset of the entry in the block
    quint32 ifd = 0;  // offset of the IFD it stands in
    quint16 tag = 0;
    quint16 format = 0;
    quint32 count = 0;
    quint32 value = 0; // the value field read as a number: a value of four bytes or less, or its offset
};

struct TiffStructure
{
    TiffFault fault = TiffFault::NoHeader;
    bool bigEndian = false;
    QList<quint32> ifds;       // offsets of the IFDs visited, in the order they were found
    QList<TiffEntry> entries;  // the entries of those IFDs, IFD by IFD in stored order

    bool isSound() const { return fault == TiffFault::None; }
};

// Walks the IFDs of the TIFF block of size bytes at data (starting with its byte order
// mark; offsets count from there) that an EXIF parser visits: IFD 0, the IFD named by IFD
// 0's next-IFD field (IFD 1), and every IFD named by an EXIF, GPS or Interoperability
// pointer in any IFD visited. Pointers and values that lie outside the block are not
// followed or counted (a parser skips them too), nor are entries past its end.
//
// The block is sound when no IFD is reached twice, the limits hold, and what the structure
// claims fits into the block once: the header, every IFD's count and entries, every value
// longer than four bytes that lies inside the block, and the thumbnail (tags 0x0201 and
// 0x0202, as often as an IFD names it anew). Blocks that are laid out as the TIFF format
// asks, every byte claimed once at most, always fit. On a fault the lists hold what was
// found until then. Takes time linear in the limits, whatever the block holds; a null
// data reads as an empty block.
TiffStructure checkTiffStructure(const unsigned char *data, size_t size, const TiffLimits &limits = {});

// Bytes per component of a TIFF field type; 0 for a type no parser reads.
quint64 tiffFormatSize(quint16 format);
