// The structure walk over a TIFF block that decides whether a parser may be handed it.
#include "core/tiffstructure.h"

#include <cstring>

namespace {

constexpr quint16 kExifPointer = 0x8769;
constexpr quint16 kGpsPointer = 0x8825;
constexpr quint16 kInteroperabilityPointer = 0xA005;
constexpr quint16 kThumbnailOffset = 0x0201;
constexpr quint16 kThumbnailLength = 0x0202;

class Walk
{
public:
    Walk(const unsigned char *data, quint64 size, const TiffLimits &limits)
        : m_data(data), m_size(size), m_limits(limits)
    {
    }

    TiffStructure run()
    {
        if (!m_data || m_size < 8)
            return m_result;
        const bool little = m_data[0] == 'I' && m_data[1] == 'I';
        m_result.bigEndian = m_data[0] == 'M' && m_data[1] == 'M';
        if ((!little && !m_result.bigEndian) || u16(2) != 42)
            return m_result;
        const quint64 ifd0 = u32(4);
        if (ifd0 + 2 > m_size)
            return m_result;
        m_result.fault = TiffFault::None;
        m_claimed = 8;
        reach(ifd0, 0);
        // IFD 0's own next-IFD field names IFD 1; it is read when the whole directory,
        // whatever its count claims, lies inside the block.
        const quint64 ifd0End = ifd0 + 2 + 12 * quint64(u16(ifd0));
        if (ifd0End + 4 <= m_size && u32(ifd0End) != 0 && !reach(u32(ifd0End), 0))
            m_result.repeatedNext = quint32(ifd0End);
        for (qsizetype i = 0; i < m_result.ifds.size() && m_result.isSound(); ++i)
            readIfd(m_result.ifds.at(i));
        if (m_result.isSound() && m_claimed > kTiffClaimFactor * m_size)
            m_result.fault = TiffFault::Overclaimed;
        return m_result;
    }

private:
    quint32 u16(quint64 at) const
    {
        const unsigned char *p = m_data + at;
        return m_result.bigEndian ? quint32(p[0]) << 8 | p[1] : quint32(p[1]) << 8 | p[0];
    }

    quint32 u32(quint64 at) const
    {
        return m_result.bigEndian ? u16(at) << 16 | u16(at + 2) : u16(at + 2) << 16 | u16(at);
    }

    // Every IFD offset is remembered, so that no IFD is read twice, whatever the pointers
    // make of the block: a pointer to one reached before is listed and goes no further,
    // however many ways lead there. False for such a repeat.
    bool reach(quint64 offset, quint32 entryAt)
    {
        if (!m_result.isSound() || offset >= m_size)
            return true;
        if (m_result.ifds.contains(quint32(offset))) {
            if (entryAt)
                m_result.unfollowedPointers.append(entryAt);
            return false;
        }
        if (m_result.ifds.size() >= m_limits.maxIfds)
            m_result.fault = TiffFault::TooManyIfds;
        else
            m_result.ifds.append(quint32(offset));
        return true;
    }

    // Where libexif takes a pointer's value to lie outside the block: it measures the
    // block two bytes short.
    bool isOutside(quint64 value) const { return value + 2 >= m_size; }

    void claim(quint64 bytes)
    {
        m_claimed += bytes;
        if (m_claimed > kTiffClaimFactor * m_size)
            m_result.fault = TiffFault::Overclaimed;
    }

    void readIfd(quint64 offset)
    {
        if (offset + 2 > m_size)
            return;
        // Entries that would run past the end are not there.
        const quint64 count = qMin<quint64>(u16(offset), (m_size - offset - 2) / 12);
        if (m_result.entries.size() + qint64(count) > m_limits.maxEntries) {
            m_result.fault = TiffFault::TooManyEntries;
            return;
        }
        claim(2 + 12 * count);
        quint64 thumbnailOffset = 0;
        quint64 thumbnailLength = 0;
        for (quint64 i = 0; i < count && m_result.isSound(); ++i) {
            const quint64 at = offset + 2 + 12 * i;
            const TiffEntry entry{quint32(at), quint32(offset), quint16(u16(at)), quint16(u16(at + 2)),
                                  u32(at + 4), u32(at + 8)};
            m_result.entries.append(entry);
            switch (entry.tag) {
            case kExifPointer:
            case kGpsPointer:
            case kInteroperabilityPointer:
                if (isOutside(entry.value))
                    m_result.unfollowedPointers.append(entry.at);
                else
                    reach(entry.value, entry.at);
                break;
            case kThumbnailOffset:
            case kThumbnailLength:
                if (isOutside(entry.value)) {
                    m_result.unfollowedPointers.append(entry.at);
                    break;
                }
                // Each entry that completes an offset and a length names a thumbnail that
                // is copied anew.
                (entry.tag == kThumbnailOffset ? thumbnailOffset : thumbnailLength) = entry.value;
                if (thumbnailOffset && thumbnailLength && thumbnailOffset + thumbnailLength <= m_size)
                    claim(thumbnailLength);
                break;
            default: {
                const quint64 valueSize = tiffFormatSize(entry.format) * entry.count;
                if (valueSize > 4 && entry.value < m_size && valueSize <= m_size - entry.value)
                    claim(valueSize);
                break;
            }
            }
        }
    }

    const unsigned char *m_data;
    quint64 m_size;
    TiffLimits m_limits;
    TiffStructure m_result;
    quint64 m_claimed = 0;
};

} // namespace

TiffStructure checkTiffStructure(const unsigned char *data, size_t size, const TiffLimits &limits)
{
    return Walk(data, quint64(size), limits).run();
}

void hideUnfollowedPointers(unsigned char *data, const TiffStructure &structure)
{
    for (quint32 at : structure.unfollowedPointers)
        std::memset(data + at, 0, 4);
    if (structure.repeatedNext)
        std::memset(data + structure.repeatedNext, 0, 4);
}

quint64 tiffFormatSize(quint16 format)
{
    switch (format) {
    case 1: case 2: case 6: case 7:   // BYTE, ASCII, SBYTE, UNDEFINED
        return 1;
    case 3: case 8:                   // SHORT, SSHORT
        return 2;
    case 4: case 9: case 11: case 13: // LONG, SLONG, FLOAT, IFD
        return 4;
    case 5: case 10: case 12:         // RATIONAL, SRATIONAL, DOUBLE
        return 8;
    default:
        return 0;
    }
}
