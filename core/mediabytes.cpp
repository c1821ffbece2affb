// Reading a media file's bytes through pread.
#include "core/mediabytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <sys/types.h>
#include <unistd.h>

// Serves bytes by file offset, either straight into a caller's buffer or from one cached window of
// the file. Requests the window covers cost no read. bytes() and start() move it when they must,
// overwriting the buffer, so pointers they returned earlier then show other data. copy() gets what
// the window lacks through readAt() and leaves the window in place.
size_t readAt(int fd, quint64 pos, unsigned char *to, size_t n)
{
    size_t got = 0;
    while (got < n) {
        // Beyond off_t's range the cast below could yield a negative offset.
        if (pos + got > quint64(std::numeric_limits<off_t>::max()))
            break;
        const ssize_t r = ::pread(fd, to + got, n - got, off_t(pos + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += size_t(r);
    }
    return got;
}

void FileWindow::readFrom(quint64 pos)
{
    // Set before the early return, so a failed read leaves an empty window at pos, not stale
    // bytes.
    m_start = pos;
    m_length = 0;
    m_read = true;
    if (pos > quint64(std::numeric_limits<off_t>::max()))
        return;
    ssize_t r;
    do
        r = ::pread(m_fd, m_buffer.get(), kSize, off_t(pos));
    while (r < 0 && errno == EINTR);
    m_length = r > 0 ? size_t(r) : 0;
}

const unsigned char *FileWindow::bytes(quint64 pos, size_t n)
{
    if (n > kSize)
        return nullptr;
    // Subtracting, rather than adding n to pos, keeps huge offsets from wrapping.
    if (m_read && pos >= m_start && pos - m_start <= m_length && n <= m_length - (pos - m_start))
        return m_buffer.get() + (pos - m_start);
    // Nothing more to read where the file ended at the last read.
    if (m_read && m_length < kSize && pos >= m_start && pos - m_start <= m_length)
        return nullptr;
    readFrom(pos);
    return n <= m_length ? m_buffer.get() : nullptr;
}

const unsigned char *FileWindow::start(size_t n, size_t &length)
{
    if (!m_read || m_start != 0)
        readFrom(0);
    length = std::min(std::min(n, kSize), m_length);
    return m_buffer.get();
}

bool FileWindow::copy(quint64 pos, size_t n, std::vector<unsigned char> &out)
{
    out.resize(n);
    size_t done = 0;
    // With a full window at 0, 1000 bytes from 73000 take 728 here and read 272 from 73728.
    if (m_read && pos >= m_start && pos - m_start < m_length) {
        done = std::min(n, size_t(m_length - (pos - m_start)));
        std::memcpy(out.data(), m_buffer.get() + (pos - m_start), done);
    }
    return done == n || readAt(m_fd, pos + done, out.data() + done, n - done) == n - done;
}

// p must have four readable bytes.
bool isTiffMagic(const unsigned char *p)
{
    if (p[0] == 'I' && p[1] == 'I')
        return (p[2] == 42 && p[3] == 0) || (p[2] == 'R' && (p[3] == 'O' || p[3] == 'S'))
            || (p[2] == 'U' && p[3] == 0);
    if (p[0] == 'M' && p[1] == 'M')
        return (p[2] == 0 && p[3] == 42) || (p[2] == 'O' && p[3] == 'R');
    return false;
}
