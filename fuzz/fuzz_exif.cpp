// Any file, as the EXIF readers get it: JPEG segments, the Fuji RAF header, the block.
#include "core/capturedate.h"
#include "fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const MemoryFile file(data, size);
    const ExifInfo info = readExifInfo(file.fd());
    if (info.dateTimeOriginal) {
        const DateFields &d = *info.dateTimeOriginal;
        FUZZ_REQUIRE(d.year >= 0 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1
                     && d.day <= 31 && d.hour <= 23 && d.minute <= 59 && d.second <= 60);
    }
    FUZZ_REQUIRE(info.orientation == 0 || info.orientation == 90 || info.orientation == 180
                 || info.orientation == 270);
    FUZZ_REQUIRE(info.thumbnail.isEmpty() || info.thumbnail.startsWith("\xFF\xD8"));
    FUZZ_REQUIRE(info.thumbnail.size() <= qsizetype(size));
    // What the slideshow's information overlay would write: held to what fits a line.
    for (const QString *text : {&info.camera.make, &info.camera.model, &info.camera.lens})
        FUZZ_REQUIRE(text->size() <= 100);
    for (const QString &line : informationLines(info.camera, 1, 1, qint64(size), std::nullopt))
        FUZZ_REQUIRE(line.size() <= 300);
    return 0;
}
