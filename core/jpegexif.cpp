// Finding the EXIF segment of a JPEG stream.
#include "core/jpegexif.h"

#include <cstring>

bool readExifSegment(FileWindow &window, quint64 pos, std::vector<unsigned char> &payload)
{
    // Real files have a few dozen segments before the image data; the cap only keeps a
    // crafted file of tiny segments from keeping us busy.
    for (int segment = 0; segment < 1024; ++segment) {
        const unsigned char *p = window.bytes(pos, 1);
        if (!p || *p != 0xFF)
            return false;
        // Fill bytes may stand before a marker. A run of thousands is no JPEG but erased
        // flash memory, which reads as 0xFF to the end of the file.
        int fill = 0;
        while ((p = window.bytes(pos + 1, 1)) && *p == 0xFF && ++fill < 1024)
            ++pos;
        if (!p || *p == 0xFF)
            return false;
        const unsigned char marker = *p;
        pos += 2;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        if (marker == 0xD9 || marker == 0xDA || marker == 0x00)
            return false; // end of image, image data, or a stuffed byte out of place
        const unsigned char *header = window.bytes(pos, 2 + sizeof kExifHeader);
        const unsigned char *lengthBytes = header ? header : window.bytes(pos, 2);
        if (!lengthBytes)
            return false;
        const quint32 length = bigEndian16(lengthBytes); // counts its own two bytes
        if (length < 2)
            return false;
        if (marker == 0xE1 && header && length >= 2 + sizeof kExifHeader
            && std::memcmp(header + 2, kExifHeader, sizeof kExifHeader) == 0)
            return window.copy(pos + 2, length - 2, payload);
        pos += length;
    }
    return false;
}

bool readRafBlock(FileWindow &window, std::vector<unsigned char> &payload)
{
    // The offset of the embedded JPEG stands big-endian at byte 84.
    const unsigned char *raf = window.bytes(0, 88);
    if (!raf)
        return false;
    const quint64 jpegStart = bigEndian32(raf + 84);
    const unsigned char *soi = window.bytes(jpegStart, 2);
    if (!soi || soi[0] != 0xFF || soi[1] != 0xD8)
        return false;
    return readExifSegment(window, jpegStart + 2, payload);
}
