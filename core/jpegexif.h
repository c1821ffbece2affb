// The EXIF segment of a JPEG stream.
#pragma once

#include "core/mediabytes.h"

#include <vector>

// Finds the first APP1 segment that starts with the EXIF header in the JPEG stream whose
// segments begin at pos (just after its start-of-image marker) and copies its payload,
// header included. Any marker segment may come before it; the image data or the end of
// the image ends the search.
bool readExifSegment(FileWindow &window, quint64 pos, std::vector<unsigned char> &payload);

// The EXIF segment of the JPEG preview inside a Fuji RAF file.
bool readRafBlock(FileWindow &window, std::vector<unsigned char> &payload);
