// Any TIFF block: the structure check, then the EXIF readers on it as a JPEG's EXIF segment.
#include "core/capturedate.h"
#include "core/tiffstructure.h"
#include "fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TiffLimits limits;
    const TiffStructure structure = checkTiffStructure(data, size, limits);
    FUZZ_REQUIRE(structure.ifds.size() <= limits.maxIfds);
    FUZZ_REQUIRE(structure.entries.size() <= limits.maxEntries);
    for (const quint32 ifd : structure.ifds)
        FUZZ_REQUIRE(ifd < size);
    for (const TiffEntry &entry : structure.entries)
        FUZZ_REQUIRE(structure.ifds.contains(entry.ifd) && quint64(entry.at) + 12 <= size);
    for (const quint32 at : structure.unfollowedPointers)
        FUZZ_REQUIRE(quint64(at) + 12 <= size);
    FUZZ_REQUIRE(quint64(structure.repeatedNext) + 4 <= size || structure.repeatedNext == 0);

    // The most a JPEG segment holds after its length and the EXIF header.
    if (size > 65535 - 2 - 6)
        return 0;
    const int length = int(size) + 2 + 6;
    QByteArray jpeg("\xFF\xD8\xFF\xE1", 4);
    jpeg += char(length >> 8);
    jpeg += char(length);
    jpeg += QByteArray("Exif\0\0", 6);
    jpeg += QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    jpeg += "\xFF\xD9";
    const MemoryFile file(reinterpret_cast<const uint8_t *>(jpeg.constData()), size_t(jpeg.size()));
    const ExifInfo info = readExifInfo(file.fd());
    // A block libexif is not handed gives at most what the bounded walk reads: the date
    // and the orientation.
    FUZZ_REQUIRE(structure.isSound() || (!info.position && info.thumbnail.isEmpty()));
    return 0;
}
