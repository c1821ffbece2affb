// The EXIF block of a TIFF file and of the raw formats built on TIFF.
#pragma once

#include <vector>

// The EXIF block of a TIFF file or a raw file built on TIFF, EXIF header in front. Cameras
// put IFD 0 and the EXIF IFD at the start, so the start of the file, as much as libexif
// reads of a block, is usually the whole of it; otherwise the IFDs are read from where
// they stand into a compact block. The whole file is never read.
bool readTiffBlock(int fd, std::vector<unsigned char> &payload);
