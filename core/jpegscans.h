// How many scans a JPEG holds, counted from its markers without decoding any of them.
#pragma once

#include <QByteArray>

// No encoder writes more scans than this: libjpeg's progressive script has 10, the most
// thorough optimisers about 20. A scan may cost a pass over the whole picture for a few
// bytes of file, so a crafted file of thousands of scans would cost minutes to decode;
// one with more than this is no picture to be shown.
inline constexpr int kMaximumJpegScans = 100;

// The start-of-scan markers of the JPEG stream, walked as a decoder meets them: segments
// by their lengths, entropy-coded data up to the next marker (stuffed bytes and restart
// markers are data), up to the end-of-image marker or the end of the bytes. A sequential
// picture whose first scan holds every component can hold no other (a decoder refuses a
// second), so its walk ends there and reads no further into the file. Counting stops once
// the count passes limit. 0 when the bytes do not start as a JPEG.
int jpegScanCount(const QByteArray &bytes, int limit = kMaximumJpegScans);
// The same over an open file, read by pread from its start; the descriptor's own position
// stays where it was.
int jpegScanCount(int fd, int limit = kMaximumJpegScans);
// The same over length bytes of an open file from offset, as if they were a file of their own.
int jpegScanCount(int fd, quint64 offset, quint64 length, int limit = kMaximumJpegScans);

// Whether the JPEG holds more scans than any encoder writes.
inline bool hasTooManyJpegScans(int fd)
{
    return jpegScanCount(fd) > kMaximumJpegScans;
}
inline bool hasTooManyJpegScans(const QByteArray &bytes)
{
    return jpegScanCount(bytes) > kMaximumJpegScans;
}
