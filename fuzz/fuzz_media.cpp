// Any file, as the capture-date reader gets it: a raw file's IFDs read where they stand,
// a HEIF file's boxes, a video's box headers and its movie box through libavformat.
#include "core/capturedate.h"
#include "fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const MemoryFile file(data, size);
    DateFields d;
    if (captureDate(file.path(), d)) {
        FUZZ_REQUIRE(d.year >= 0 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1
                     && d.day <= 31 && d.hour <= 23 && d.minute <= 59 && d.second <= 60);
    }
    return 0;
}
