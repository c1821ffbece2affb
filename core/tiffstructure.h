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
    TooManyIfds,    // more IFDs than the limit
    TooManyEntries, // more entries in all IFDs together than the limit
    Overclaimed,    // the header, the directories, the values and the thumbnail copies
                    // together claim more than kTiffClaimFactor times the block's bytes
};

// How many times its own size a block's claims may add up to. Cameras share one value
// between entries and let strings overlap, so a block may claim a little more than it
// holds; crafted blocks whose entries all name the same large value claim thousands of
// times as much, and each claim is one more copy for a parser.
constexpr quint64 kTiffClaimFactor = 4;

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
    // Pointers a reader must not follow (offsets of their 12-byte entries): those to an IFD
    // already reached, or it walks that IFD again (pointers that lead round in circles make
    // a parser that trusts them visit the same IFDs millions of times), and IFD pointers
    // and thumbnail offsets and lengths (0x0201, 0x0202) whose value lies outside the
    // block, at which libexif stops reading the IFD they stand in (Sony's raw files name
    // their far preview before their EXIF IFD). And IFD 0's next-IFD field when it names
    // an IFD already reached (its offset).
    QList<quint32> unfollowedPointers;
    quint32 repeatedNext = 0;

    bool isSound() const { return fault == TiffFault::None; }
};

// Walks the IFDs of the TIFF block of size bytes at data (starting with its byte order
// mark; offsets count from there) that an EXIF parser visits: IFD 0, the IFD named by IFD
// 0's next-IFD field (IFD 1), and every IFD named by an EXIF, GPS or Interoperability
// pointer in any IFD visited. Pointers and values that lie outside the block are not
// followed or counted (a parser skips them too), nor are entries past its end; such
// pointers are listed as unfollowed. A pointer to an IFD reached before is not followed
// either but listed, whatever it points at
// (cameras point their GPS IFD at the EXIF IFD with a count of 0, or their
// Interoperability IFD back at IFD 0), so each IFD is walked once.
//
// The block is sound when the limits hold and what the structure claims fits into
// kTiffClaimFactor times the block: the header, every IFD's count and entries, every value
// longer than four bytes that lies inside the block, and the thumbnail (tags 0x0201 and
// 0x0202, as often as an IFD names it anew). Values may be shared and may overlap. On a
// fault the lists hold what was found until then. Takes time linear in the limits,
// whatever the block holds; a null data reads as an empty block.
TiffStructure checkTiffStructure(const unsigned char *data, size_t size, const TiffLimits &limits = {});

// Blanks the unfollowed pointers of the structure in data (the block it was found in, or
// a copy of it), so that a parser that follows every pointer walks each IFD once and reads
// each IFD to its end: their entries get tag and type 0, which no parser reads, and a
// repeated next-IFD field 0.
void hideUnfollowedPointers(unsigned char *data, const TiffStructure &structure);

// Bytes per component of a TIFF field type; 0 for a type no parser reads.
quint64 tiffFormatSize(quint16 format);
