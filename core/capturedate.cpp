// Reading what a media file says about when and where it was made: its file time and EXIF block.
#include "core/capturedate.h"

#include "core/filepath.h"
#include "core/tiffstructure.h"
#include "core/videodate.h"

#include <QDateTime>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// Where the walk for DateTimeOriginal and Orientation looks, in this order.
constexpr ExifIfd kSearchOrder[] = {EXIF_IFD_0, EXIF_IFD_1, EXIF_IFD_EXIF, EXIF_IFD_GPS,
                                    EXIF_IFD_INTEROPERABILITY};

struct ExifDataReleaser
{
    void operator()(ExifData *data) const { exif_data_unref(data); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataReleaser>;

// Up to n bytes from pos; fewer only at the end of the file or on an error. pread leaves
// the descriptor's own position where its owner left it.
size_t readAt(int fd, quint64 pos, unsigned char *to, size_t n)
{
    size_t got = 0;
    while (got < n) {
        if (pos + got > quint64(std::numeric_limits<off_t>::max()))
            break;
        const ssize_t r = ::pread(fd, to + got, n - got, off_t(pos + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += size_t(r);
    }
    return got;
}

// A window on the start of a file. Only the few bytes of each segment header are looked
// at, so one read usually covers the whole walk up to the EXIF block. Reads go through
// pread, so the descriptor's own position stays where its owner left it.
class FileWindow
{
public:
    explicit FileWindow(int fd) : m_fd(fd) {}

    // The n bytes from pos (n at most kSize), or nullptr when the file ends first.
    const unsigned char *bytes(quint64 pos, size_t n)
    {
        if (n > kSize)
            return nullptr;
        if (pos >= m_start && pos - m_start <= m_length && n <= m_length - (pos - m_start))
            return m_buffer + (pos - m_start);
        m_start = pos;
        m_length = readAt(pos, m_buffer, kSize);
        return n <= m_length ? m_buffer : nullptr;
    }

    // Copies n bytes from pos into out, taking what the window already holds and reading
    // only the rest; false when the file ends first.
    bool copy(quint64 pos, size_t n, std::vector<unsigned char> &out)
    {
        out.resize(n);
        size_t done = 0;
        if (pos >= m_start && pos - m_start < m_length) {
            done = std::min(n, size_t(m_length - (pos - m_start)));
            std::memcpy(out.data(), m_buffer + (pos - m_start), done);
        }
        return done == n || readAt(pos + done, out.data() + done, n - done) == n - done;
    }

private:
    size_t readAt(quint64 pos, unsigned char *to, size_t n) const { return ::readAt(m_fd, pos, to, n); }

    static constexpr size_t kSize = 8192;
    int m_fd;
    unsigned char m_buffer[kSize];
    quint64 m_start = 0;
    size_t m_length = 0;
};

quint32 bigEndian16(const unsigned char *p)
{
    return quint32(p[0]) << 8 | p[1];
}

quint32 bigEndian32(const unsigned char *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// Finds the first APP1 segment that starts with the EXIF header in the JPEG stream whose
// segments begin at pos (just after its start-of-image marker) and copies its payload,
// header included. Any marker segment may come before it; the image data or the end of
// the image ends the search.
bool readExifSegment(FileWindow &window, quint64 pos, std::vector<unsigned char> &payload)
{
    // Real files have a few dozen segments before the image data; the cap only keeps a
    // crafted file of tiny segments from keeping us busy.
    for (int segment = 0; segment < 1024; ++segment) {
        const unsigned char *p = window.bytes(pos, 1);
        if (!p || *p != 0xFF)
            return false;
        // Fill bytes may stand before a marker. A run of thousands is no JPEG but erased
        // flash memory, which reads as 0xFF to the end of the file.
        int fill = 0;
        while ((p = window.bytes(pos + 1, 1)) && *p == 0xFF && ++fill < 1024)
            ++pos;
        if (!p || *p == 0xFF)
            return false;
        const unsigned char marker = *p;
        pos += 2;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        if (marker == 0xD9 || marker == 0xDA || marker == 0x00)
            return false; // end of image, image data, or a stuffed byte out of place
        const unsigned char *header = window.bytes(pos, 2 + sizeof kExifHeader);
        const unsigned char *lengthBytes = header ? header : window.bytes(pos, 2);
        if (!lengthBytes)
            return false;
        const quint32 length = bigEndian16(lengthBytes); // counts its own two bytes
        if (length < 2)
            return false;
        if (marker == 0xE1 && header && length >= 2 + sizeof kExifHeader
            && std::memcmp(header + 2, kExifHeader, sizeof kExifHeader) == 0)
            return window.copy(pos + 2, length - 2, payload);
        pos += length;
    }
    return false;
}

// How much of a TIFF block libexif reads: a JPEG segment's worth, less the EXIF header.
constexpr size_t kTiffHead = 0xFFFE - sizeof kExifHeader;

// The byte orders and magic numbers of TIFF and of the raw formats built on it: TIFF
// itself (42), Olympus ORF ("RO" and "RS") and Panasonic RW2 (0x55). The EXIF IFDs in
// them are laid out as in TIFF.
bool isTiffMagic(const unsigned char *p)
{
    if (p[0] == 'I' && p[1] == 'I')
        return (p[2] == 42 && p[3] == 0) || (p[2] == 'R' && (p[3] == 'O' || p[3] == 'S'))
            || (p[2] == 'U' && p[3] == 0);
    if (p[0] == 'M' && p[1] == 'M')
        return (p[2] == 0 && p[3] == 42) || (p[2] == 'O' && p[3] == 'R');
    return false;
}

quint32 tiff16(const unsigned char *p, bool big)
{
    return big ? bigEndian16(p) : quint32(p[1]) << 8 | p[0];
}

quint32 tiff32(const unsigned char *p, bool big)
{
    return big ? bigEndian32(p) : tiff16(p + 2, false) << 16 | tiff16(p, false);
}

void putTiff16(unsigned char *p, quint32 v, bool big)
{
    p[big ? 0 : 1] = (v >> 8) & 0xFF;
    p[big ? 1 : 0] = v & 0xFF;
}

void putTiff32(unsigned char *p, quint32 v, bool big)
{
    putTiff16(p + (big ? 0 : 2), v >> 16, big);
    putTiff16(p + (big ? 2 : 0), v & 0xFFFF, big);
}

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

// The EXIF block of a TIFF file or a raw file built on TIFF. Cameras put IFD 0 and the
// EXIF IFD at the start, so the start of the file, as much as libexif reads of a block, is
// usually the whole of it; otherwise the IFDs are read from where they stand into a
// compact block. The whole file is never read.
bool readTiffBlock(int fd, std::vector<unsigned char> &payload)
{
    payload.assign(sizeof kExifHeader + kTiffHead, 0);
    std::memcpy(payload.data(), kExifHeader, sizeof kExifHeader);
    unsigned char *tiff = payload.data() + sizeof kExifHeader;
    const size_t got = readAt(fd, 0, tiff, kTiffHead);
    if (got < 8 || !isTiffMagic(tiff))
        return false;
    payload.resize(sizeof kExifHeader + got);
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

// A bounded reader of big-endian numbers in a buffer: a read past the end gives 0 and
// marks the reader as failed, so that a walk over a damaged box ends without a check at
// every step.
class BoxReader
{
public:
    BoxReader(const unsigned char *data, size_t size) : m_data(data), m_size(size) {}
    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    size_t left() const { return m_ok ? m_size - m_pos : 0; }
    quint64 number(int bytes)
    {
        if (bytes < 0 || bytes > 8 || !m_ok || size_t(bytes) > m_size - m_pos) {
            m_ok = false;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | m_data[m_pos++];
        return value;
    }
    void skip(size_t n)
    {
        if (!m_ok || n > m_size - m_pos)
            m_ok = false;
        else
            m_pos += n;
    }

private:
    const unsigned char *m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

struct Box
{
    quint32 type = 0;
    quint64 start = 0;   // of its content, after the header
    quint64 size = 0;    // of its content
};

constexpr quint32 fourCC(const char *c)
{
    return quint32(quint8(c[0])) << 24 | quint32(quint8(c[1])) << 16 | quint32(quint8(c[2])) << 8 | quint8(c[3]);
}

// The next box header at the reader's position, in a parent whose content ends at end; a
// size of 0 runs to that end. False for a box that claims less than its own header or
// more than its parent holds.
bool nextBox(BoxReader &reader, quint64 offsetOfReader, quint64 end, Box &box)
{
    const quint64 start = offsetOfReader + reader.pos();
    quint64 size = reader.number(4);
    box.type = quint32(reader.number(4));
    quint64 header = 8;
    if (size == 1) {
        size = reader.number(8);
        header = 16;
    } else if (size == 0) {
        size = end - start;
    }
    if (!reader.ok() || size < header || size > end - start)
        return false;
    box.start = start + header;
    box.size = size - header;
    return true;
}

// The brands of the HEIF image formats (HEIC, AVIF and their sequences and relatives).
bool isHeifBrand(quint32 brand)
{
    for (const char *name : {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs",
                             "mif1", "mif2", "msf1", "avif", "avis"}) {
        if (brand == fourCC(name))
            return true;
    }
    return false;
}

// Whether the ftyp box at the start of the file names a HEIF brand; false for a video.
bool isHeifFile(const unsigned char *start, size_t length)
{
    BoxReader reader(start, length);
    Box ftyp;
    if (!nextBox(reader, 0, length, ftyp) || ftyp.type != fourCC("ftyp") || ftyp.size < 8)
        return false;
    if (isHeifBrand(quint32(reader.number(4))))
        return true;
    reader.skip(4); // minor version
    for (quint64 i = 8; i + 4 <= ftyp.size && reader.ok(); i += 4) {
        if (isHeifBrand(quint32(reader.number(4))))
            return true;
    }
    return false;
}

// The Exif item of a HEIF file: its ID from the item infos, its extents from the item
// locations, read together; its payload begins with the offset of the TIFF header after
// those four bytes. The walk reads the top-level box headers and the meta box (bounded)
// and nothing else of the file.
bool readHeifBlock(int fd, std::vector<unsigned char> &payload)
{
    struct stat status;
    if (::fstat(fd, &status) != 0 || status.st_size <= 0)
        return false;
    const quint64 fileSize = quint64(status.st_size);
    // The meta box, found among the first top-level boxes.
    Box meta;
    bool found = false;
    quint64 pos = 0;
    for (int i = 0; i < 32 && !found && pos + 8 <= fileSize; ++i) {
        unsigned char header[16];
        const size_t got = readAt(fd, pos, header, sizeof header);
        BoxReader reader(header, got);
        Box box;
        if (!nextBox(reader, pos, fileSize, box))
            return false;
        found = box.type == fourCC("meta");
        meta = box;
        pos = box.start + box.size;
    }
    // Real meta boxes hold a few KiB; a grid of tiles makes them larger.
    constexpr quint64 kLargestMeta = 1 << 20;
    if (!found || meta.size < 4 || meta.size > kLargestMeta)
        return false;
    std::vector<unsigned char> metaBytes(size_t(meta.size));
    if (readAt(fd, meta.start, metaBytes.data(), metaBytes.size()) != metaBytes.size())
        return false;

    BoxReader reader(metaBytes.data(), metaBytes.size());
    reader.skip(4); // version and flags
    Box iinf, iloc, idat;
    while (reader.left() >= 8) {
        Box box;
        if (!nextBox(reader, 0, metaBytes.size(), box))
            return false;
        if (box.type == fourCC("iinf"))
            iinf = box;
        else if (box.type == fourCC("iloc"))
            iloc = box;
        else if (box.type == fourCC("idat"))
            idat = box;
        reader.skip(size_t(box.size));
    }
    if (!iinf.type || !iloc.type)
        return false;

    // The item infos: the first item of type Exif.
    BoxReader infos(metaBytes.data() + iinf.start, size_t(iinf.size));
    const quint64 infosVersion = infos.number(1);
    infos.skip(3);
    const quint64 infoCount = infos.number(infosVersion == 0 ? 2 : 4);
    quint64 exifId = 0;
    bool haveExif = false;
    for (quint64 i = 0; i < infoCount && !haveExif && infos.left() >= 8; ++i) {
        Box infe;
        if (!nextBox(infos, 0, iinf.size, infe))
            return false;
        BoxReader entry(metaBytes.data() + iinf.start + infe.start, size_t(infe.size));
        const quint64 version = entry.number(1);
        entry.skip(3);
        if (infe.type == fourCC("infe") && version >= 2) {
            const quint64 id = entry.number(version == 2 ? 2 : 4);
            entry.skip(2); // protection index
            if (entry.number(4) == fourCC("Exif") && entry.ok()) {
                exifId = id;
                haveExif = true;
            }
        }
        infos.skip(size_t(infe.size));
    }
    if (!haveExif)
        return false;

    // The item locations: the Exif item's extents, in the file or in the idat box.
    BoxReader locations(metaBytes.data() + iloc.start, size_t(iloc.size));
    const int version = int(locations.number(1));
    locations.skip(3);
    const quint64 sizes = locations.number(2);
    const int offsetSize = int(sizes >> 12 & 0xF), lengthSize = int(sizes >> 8 & 0xF);
    const int baseOffsetSize = int(sizes >> 4 & 0xF);
    const int indexSize = version == 1 || version == 2 ? int(sizes & 0xF) : 0;
    const quint64 itemCount = locations.number(version < 2 ? 2 : 4);
    std::vector<unsigned char> item;
    for (quint64 i = 0; i < itemCount && locations.ok(); ++i) {
        const quint64 id = locations.number(version < 2 ? 2 : 4);
        const int method = version == 1 || version == 2 ? int(locations.number(2) & 0xF) : 0;
        locations.skip(2); // data reference
        const quint64 base = locations.number(baseOffsetSize);
        const quint64 extents = locations.number(2);
        for (quint64 e = 0; e < extents && locations.ok(); ++e) {
            locations.skip(size_t(indexSize));
            const quint64 offset = locations.number(offsetSize);
            const quint64 length = locations.number(lengthSize);
            // A length of 0 would mean "to the end of the file": no Exif item is that.
            if (id != exifId || !locations.ok() || length == 0)
                continue;
            if ((method != 0 && method != 1) || length > kTiffHead + 4096 - item.size() || base + offset < base)
                return false;
            const size_t at = item.size();
            item.resize(at + size_t(length));
            if (method == 0) {
                if (readAt(fd, base + offset, item.data() + at, size_t(length)) != length)
                    return false;
            } else if (!idat.type || base + offset > idat.size || length > idat.size - base - offset) {
                return false;
            } else {
                std::memcpy(item.data() + at, metaBytes.data() + idat.start + base + offset, size_t(length));
            }
        }
        if (id == exifId)
            break;
    }
    if (item.size() < 4)
        return false;
    const quint64 tiffAt = 4 + quint64(bigEndian32(item.data()));
    if (tiffAt + 8 > item.size() || !isTiffMagic(item.data() + tiffAt))
        return false;
    payload.assign(kExifHeader, kExifHeader + sizeof kExifHeader);
    payload.insert(payload.end(), item.begin() + qptrdiff(tiffAt), item.end());
    return true;
}

// Containers by their first bytes.
enum class Container { Unknown, Jpeg, Raf, Tiff, Heif, Video };

Container containerOf(const unsigned char *start, size_t length)
{
    if (length >= 2 && start[0] == 0xFF && start[1] == 0xD8)
        return Container::Jpeg;
    if (length >= 8 && std::memcmp(start, "FUJIFILM", 8) == 0)
        return Container::Raf;
    if (length >= 8 && isTiffMagic(start))
        return Container::Tiff;
    if (length >= 4 && std::memcmp(start, "\x1A\x45\xDF\xA3", 4) == 0)
        return Container::Video; // Matroska and WebM
    if (length >= 12) {
        const quint32 type = bigEndian32(start + 4);
        if (type == fourCC("ftyp"))
            return isHeifFile(start, length) ? Container::Heif
                : bigEndian32(start + 8) == fourCC("crx ") ? Container::Unknown // Canon CR3
                : Container::Video;
        // QuickTime files older than the ftyp box start with one of these.
        for (const char *name : {"moov", "mdat", "wide", "free", "skip", "pnot"}) {
            if (type == fourCC(name))
                return Container::Video;
        }
    }
    return Container::Unknown;
}

// The EXIF block of a JPEG file, of the JPEG preview inside a Fuji RAF file, of a TIFF or
// raw file or of a HEIF file, found by the file's first bytes. Reading just the block,
// instead of feeding libexif's loader the file in small pieces, keeps a folder's worth of
// reads quick.
bool readExifBlock(int fd, std::vector<unsigned char> &payload, Container *container = nullptr)
{
    FileWindow window(fd);
    const unsigned char *start = window.bytes(0, 2);
    if (!start)
        return false;
    if (start[0] == 0xFF && start[1] == 0xD8) {
        if (container)
            *container = Container::Jpeg;
        return readExifSegment(window, 2, payload);
    }
    unsigned char head[256];
    const size_t length = readAt(fd, 0, head, sizeof head);
    const Container kind = containerOf(head, length);
    if (container)
        *container = kind;
    switch (kind) {
    case Container::Raf: {
        // The offset of the embedded JPEG stands big-endian at byte 84.
        const unsigned char *raf = window.bytes(0, 88);
        if (!raf)
            return false;
        const quint64 jpegStart = bigEndian32(raf + 84);
        const unsigned char *soi = window.bytes(jpegStart, 2);
        if (!soi || soi[0] != 0xFF || soi[1] != 0xD8)
            return false;
        return readExifSegment(window, jpegStart + 2, payload);
    }
    case Container::Tiff:
        return readTiffBlock(fd, payload);
    case Container::Heif:
        return readHeifBlock(fd, payload);
    default:
        return false;
    }
}

// Hides every maker note from libexif in our copy of the block. libexif interprets every
// maker note it knows while loading, although none of our readers looks at one; that
// costs more than reading the rest of the block, and most of libexif's known faults with
// damaged files lay in those parsers. A format of 0 has no size, so libexif drops the
// entry. The structure's entries are those of every IFD libexif visits, so no maker note
// is left for it to find.
void hideMakerNotes(unsigned char *tiff, const TiffStructure &structure)
{
    for (const TiffEntry &entry : structure.entries) {
        if (entry.tag == EXIF_TAG_MAKER_NOTE) {
            tiff[entry.at + 2] = 0;
            tiff[entry.at + 3] = 0;
        }
    }
}

// The parsed EXIF data of the file, or null. The data is taken as stored: no entry is
// dropped for standing in an unusual IFD and nothing is "fixed" into the shape the EXIF
// standard asks for, so the walks below see every entry in its stored order and format.
// No log is attached, so libexif stays silent about damaged data.
//
// libexif trusts the block's structure: pointers that lead round in circles make it visit
// the same IFDs millions of times, and entries that all claim the same large value make it
// copy the block thousands of times. A block whose structure is not sound is refused
// before libexif sees it, as no EXIF data.
ExifDataPtr loadExif(int fd, Container *container = nullptr)
{
    std::vector<unsigned char> payload;
    if (!readExifBlock(fd, payload, container) || payload.size() < sizeof kExifHeader)
        return {};
    // libexif reads no further than this into the block; the check looks at what it reads.
    const size_t seen = std::min<size_t>(payload.size(), 0xFFFE);
    unsigned char *tiff = payload.data() + sizeof kExifHeader;
    const TiffStructure structure = checkTiffStructure(tiff, seen - sizeof kExifHeader);
    if (!structure.isSound())
        return {};
    hideMakerNotes(tiff, structure);
    ExifDataPtr data(exif_data_new());
    if (!data)
        return {};
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(data.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_load_data(data.get(), payload.data(), unsigned(payload.size()));
    return data;
}

// The first entry with the tag in the search order, or null.
const ExifEntry *findEntry(const ExifData *data, ExifTag tag)
{
    for (ExifIfd ifd : kSearchOrder) {
        const ExifContent *content = data->ifd[ifd];
        if (!content || !content->entries)
            continue;
        for (unsigned int i = 0; i < content->count; ++i) {
            const ExifEntry *entry = content->entries[i];
            if (entry && entry->tag == tag)
                return entry;
        }
    }
    return nullptr;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads "YYYY?MM?DD?hh?mm?ss" from the first 19 characters. Separators are not looked
// at, since cameras and tools write all sorts of them. Cameras without a set clock write
// blanks or zeros; such values and anything else that is no calendar date and time are
// refused, so no file is ever named by a date that never was. Any four-digit year counts;
// a second of 60 is kept for the leap second the format allows.
bool parseExifDate(const unsigned char *text, DateFields &date)
{
    auto number = [text](int first, int count, int &field) {
        field = 0;
        for (int i = first; i < first + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            field = field * 10 + (text[i] - '0');
        }
        return true;
    };
    DateFields read;
    if (!number(0, 4, read.year) || !number(5, 2, read.month) || !number(8, 2, read.day)
        || !number(11, 2, read.hour) || !number(14, 2, read.minute) || !number(17, 2, read.second))
        return false;
    if (read.month < 1 || read.month > 12 || read.day < 1 || read.day > daysInMonth(read.year, read.month)
        || read.hour > 23 || read.minute > 59 || read.second > 60)
        return false;
    date = read;
    return true;
}

// The first value of an integer entry, whatever integer format a camera chose instead of
// the SHORT the Orientation tag should have (libexif's loader converts them the same way
// when it fixes data up); -1 when there is none or the entry holds no integers.
int firstIntegerValue(const ExifEntry *entry, ExifByteOrder order)
{
    if (!entry->data || entry->components < 1)
        return -1;
    const unsigned int size = entry->size;
    switch (entry->format) {
    case EXIF_FORMAT_SHORT:
        return size >= 2 ? exif_get_short(entry->data, order) : -1;
    case EXIF_FORMAT_SSHORT:
        return size >= 2 ? exif_get_sshort(entry->data, order) : -1;
    case EXIF_FORMAT_LONG:
        return size >= 4 ? int(qMin<ExifLong>(exif_get_long(entry->data, order), INT_MAX)) : -1;
    case EXIF_FORMAT_SLONG:
        return size >= 4 ? int(exif_get_slong(entry->data, order)) : -1;
    case EXIF_FORMAT_BYTE:
    case EXIF_FORMAT_SBYTE:
        return size >= 1 ? entry->data[0] : -1;
    default:
        return -1;
    }
}

// The text of an ASCII entry; false when it is not zero-terminated within its data.
bool asciiText(const ExifEntry *entry, QByteArray &text)
{
    if (entry->format != EXIF_FORMAT_ASCII || !entry->data)
        return false;
    const void *zero = std::memchr(entry->data, 0, entry->size);
    if (!zero)
        return false;
    text = QByteArray(reinterpret_cast<const char *>(entry->data),
                      int(static_cast<const unsigned char *>(zero) - entry->data));
    return true;
}

// Degrees, minutes and seconds as three unsigned RATIONALs. Fewer components, a signed
// or other format, or data shorter than the count claims give no value.
bool gpsCoordinate(const ExifEntry *entry, ExifByteOrder order, double &value)
{
    const unsigned int rationalSize = exif_format_get_size(EXIF_FORMAT_RATIONAL);
    if (entry->format != EXIF_FORMAT_RATIONAL || !entry->data || entry->components < 3
        || quint64(entry->components) * rationalSize > entry->size)
        return false;
    double parts[3];
    for (int i = 0; i < 3; ++i) {
        const ExifRational rational = exif_get_rational(entry->data + i * rationalSize, order);
        parts[i] = rational.denominator == 0 ? 0.0 : double(rational.numerator) / rational.denominator;
    }
    value = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    return true;
}

// The first DateTimeOriginal in the search order; only the first entry counts, even when
// it is unusable.
std::optional<DateFields> dateTimeOriginal(const ExifData *data)
{
    const ExifEntry *entry = findEntry(data, EXIF_TAG_DATE_TIME_ORIGINAL);
    DateFields date;
    if (!entry || !entry->data || entry->size < 19 || std::memchr(entry->data, 0, 19) != nullptr
        || !parseExifDate(entry->data, date))
        return std::nullopt;
    return date;
}

int orientation(ExifData *data)
{
    const ExifEntry *entry = findEntry(data, EXIF_TAG_ORIENTATION);
    if (!entry)
        return 0;
    switch (firstIntegerValue(entry, exif_data_get_byte_order(data))) {
    case 3:
        return 180;
    case 6:
        return 90;
    case 8:
        return 270;
    default:
        return 0;
    }
}

std::optional<GpsPosition> gpsPosition(ExifData *data)
{
    const ExifContent *gps = data->ifd[EXIF_IFD_GPS];
    if (!gps || !gps->entries)
        return std::nullopt;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    // 0 or false: unset. libexif keeps only the first entry of a tag in an IFD, so each
    // of the four is decided by one entry at most.
    int latitudeSign = 0;
    int longitudeSign = 0;
    bool latitudeRead = false;
    bool longitudeRead = false;
    double latitudeValue = 0;
    double longitudeValue = 0;
    for (unsigned int i = 0; i < gps->count; ++i) {
        const ExifEntry *entry = gps->entries[i];
        if (!entry)
            continue;
        QByteArray text;
        switch (int(entry->tag)) {
        case EXIF_TAG_GPS_LATITUDE_REF:
        case EXIF_TAG_GPS_LONGITUDE_REF:
            if (entry->format == EXIF_FORMAT_ASCII) {
                const char *negative = entry->tag == EXIF_TAG_GPS_LATITUDE_REF ? "S" : "W";
                int &sign = entry->tag == EXIF_TAG_GPS_LATITUDE_REF ? latitudeSign : longitudeSign;
                // An unterminated reference is refused: its text would be a guess.
                sign = !asciiText(entry, text) ? 0 : text == negative ? -1 : 1;
            }
            break;
        case EXIF_TAG_GPS_LATITUDE:
            latitudeRead = gpsCoordinate(entry, order, latitudeValue);
            break;
        case EXIF_TAG_GPS_LONGITUDE:
            longitudeRead = gpsCoordinate(entry, order, longitudeValue);
            break;
        default:
            break;
        }
    }
    if (!latitudeSign || !longitudeSign || !latitudeRead || !longitudeRead)
        return std::nullopt;
    return GpsPosition{latitudeSign * latitudeValue, longitudeSign * longitudeValue};
}

// A JPEG starts with its start-of-image marker; anything else libexif found under the
// thumbnail tags is of no use to a picture reader.
QByteArray embeddedThumbnail(const ExifData *data)
{
    if (!data->data || data->size < 4 || data->data[0] != 0xFF || data->data[1] != 0xD8)
        return {};
    return QByteArray(reinterpret_cast<const char *>(data->data), int(data->size));
}

ExifInfo readExif(int fd, bool withThumbnail)
{
    ExifInfo info;
    if (fd < 0)
        return info;
    Container container = Container::Unknown;
    const ExifDataPtr data = loadExif(fd, &container);
    if (!data)
        return info;
    info.dateTimeOriginal = dateTimeOriginal(data.get());
    // A HEIF picture is turned by its own transform properties, which its decoder applies;
    // the EXIF orientation in it only tells what they did.
    if (container != Container::Heif)
        info.orientation = orientation(data.get());
    info.position = gpsPosition(data.get());
    if (withThumbnail)
        info.thumbnail = embeddedThumbnail(data.get());
    return info;
}

// Opens by the name's exact bytes and closes again on every way out.
ExifInfo readExif(const QString &path, bool withThumbnail)
{
    const int fd = openForReadingFd(path);
    const ExifInfo info = readExif(fd, withThumbnail);
    if (fd >= 0)
        ::close(fd);
    return info;
}

} // namespace

ExifInfo readExifInfo(const QString &path)
{
    return readExif(path, true);
}

ExifInfo readExifInfo(int fd)
{
    return readExif(fd, true);
}

bool fileModifiedDate(const QString &path, DateFields &date)
{
    struct stat status;
    if (::stat(encodeFileName(path).constData(), &status) != 0)
        return false;
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(qint64(status.st_mtime)).toLocalTime();
    if (!modified.isValid())
        return false;
    const QDate day = modified.date();
    const QTime time = modified.time();
    date = DateFields{day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second()};
    return true;
}

bool hasCaptureDateReader(QStringView name)
{
    static constexpr QLatin1StringView kExtensions[] = {
        QLatin1StringView(".jpg"), QLatin1StringView(".jpeg"),
        // TIFF and the raw formats built on it, and Fuji's RAF
        QLatin1StringView(".tif"), QLatin1StringView(".tiff"), QLatin1StringView(".dng"),
        QLatin1StringView(".cr2"), QLatin1StringView(".nef"), QLatin1StringView(".nrw"),
        QLatin1StringView(".arw"), QLatin1StringView(".sr2"), QLatin1StringView(".srf"),
        QLatin1StringView(".pef"), QLatin1StringView(".orf"), QLatin1StringView(".rw2"),
        QLatin1StringView(".rwl"), QLatin1StringView(".raf"), QLatin1StringView(".srw"),
        QLatin1StringView(".erf"), QLatin1StringView(".3fr"), QLatin1StringView(".mef"),
        QLatin1StringView(".mos"), QLatin1StringView(".iiq"), QLatin1StringView(".dcr"),
        QLatin1StringView(".kdc"),
        // HEIF
        QLatin1StringView(".heic"), QLatin1StringView(".heif"), QLatin1StringView(".hif"),
        QLatin1StringView(".avif"),
        // videos
        QLatin1StringView(".mp4"), QLatin1StringView(".mov"), QLatin1StringView(".m4v"),
        QLatin1StringView(".3gp"), QLatin1StringView(".3g2"), QLatin1StringView(".mkv"),
        QLatin1StringView(".webm")};
    for (QLatin1StringView extension : kExtensions) {
        if (name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool captureDate(const QString &path, DateFields &date)
{
    const int fd = openForReadingFd(path);
    if (fd < 0)
        return false;
    unsigned char head[256];
    bool found = false;
    if (containerOf(head, readAt(fd, 0, head, sizeof head)) == Container::Video) {
        found = videoCreationDate(fd, date);
    } else if (const std::optional<DateFields> read = readExif(fd, false).dateTimeOriginal) {
        date = *read;
        found = true;
    }
    ::close(fd);
    return found;
}

bool exifDateTimeOriginal(const QString &path, DateFields &date)
{
    const std::optional<DateFields> read = readExif(path, false).dateTimeOriginal;
    if (read)
        date = *read;
    return read.has_value();
}

int exifOrientation(const QString &path)
{
    return readExif(path, false).orientation;
}

bool exifGpsPosition(const QString &path, double &latitude, double &longitude)
{
    const std::optional<GpsPosition> read = readExif(path, false).position;
    if (!read)
        return false;
    latitude = read->latitude;
    longitude = read->longitude;
    return true;
}
