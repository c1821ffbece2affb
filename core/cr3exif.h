// The EXIF data of a Canon CR3 raw file.
#pragma once

#include <vector>

// The TIFF blocks of a Canon CR3 file (ISO base media, brand "crx "): CMT1, which holds
// IFD 0, and CMT2, which holds the EXIF IFD as the IFD 0 of a block of its own, from the
// box of UUID 85c0b687-820f-11e0-8111-f4ce462b6a48 under moov. Either may come back empty
// when the file lacks it; false when the file holds neither. Only box headers and the two
// boxes are read; the movie header's time, another clock, is never looked at.
bool readCr3Blocks(int fd, std::vector<unsigned char> &ifd0Block, std::vector<unsigned char> &exifBlock);
