// Reading the EXIF IFDs of a TIFF or raw file where they stand.
#include "core/tiffexif.h"

#include "core/clockdate.h"
#include "core/mediabytes.h"
#include "core/tiffstructure.h"

#include <libexif/exif-tag.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr quint16 kExifIfdPointer = 0x8769;
constexpr quint16 kGpsIfdPointer = 0x8825;
constexpr quint16 kInteropIfdPointer = 0xA005;

// One directory entry of a raw file, with its value when that lies outside the entry.
struct CopiedEntry
{
    unsigned char bytes[12];
    std::vector<unsigned char> value; // empty: the value fits into the entry
    quint32 pointsTo = 0;             // an IFD pointer's target in the file
};

// The entries of the IFD at offset in the file: the values of up to a few KiB each are
// read with them, larger ones (strips, maker notes, previews) and the pointers to IFDs
// other than EXIF and GPS are left out, as no reader here looks at them.
bool copyIfd(int fd, quint64 offset, bool big, std::vector<CopiedEntry> &entries)
{
    unsigned char countBytes[2];
    if (readAt(fd, offset, countBytes, 2) != 2)
        return false;
    const quint32 count = std::min<quint32>(tiff16(countBytes, big), 512);
    std::vector<unsigned char> table(12 * size_t(count));
    const size_t got = readAt(fd, offset + 2, table.data(), table.size());
    for (size_t at = 0; at + 12 <= got; at += 12) {
        CopiedEntry entry;
        std::memcpy(entry.bytes, table.data() + at, 12);
        const quint32 tag = tiff16(entry.bytes, big);
        const quint64 size = tiffFormatSize(quint16(tiff16(entry.bytes + 2, big))) * tiff32(entry.bytes + 4, big);
        const quint32 value = tiff32(entry.bytes + 8, big);
        if (tag == kExifIfdPointer || tag == kGpsIfdPointer)
            entry.pointsTo = value;
        else if (tag == EXIF_TAG_MAKER_NOTE || tag == kInteropIfdPointer || size == 0 || size > 4096)
            continue;
        else if (size > 4) {
            entry.value.resize(size_t(size));
            if (readAt(fd, value, entry.value.data(), entry.value.size()) != entry.value.size())
                continue;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

// A compact TIFF block of IFD 0 and the EXIF and GPS IFDs of a file whose IFDs lie too far
// in for the block libexif reads, each IFD and value read where it stands: IFD 0 at 8,
// then the EXIF and GPS IFDs, then the values, every offset rewritten to its new place.
bool rebuildTiff(int fd, const unsigned char *header, std::vector<unsigned char> &tiff)
{
    const bool big = header[0] == 'M';
    std::vector<CopiedEntry> ifds[3]; // IFD 0, EXIF, GPS
    if (!copyIfd(fd, tiff32(header + 4, big), big, ifds[0]))
        return false;
    for (const CopiedEntry &entry : ifds[0]) {
        const quint32 tag = tiff16(entry.bytes, big);
        if (tag == kExifIfdPointer && ifds[1].empty())
            copyIfd(fd, entry.pointsTo, big, ifds[1]);
        else if (tag == kGpsIfdPointer && ifds[2].empty())
            copyIfd(fd, entry.pointsTo, big, ifds[2]);
    }
    // Pointers only from IFD 0, and only to IFDs that were read.
    for (int i = 0; i < 3; ++i) {
        auto &list = ifds[i];
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const CopiedEntry &e) {
                                      const quint32 tag = tiff16(e.bytes, big);
                                      if (tag != kExifIfdPointer && tag != kGpsIfdPointer)
                                          return false;
                                      return i != 0 || ifds[tag == kExifIfdPointer ? 1 : 2].empty();
                                  }),
                   list.end());
    }
    quint64 ifdAt[3];
    quint64 end = 8;
    for (int i = 0; i < 3; ++i) {
        ifdAt[i] = end;
        if (i == 0 || !ifds[i].empty())
            end += 2 + 12 * quint64(ifds[i].size()) + 4;
    }
    quint64 valueEnd = end;
    for (const auto &list : ifds) {
        for (const CopiedEntry &e : list)
            valueEnd += e.value.size() + (e.value.size() & 1);
    }
    if (valueEnd > kTiffHead)
        return false;
    tiff.assign(size_t(valueEnd), 0);
    std::memcpy(tiff.data(), header, 4);
    putTiff16(tiff.data() + 2, 42, big);
    putTiff32(tiff.data() + 4, 8, big);
    quint64 valueAt = end;
    for (int i = 0; i < 3; ++i) {
        if (i != 0 && ifds[i].empty())
            continue;
        unsigned char *out = tiff.data() + ifdAt[i];
        putTiff16(out, quint32(ifds[i].size()), big);
        out += 2;
        for (const CopiedEntry &e : ifds[i]) {
            std::memcpy(out, e.bytes, 12);
            const quint32 tag = tiff16(e.bytes, big);
            if (tag == kExifIfdPointer || tag == kGpsIfdPointer) {
                putTiff32(out + 8, quint32(ifdAt[tag == kExifIfdPointer ? 1 : 2]), big);
            } else if (!e.value.empty()) {
                putTiff32(out + 8, quint32(valueAt), big);
                std::memcpy(tiff.data() + valueAt, e.value.data(), e.value.size());
                valueAt += e.value.size() + (e.value.size() & 1);
            }
            out += 12;
        }
        // The next-IFD fields stay 0: the thumbnail's IFD is of no use here.
    }
    return true;
}

} // namespace

