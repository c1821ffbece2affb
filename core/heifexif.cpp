// Finding the Exif item of a HEIF file through its meta box.
#include "core/heifexif.h"

#include "core/isobox.h"
#include "core/mediabytes.h"

#include <cstring>

#include <sys/stat.h>

namespace {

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

} // namespace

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
        Box box;
        if (!readBoxHeader(fd, pos, fileSize, box))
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
