// The EXIF data of a Canon CR3 raw file.
#pragma once

#include <vector>

// The TIFF blocks of a Canon CR3 file (ISO base media, brand "crx "), from the box of UUID
// 85c0b687-820f-11e0-8111-f4ce462b6a48 under moov: CMT1 holds IFD 0; CMT2 the EXIF IFD and
// CMT4 the GPS IFD, each as the IFD 0 of a block of its own.
struct Cr3Blocks
{
    std::vector<unsigned char> ifd0;
    std::vector<unsigned char> exif;
    std::vector<unsigned char> gps;
};

// Any block may come back empty when the file lacks it; false when the file holds none.
// Only box headers and the three boxes are read; the movie header's time, another clock,
// is never looked at.
bool readCr3Blocks(int fd, Cr3Blocks &blocks);