bool readTiffBlock(FileWindow &window, std::vector<unsigned char> &payload)
{
    const int fd = window.fd();
    size_t got = 0;
    const unsigned char *head = window.start(kTiffHead, got);
    if (got < 8 || !isTiffMagic(head))
        return false;
    payload.assign(kExifHeader, kExifHeader + sizeof kExifHeader);
    payload.insert(payload.end(), head, head + got);
    unsigned char *tiff = payload.data() + sizeof kExifHeader;
    const bool big = tiff[0] == 'M';
    // The raw formats' own magic numbers would make libexif and the structure check
    // refuse the block.
    putTiff16(tiff + 2, 42, big);
    // Whole in the head when IFD 0, the EXIF IFD and the capture date's text lie in it.
    bool whole = got < kTiffHead;
    if (!whole) {
        const TiffStructure structure = checkTiffStructure(tiff, got);
        const quint32 ifd0 = tiff32(tiff + 4, big);
        // IFD 0 with all its entries; one cut off by the end of the head may be the EXIF pointer.
        whole = !structure.ifds.isEmpty() && structure.ifds.first() == ifd0
            && quint64(ifd0) + 2 + 12 * quint64(tiff16(tiff + ifd0, big)) + 4 <= got;
        for (const TiffEntry &entry : structure.entries) {
            if (entry.ifd == ifd0 && entry.tag == kExifIfdPointer && !structure.ifds.contains(entry.value))
                whole = false;
            if (entry.tag == EXIF_TAG_DATE_TIME_ORIGINAL && entry.count > 4
                && quint64(entry.value) + entry.count > got)
                whole = false;
        }
    }
    if (whole)
        return true;
    std::vector<unsigned char> rebuilt;
    if (!rebuildTiff(fd, tiff, rebuilt))
        return false;
    payload.resize(sizeof kExifHeader);
    payload.insert(payload.end(), rebuilt.begin(), rebuilt.end());
    return true;
}

TiffDateTags walkDateTags(const unsigned char *tiff, size_t size)
{
    TiffDateTags found;
    if (!tiff || size < 8 || !isTiffMagic(tiff))
        return found;
    const bool big = tiff[0] == 'M';
    bool haveDate = false;
    quint64 ifd = tiff32(tiff + 4, big);
    quint64 exifIfd = 0;
    for (int walked = 0; walked < 2 && ifd != 0 && ifd + 2 <= size; ++walked) {
        const quint64 count = std::min<quint64>({tiff16(tiff + ifd, big), (size - ifd - 2) / 12, 1024});
        for (quint64 i = 0; i < count; ++i) {
            const unsigned char *entry = tiff + ifd + 2 + 12 * i;
            const quint32 tag = tiff16(entry, big);
            const quint32 format = tiff16(entry + 2, big);
            const quint32 components = tiff32(entry + 4, big);
            const quint32 value = tiff32(entry + 8, big);
            if (tag == kExifIfdPointer && walked == 0 && !exifIfd) {
                exifIfd = value;
            } else if (tag == EXIF_TAG_ORIENTATION && !found.orientation && components >= 1) {
                // Whatever integer type a camera chose, as the libexif route reads it.
                if (format == 3 || format == 8)
                    found.orientation = int(tiff16(entry + 8, big));
                else if (format == 4 || format == 9)
                    found.orientation = int(std::min<quint32>(value, 0x7FFFFFFF));
                else if (format == 1 || format == 6)
                    found.orientation = entry[8];
            } else if (tag == EXIF_TAG_DATE_TIME_ORIGINAL && !haveDate) {
                haveDate = true;
                DateFields date;
                if (format == 2 && components >= 19 && value < size && size - value >= 19
                    && !std::memchr(tiff + value, 0, 19) && parseExifDate(tiff + value, date))
                    found.dateTimeOriginal = date;
            }
        }
        // The EXIF IFD, unless it is IFD 0 itself.
        ifd = exifIfd != ifd ? exifIfd : 0;
    }
    return found;
}
