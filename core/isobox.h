// A bounded walk over the boxes of ISO base media files (HEIF, Canon CR3, MP4/QuickTime).
#pragma once

#include <QtGlobal>

#include <cstddef>

// A bounded reader of big-endian numbers in a buffer: a read past the end gives 0 and
// marks the reader as failed, so that a walk over a damaged box ends without a check at
// every step.
class BoxReader
{
public:
    BoxReader(const unsigned char *data, size_t size) : m_data(data), m_size(size) {}
    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    size_t left() const { return m_ok ? m_size - m_pos : 0; }
    quint64 number(int bytes)
    {
        if (bytes < 0 || bytes > 8 || !m_ok || size_t(bytes) > m_size - m_pos) {
            m_ok = false;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | m_data[m_pos++];
        return value;
    }
    void skip(size_t n)
    {
        if (!m_ok || n > m_size - m_pos)
            m_ok = false;
        else
            m_pos += n;
    }

private:
    const unsigned char *m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

struct Box
{
    quint32 type = 0;
    quint64 start = 0;   // of its content, after the header
    quint64 size = 0;    // of its content
};

// The next box header at the reader's position, in a parent whose content ends at end; a
// size of 0 runs to that end. False for a box that claims less than its own header or
// more than its parent holds.
bool nextBox(BoxReader &reader, quint64 offsetOfReader, quint64 end, Box &box);

// The box header at pos in the file, in a parent whose content ends at end, as nextBox
// reads it.
bool readBoxHeader(int fd, quint64 pos, quint64 end, Box &box);
