// Writes EXIF blocks, and JPEGs that carry them, byte by byte, so that each test case and
// the benchmark's files show exactly the bytes they are about. QtCore only.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <cstring>
#include <utility>

namespace ExifWriter {

enum Format : quint16 { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SRational = 10 };

constexpr quint16 kDateTimeOriginal = 0x9003;
constexpr quint16 kOrientation = 0x0112;
constexpr quint16 kImageDescription = 0x010E;
constexpr quint16 kLatitudeRef = 1, kLatitude = 2, kLongitudeRef = 3, kLongitude = 4;

struct Entry
{
    quint16 tag = 0;
    quint16 format = Ascii;
    QByteArray text;          // Ascii: the stored bytes; the zero byte only where given
    QList<quint32> numbers;   // Short and Long values; numerator, denominator pairs
    quint32 count = 0;        // 0: the count that fits the value
    quint32 valueOffset = 0;  // not 0: stored instead of the real offset of the value
};

// Zero-terminated, as a well-behaved camera writes it.
inline QByteArray z(const char *text)
{
    return QByteArray(text, int(std::strlen(text)) + 1);
}

inline Entry ascii(quint16 tag, const QByteArray &bytes, quint32 count = 0)
{
    return Entry{tag, Ascii, bytes, {}, count};
}

inline Entry integer(quint16 tag, quint16 format, quint32 value, quint32 count = 0)
{
    return Entry{tag, format, {}, {value}, count};
}

inline Entry rationals(quint16 tag, const QList<quint32> &pairs, quint16 format = Rational)
{
    return Entry{tag, format, {}, pairs};
}

// Degrees, minutes and seconds, each numerator/denominator.
inline Entry coordinate(quint16 tag, quint32 d, quint32 m, quint32 sNum, quint32 sDen = 1)
{
    return rationals(tag, {d, 1, m, 1, sNum, sDen});
}

inline Entry dateTimeOriginal(const QDateTime &date)
{
    return ascii(kDateTimeOriginal, date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1() + '\0');
}

struct Block
{
    bool bigEndian = false;
    QList<Entry> ifd0;
    QList<Entry> exif;
    QList<Entry> gps;
    QByteArray thumbnail;         // not empty: IFD 1 holds it as a JPEG thumbnail
    quint32 thumbnailOffset = 0;  // not 0: stored instead of the thumbnail's real offset
    quint32 thumbnailLength = 0;  // not 0: stored instead of its real length
};

// A block of a photo as a camera writes it: date, orientation (the EXIF value, 0 for
// none) and a thumbnail (empty for none).
inline Block photoBlock(const QDateTime &date, quint16 orientation = 0, const QByteArray &thumbnail = {})
{
    Block b;
    if (orientation != 0)
        b.ifd0 = {integer(kOrientation, Short, orientation)};
    if (date.isValid())
        b.exif = {dateTimeOriginal(date)};
    b.thumbnail = thumbnail;
    return b;
}

class TiffWriter
{
public:
    explicit TiffWriter(bool bigEndian) : m_big(bigEndian) {}
    void put16(QByteArray &out, quint32 v) const
    {
        const char b[2] = {char(v >> 8), char(v)};
        m_big ? out.append(b, 2) : out.append(b[1]).append(b[0]);
    }
    void put32(QByteArray &out, quint32 v) const
    {
        m_big ? (put16(out, v >> 16), put16(out, v)) : (put16(out, v), put16(out, v >> 16));
    }

private:
    bool m_big;
};

// TIFF header, IFD 0 at offset 8 (with pointers to the EXIF and GPS IFDs when they have
// entries, and IFD 1 as its next IFD when there is a thumbnail), then those IFDs, then
// every value longer than four bytes, then the thumbnail.
inline QByteArray tiff(const Block &block)
{
    const TiffWriter w(block.bigEndian);
    auto ifdSize = [](qsizetype entries) { return quint32(2 + 12 * entries + 4); };
    const bool hasThumbnail = !block.thumbnail.isEmpty();
    QList<Entry> ifd0 = block.ifd0;
    QList<Entry> ifd1;
    const quint32 exifAt = 8 + ifdSize(ifd0.size() + !block.exif.isEmpty() + !block.gps.isEmpty());
    const quint32 gpsAt = exifAt + (block.exif.isEmpty() ? 0 : ifdSize(block.exif.size()));
    const quint32 ifd1At = gpsAt + (block.gps.isEmpty() ? 0 : ifdSize(block.gps.size()));
    const quint32 dataAt = ifd1At + (hasThumbnail ? ifdSize(3) : 0);
    if (!block.exif.isEmpty())
        ifd0 << integer(0x8769, Long, exifAt);
    if (!block.gps.isEmpty())
        ifd0 << integer(0x8825, Long, gpsAt);

    // Every value longer than four bytes, in the order the entries come.
    QByteArray data;
    auto valueOf = [&w](const Entry &e) {
        QByteArray value = e.text;
        for (quint32 n : e.numbers)
            e.format == Short ? w.put16(value, n) : w.put32(value, n);
        return value;
    };
    for (const QList<Entry> *ifd : {&std::as_const(ifd0), &block.exif, &block.gps}) {
        for (const Entry &e : *ifd) {
            const QByteArray value = valueOf(e);
            if (value.size() > 4)
                data.append(value);
        }
    }
    if (hasThumbnail) {
        const quint32 thumbnailAt = dataAt + quint32(data.size());
        ifd1 = {integer(0x0103, Short, 6), // compression: JPEG
                integer(0x0201, Long, block.thumbnailOffset ? block.thumbnailOffset : thumbnailAt),
                integer(0x0202, Long,
                        block.thumbnailLength ? block.thumbnailLength : quint32(block.thumbnail.size()))};
    }

    QByteArray out(block.bigEndian ? "MM" : "II");
    w.put16(out, 42);
    w.put32(out, 8);
    quint32 nextData = dataAt;
    for (const QList<Entry> *ifd : {&std::as_const(ifd0), &block.exif, &block.gps, &std::as_const(ifd1)}) {
        if (ifd->isEmpty() && !(ifd == &ifd0 && hasThumbnail))
            continue;
        w.put16(out, quint32(ifd->size()));
        for (const Entry &e : *ifd) {
            const QByteArray value = valueOf(e);
            const quint32 count = e.count ? e.count
                : e.format == Ascii ? quint32(value.size())
                : e.format == Short || e.format == Long ? quint32(e.numbers.size())
                : quint32(e.numbers.size() / 2);
            w.put16(out, e.tag);
            w.put16(out, e.format);
            w.put32(out, count);
            if (value.size() <= 4) {
                out.append(value.leftJustified(4, '\0'));
            } else {
                w.put32(out, e.valueOffset ? e.valueOffset : nextData);
                nextData += quint32(value.size());
            }
        }
        w.put32(out, ifd == &ifd0 && hasThumbnail ? ifd1At : 0); // the next IFD
    }
    return out + data + block.thumbnail;
}

inline QByteArray segment(quint8 marker, const QByteArray &payload)
{
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF") + char(marker) + char(length >> 8) + char(length) + payload;
}

inline QByteArray exifSegment(const QByteArray &tiffBytes)
{
    return segment(0xE1, QByteArray("Exif\0\0", 6) + tiffBytes);
}

// The head of a JPEG as a camera writes it, without a picture: SOI, a JFIF segment, the
// EXIF segment (after any extra segments given), then the end of the image.
inline QByteArray jpegHead(const QByteArray &tiffBytes, const QByteArray &before = {})
{
    return QByteArray("\xFF\xD8") + segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14))
        + before + exifSegment(tiffBytes) + QByteArray("\xFF\xD9");
}

inline QByteArray jpegHead(const Block &block, const QByteArray &before = {})
{
    return jpegHead(tiff(block), before);
}

// A real JPEG (as an encoder wrote it, starting with SOI) with the block's EXIF segment
// put right after its SOI, where cameras put it.
inline QByteArray withExif(const QByteArray &jpeg, const Block &block)
{
    return jpeg.left(2) + exifSegment(tiff(block)) + jpeg.mid(2);
}

} // namespace ExifWriter
