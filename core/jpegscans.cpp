// A walk over a JPEG's markers that counts its scans.
#include "core/jpegscans.h"

#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

// The bytes of a file or of memory, one chunk at a time: a scan's data is looked through
// for its next marker, so the walk reads the file once, front to back.
class Bytes
{
public:
    explicit Bytes(const QByteArray &bytes)
        : m_data(reinterpret_cast<const unsigned char *>(bytes.constData())), m_length(size_t(bytes.size())),
          m_whole(true)
    {
    }
    // The part of the file of length bytes from offset (a JPEG inside a raw file).
    Bytes(int fd, quint64 offset, quint64 length) : m_fd(fd), m_offset(offset), m_end(length), m_buffer(kChunk) {}

    // The byte at pos; -1 past the end (or on a read error).
    int at(quint64 pos)
    {
        if (!hold(pos))
            return -1;
        return m_data[pos - m_start];
    }

    // The first 0xFF at or after pos; false when there is none.
    bool findMarkerByte(quint64 &pos)
    {
        while (hold(pos)) {
            const size_t offset = size_t(pos - m_start);
            const void *found = std::memchr(m_data + offset, 0xFF, m_length - offset);
            if (found) {
                pos = m_start + quint64(static_cast<const unsigned char *>(found) - m_data);
                return true;
            }
            pos = m_start + m_length;
        }
        return false;
    }

private:
    static constexpr size_t kChunk = 64 * 1024;

    // Whether pos is in the bytes held, reading the chunk from pos when it is not.
    bool hold(quint64 pos)
    {
        if (pos >= m_start && pos - m_start < m_length)
            return true;
        if (m_whole || pos >= m_end)
            return false;
        const ssize_t got = ::pread(m_fd, m_buffer.data(), size_t(qMin<quint64>(kChunk, m_end - pos)), off_t(m_offset + pos));
        if (got <= 0)
            return false;
        m_data = m_buffer.data();
        m_start = pos;
        m_length = size_t(got);
        return true;
    }

    const unsigned char *m_data = nullptr;
    size_t m_length = 0;
    quint64 m_start = 0;
    bool m_whole = false;
    int m_fd = -1;
    quint64 m_offset = 0;
    quint64 m_end = ~quint64(0);
    std::vector<unsigned char> m_buffer;
};

bool isStartOfFrame(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isProgressive(int marker)
{
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

int countScans(Bytes &bytes, int limit)
{
    if (bytes.at(0) != 0xFF || bytes.at(1) != 0xD8)
        return 0;
    int scans = 0;
    int frameComponents = 0;
    bool progressive = false;
    quint64 pos = 2;
    while (bytes.findMarkerByte(pos)) {
        // Fill bytes: any number of 0xFF may come before a marker's code.
        int marker = bytes.at(pos + 1);
        while (marker == 0xFF)
            marker = bytes.at(++pos + 1);
        if (marker < 0 || marker == 0xD9)
            break;
        // A stuffed 0xFF of the data, a restart marker, or a marker without a segment.
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) {
            pos += 2;
            continue;
        }
        const int high = bytes.at(pos + 2);
        const int low = bytes.at(pos + 3);
        if (high < 0 || low < 0)
            break;
        const quint64 length = quint64(high) << 8 | quint64(low);
        if (length < 2)
            break; // a decoder stops here too
        if (isStartOfFrame(marker)) {
            frameComponents = bytes.at(pos + 9);
            progressive = isProgressive(marker);
        } else if (marker == 0xDA) {
            if (++scans > limit)
                break;
            if (scans == 1 && !progressive && frameComponents > 0 && bytes.at(pos + 4) == frameComponents)
                break;
        }
        pos += 2 + length;
    }
    return scans;
}

} // namespace

int jpegScanCount(const QByteArray &bytes, int limit)
{
    Bytes source(bytes);
    return countScans(source, limit);
}

int jpegScanCount(int fd, int limit)
{
    return jpegScanCount(fd, 0, ~quint64(0) >> 1, limit);
}

int jpegScanCount(int fd, quint64 offset, quint64 length, int limit)
{
    if (fd < 0)
        return 0;
    Bytes source(fd, offset, length);
    return countScans(source, limit);
}
