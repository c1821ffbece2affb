// The EXIF block of a TIFF file and of the raw formats built on TIFF.
#pragma once

#include "core/datepattern.h"
#include "core/mediabytes.h"

#include <cstddef>
#include <optional>
#include <vector>

// The EXIF block of a TIFF file or a raw file built on TIFF, EXIF header in front. Cameras
// put IFD 0 and the EXIF IFD at the start, so the start of the file, as much as libexif
// reads of a block, is usually the whole of it; otherwise the IFDs are read from where
// they stand into a compact block. The whole file is never read.
bool readTiffBlock(FileWindow &window, std::vector<unsigned char> &payload);

// What a walk of its own finds in a TIFF block: the first DateTimeOriginal and Orientation.
struct TiffDateTags
{
    std::optional<DateFields> dateTimeOriginal; // the first entry decides, usable or not
    int orientation = 0;                        // the stored value; 0 for none
};

// The DateTimeOriginal and Orientation of IFD 0 and of the EXIF IFD it points at, in that
// order, read from the TIFF block of size bytes at tiff (byte order mark first) without any
// other parser: for blocks the structure check refuses, whose entries a parser that trusts
// them would follow too far, and for the blocks of Canon CR3 files. Reads two IFDs of at
// most 1024 entries each and nothing outside the block.
TiffDateTags walkDateTags(const unsigned char *tiff, size_t size);
