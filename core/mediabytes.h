// Reading the bytes and numbers of a media file's headers, shared by the container readers.
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <vector>

// The six bytes before the TIFF header in a JPEG's EXIF segment; the container readers
// hand their EXIF block on with them in front, as a JPEG holds it.
constexpr unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// How much of a TIFF block libexif reads: a JPEG segment's worth, less the EXIF header.
constexpr size_t kTiffHead = 0xFFFE - sizeof kExifHeader;

// Up to n bytes from pos; fewer only at the end of the file or on an error. pread leaves
// the descriptor's own position where its owner left it.
size_t readAt(int fd, quint64 pos, unsigned char *to, size_t n);

// A window on a file, first on its start: one read takes the whole EXIF segment of a JPEG
// (64 KiB at most) with the segments before it, or as much of a TIFF or raw file's head as
// libexif reads, so a folder's files cost one read each. Later reads move the window where
// they are asked for. Reads go through pread, so the descriptor's own position stays where
// its owner left it.
class FileWindow
{
public:
    static constexpr size_t kSize = 72 * 1024;

    explicit FileWindow(int fd) : m_fd(fd), m_buffer(new unsigned char[kSize]) {}

    // The n bytes from pos (n at most kSize), or nullptr when the file ends first.
    const unsigned char *bytes(quint64 pos, size_t n);

    // Up to n bytes (at most kSize) from the start of the file; length tells how many
    // there are, fewer only where the file ends.
    const unsigned char *start(size_t n, size_t &length);

    // Copies n bytes from pos into out, taking what the window already holds and reading
    // only the rest; false when the file ends first.
    bool copy(quint64 pos, size_t n, std::vector<unsigned char> &out);

    int fd() const { return m_fd; }

private:
    // Moves the window to pos with one read (more only when interrupted): a regular file
    // gives fewer bytes than asked only at its end.
    void readFrom(quint64 pos);

    int m_fd;
    std::unique_ptr<unsigned char[]> m_buffer;
    quint64 m_start = 0;
    size_t m_length = 0;
    bool m_read = false;
};

inline quint32 bigEndian16(const unsigned char *p)
{
    return quint32(p[0]) << 8 | p[1];
}

inline quint32 bigEndian32(const unsigned char *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

constexpr quint32 fourCC(const char *c)
{
    return quint32(quint8(c[0])) << 24 | quint32(quint8(c[1])) << 16 | quint32(quint8(c[2])) << 8 | quint8(c[3]);
}

// The byte orders and magic numbers of TIFF and of the raw formats built on it: TIFF
// itself (42), Olympus ORF ("RO" and "RS") and Panasonic RW2 (0x55). The EXIF IFDs in
// them are laid out as in TIFF.
bool isTiffMagic(const unsigned char *p);

inline quint32 tiff16(const unsigned char *p, bool big)
{
    return big ? bigEndian16(p) : quint32(p[1]) << 8 | p[0];
}

inline quint32 tiff32(const unsigned char *p, bool big)
{
    return big ? bigEndian32(p) : tiff16(p + 2, false) << 16 | tiff16(p, false);
}

inline void putTiff16(unsigned char *p, quint32 v, bool big)
{
    p[big ? 0 : 1] = (v >> 8) & 0xFF;
    p[big ? 1 : 0] = v & 0xFF;
}

inline void putTiff32(unsigned char *p, quint32 v, bool big)
{
    putTiff16(p + (big ? 0 : 2), v >> 16, big);
    putTiff16(p + (big ? 2 : 0), v & 0xFFFF, big);
}
