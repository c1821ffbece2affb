// The Exif item of a HEIF file.
#pragma once

#include <cstddef>
#include <vector>

// Whether the ftyp box at the start of the file names a HEIF brand; false for a video.
bool isHeifFile(const unsigned char *start, size_t length);

// The Exif item of a HEIF file, EXIF header in front: its ID from the item infos, its
// extents from the item locations, read together; its payload begins with the offset of
// the TIFF header after those four bytes. The walk reads the top-level box headers and the
// meta box (bounded) and nothing else of the file.
bool readHeifBlock(int fd, std::vector<unsigned char> &payload);
