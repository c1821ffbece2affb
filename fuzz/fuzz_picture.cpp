// Any file, as the thumbnail list and the slideshow read it: decoded, turned upright and
// fitted into a thumbnail and a screen, whole and in steps.
#include "common/picturereader.h"
#include "common/steppedpicturereader.h"
#include "fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Qt's image plugins warn about every damaged file; the fuzzer's own output is what counts.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const MemoryFile file(data, size);
    const Picture thumbnail = readPicture(file.path(), PictureRequest::fitInside(75));
    if (!thumbnail.isNull()) {
        FUZZ_REQUIRE(thumbnail.image.width() <= 75 && thumbnail.image.height() <= 75);
        FUZZ_REQUIRE(thumbnail.image.width() >= 1 && thumbnail.image.height() >= 1);
    }
    FUZZ_REQUIRE(thumbnail.orientation == 0 || thumbnail.orientation == 90 || thumbnail.orientation == 180
                 || thumbnail.orientation == 270);
    const Picture screen = readPicture(file.path(), PictureRequest::cover(QSize(320, 240)));
    FUZZ_REQUIRE(screen.size == thumbnail.size && screen.orientation == thumbnail.orientation);

    // In steps of a few rows, as the slideshow reads it; the same verdict on its size.
    SteppedPictureReader stepped(file.path(), PictureRequest::cover(QSize(320, 240)));
    while (stepped.step(4096)) {
    }
    FUZZ_REQUIRE(stepped.isFinished());
    if (stepped.failure() == Picture::Failure::None) {
        FUZZ_REQUIRE(!stepped.image().isNull());
        FUZZ_REQUIRE(stepped.size().isValid());
    }
    return 0;
}
