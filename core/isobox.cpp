// The box walk of ISO base media files.
#include "core/isobox.h"

#include "core/mediabytes.h"

bool nextBox(BoxReader &reader, quint64 offsetOfReader, quint64 end, Box &box)
{
    const quint64 start = offsetOfReader + reader.pos();
    quint64 size = reader.number(4);
    box.type = quint32(reader.number(4));
    quint64 header = 8;
    if (size == 1) {
        size = reader.number(8);
        header = 16;
    } else if (size == 0) {
        size = end - start;
    }
    if (!reader.ok() || size < header || size > end - start)
        return false;
    box.start = start + header;
    box.size = size - header;
    return true;
}

bool readBoxHeader(int fd, quint64 pos, quint64 end, Box &box)
{
    unsigned char header[16];
    const size_t got = readAt(fd, pos, header, sizeof header);
    BoxReader reader(header, got);
    return nextBox(reader, pos, end, box);
}
