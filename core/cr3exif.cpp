// Walking a CR3 file's boxes to the TIFF blocks Canon keeps in moov.
#include "core/cr3exif.h"

#include "core/isobox.h"
#include "core/mediabytes.h"

#include <cstring>

#include <sys/stat.h>

namespace {

constexpr unsigned char kCanonUuid[16] = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                          0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};

// The first child of type in the parent's content [start, end), among its first few
// dozen boxes; real files have a handful.
bool findChild(int fd, quint64 start, quint64 end, quint32 type, Box &found, bool canonUuid = false)
{
    quint64 pos = start;
    for (int i = 0; i < 64 && pos + 8 <= end; ++i) {
        Box box;
        if (!readBoxHeader(fd, pos, end, box))
            return false;
        if (box.type == type) {
            unsigned char uuid[16];
            if (!canonUuid
                || (box.size >= 16 && readAt(fd, box.start, uuid, 16) == 16 && std::memcmp(uuid, kCanonUuid, 16) == 0)) {
                found = box;
                return true;
            }
        }
        pos = box.start + box.size;
    }
    return false;
}

// A CMT box's content: a TIFF block of a few KiB.
bool readTiffBox(int fd, quint64 start, quint64 end, const char *type, std::vector<unsigned char> &block)
{
    Box box;
    constexpr quint64 kLargest = 1 << 20;
    if (!findChild(fd, start, end, fourCC(type), box) || box.size < 8 || box.size > kLargest)
        return false;
    block.resize(size_t(box.size));
    if (readAt(fd, box.start, block.data(), block.size()) != block.size()) {
        block.clear();
        return false;
    }
    return true;
}

} // namespace

bool readCr3Blocks(int fd, Cr3Blocks &blocks)
{
    blocks = Cr3Blocks();
    struct stat status;
    if (::fstat(fd, &status) != 0 || status.st_size <= 0)
        return false;
    const quint64 fileSize = quint64(status.st_size);
    Box moov, canon;
    if (!findChild(fd, 0, fileSize, fourCC("moov"), moov)
        || !findChild(fd, moov.start, moov.start + moov.size, fourCC("uuid"), canon, true))
        return false;
    const quint64 start = canon.start + 16;
    const quint64 end = canon.start + canon.size;
    const bool ifd0 = readTiffBox(fd, start, end, "CMT1", blocks.ifd0);
    const bool exif = readTiffBox(fd, start, end, "CMT2", blocks.exif);
    const bool gps = readTiffBox(fd, start, end, "CMT4", blocks.gps);
    return ifd0 || exif || gps;
}
