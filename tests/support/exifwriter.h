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

// Blocks laid out by hand, for structures no camera writes: every IFD at an offset of its
// own choosing, every entry's value field stored as given.

constexpr quint16 kExifPointer = 0x8769, kGpsPointer = 0x8825, kInteropPointer = 0xA005;
constexpr quint16 kThumbnailOffset = 0x0201, kThumbnailLength = 0x0202;
constexpr quint16 kMakerNote = 0x927C;
constexpr quint16 Undefined = 7;
// The most TIFF bytes one JPEG segment holds: 65535 less the length field and the EXIF header.
constexpr quint32 kLargestTiff = 65535 - 2 - 6;

struct RawEntry
{
    quint16 tag = 0;
    quint16 format = Long;
    quint32 count = 1;
    quint32 value = 0;  // the four value bytes as one number in the block's byte order
};

inline RawEntry pointer(quint16 tag, quint32 offset)
{
    return RawEntry{tag, Long, 1, offset};
}

struct RawIfd
{
    quint32 offset = 8;
    QList<RawEntry> entries;
    quint32 next = 0;  // the next-IFD field after the entries
};

// A block of size bytes (zeros where nothing is written): the TIFF header naming IFD 0 at
// ifd0, then each IFD written at its offset, later ones over earlier ones.
inline QByteArray rawTiff(quint32 size, const QList<RawIfd> &ifds, quint32 ifd0 = 8, bool bigEndian = false)
{
    const TiffWriter w(bigEndian);
    QByteArray out(bigEndian ? "MM" : "II");
    w.put16(out, 42);
    w.put32(out, ifd0);
    out = out.leftJustified(qsizetype(size), '\0', true);
    for (const RawIfd &ifd : ifds) {
        QByteArray bytes;
        w.put16(bytes, quint32(ifd.entries.size()));
        for (const RawEntry &e : ifd.entries) {
            w.put16(bytes, e.tag);
            w.put16(bytes, e.format);
            w.put32(bytes, e.count);
            w.put32(bytes, e.value);
        }
        w.put32(bytes, ifd.next);
        out.replace(qsizetype(ifd.offset), bytes.size(), bytes);
    }
    return out.left(qsizetype(size));
}

// A TIFF file as a raw camera writes it when its IFDs lie far in: IFD 0 at ifd0 (with an
// Orientation of 6 and the EXIF pointer), the EXIF IFD at exifAt with the date at
// exifAt + 64, in a file of size bytes (zeros elsewhere). magic replaces the bytes 2 and 3
// (raw formats' own magic numbers), when given.
inline QByteArray farExifTiff(quint32 size, quint32 ifd0, quint32 exifAt, const QByteArray &date,
                              const QByteArray &magic = {}, bool bigEndian = false)
{
    QByteArray out = rawTiff(size, {{ifd0, {RawEntry{kOrientation, Short, 1, bigEndian ? 6u << 16 : 6u},
                                            pointer(kExifPointer, exifAt)}},
                                    {exifAt, {RawEntry{kDateTimeOriginal, Ascii, quint32(date.size()), exifAt + 64}}}},
                             ifd0, bigEndian);
    out.replace(qsizetype(exifAt + 64), date.size(), date);
    if (!magic.isEmpty())
        out.replace(2, 2, magic);
    return out.left(qsizetype(size));
}

// The hostile blocks: each small, each a structure some EXIF parser once spent far too long
// on.

// An EXIF, a GPS and an Interoperability IFD that hold nothing but pointers at each other,
// three each, reached from IFD 0: a parser that follows pointers without remembering where
// it has been goes round and round, three ways at each turn.
inline QByteArray ifdLoopTiff(bool bigEndian = false)
{
    const quint32 exif = 26, gps = 68, interop = 110;
    return rawTiff(152, {{8, {pointer(kExifPointer, exif)}},
                         {exif, {pointer(kGpsPointer, gps), pointer(kInteropPointer, interop), pointer(kGpsPointer, gps)}},
                         {gps, {pointer(kExifPointer, exif), pointer(kInteropPointer, interop), pointer(kExifPointer, exif)}},
                         {interop, {pointer(kExifPointer, exif), pointer(kGpsPointer, gps), pointer(kExifPointer, exif)}}},
                   8, bigEndian);
}

// IFD 0 whose next-IFD field names IFD 0 again.
inline QByteArray ifd1IsIfd0Tiff()
{
    return rawTiff(64, {{8, {RawEntry{kOrientation, Short, 1, 6}}, 8}});
}

// A chain of IFDs, each at its own offset, each holding one pointer to the next (EXIF and
// GPS IFDs by turns): no offset comes twice, but a parser goes as deep as the chain.
inline QByteArray ifdChainTiff(int length)
{
    QList<RawIfd> ifds;
    for (int i = 0; i < length; ++i) {
        const quint32 at = 8 + 18 * quint32(i);
        ifds.append(RawIfd{at, {pointer(i % 2 ? kGpsPointer : kExifPointer, at + 18)}});
    }
    ifds.append(RawIfd{8 + 18 * quint32(length), {}});
    return rawTiff(8 + 18 * quint32(length) + 6, ifds);
}

// Entries that all claim the same large value at the end of a segment-sized block: each
// is in bounds, but a parser that copies every value holds the block thousands of times.
inline QByteArray overlappingValuesTiff(int entries = 2730)
{
    const quint32 valueAt = 8 + 2 + 12 * quint32(entries) + 4;
    const quint32 valueSize = kLargestTiff - valueAt;
    QList<RawEntry> list;
    for (int i = 0; i < entries; ++i) // tags of their own, so that a parser keeps every copy
        list.append(RawEntry{quint16(0xC000 + i), Undefined, valueSize, valueAt});
    return rawTiff(kLargestTiff, {{8, list}});
}

// IFD 1 holding thousands of thumbnail offset and length entries by turns, all naming the
// same large thumbnail: each pair makes a parser copy it again.
inline QByteArray repeatedThumbnailTiff(int entries = 2000)
{
    const quint32 ifd1 = 14;
    const quint32 thumbnailAt = ifd1 + 2 + 12 * quint32(entries) + 4;
    const quint32 length = kLargestTiff - thumbnailAt;
    QList<RawEntry> pairs;
    for (int i = 0; i < entries; ++i)
        pairs.append(i % 2 ? RawEntry{kThumbnailLength, Long, 1, length} : RawEntry{kThumbnailOffset, Long, 1, thumbnailAt});
    QByteArray tiff = rawTiff(kLargestTiff, {{8, {}, ifd1}, {ifd1, pairs}});
    tiff.replace(qsizetype(thumbnailAt), 4, QByteArray("\xFF\xD8\xFF\xD9", 4));
    return tiff;
}

// One IFD of as many small entries as a segment holds.
inline QByteArray manyEntriesTiff(int entries = 5400)
{
    QList<RawEntry> list;
    for (int i = 0; i < entries; ++i)
        list.append(RawEntry{quint16(0xC000 + i), Short, 1, quint32(i)});
    return rawTiff(8 + 2 + 12 * quint32(entries) + 4, {{8, list}});
}

struct NamedTiff
{
    const char *name;
    QByteArray tiff;
};

// Blocks real cameras write that look like crafted ones at first sight: each has IFD 0
// with an Orientation of 6 and the EXIF IFD with the DateTimeOriginal 2021:06:05 07:08:09.
inline QList<NamedTiff> cameraShapeTiffs()
{
    const QByteArray date("2021:06:05 07:08:09\0", 20);
    auto withText = [](QByteArray tiff, quint32 at, const QByteArray &text) { return tiff.replace(qsizetype(at), text.size(), text); };
    // A GPS pointer of count 0 at the EXIF IFD: IFD 0 at 8 (3 entries), EXIF IFD at 50.
    const QByteArray gpsAtExif = withText(
        rawTiff(88, {{8, {RawEntry{kOrientation, Short, 1, 6}, pointer(kExifPointer, 50), RawEntry{kGpsPointer, Long, 0, 50}}},
                     {50, {RawEntry{kDateTimeOriginal, Ascii, 20, 68}}}}),
        68, date);
    // The Interoperability pointer of the EXIF IFD back at IFD 0: IFD 0 at 8, EXIF at 38.
    const QByteArray interopAtIfd0 = withText(
        rawTiff(88, {{8, {RawEntry{kOrientation, Short, 1, 6}, pointer(kExifPointer, 38)}},
                     {38, {RawEntry{kDateTimeOriginal, Ascii, 20, 68}, pointer(kInteropPointer, 8)}}}),
        68, date);
    // IFD 0's strings overlapping: four of 100 bytes in 120, the EXIF IFD after them.
    QList<RawEntry> strings{RawEntry{kOrientation, Short, 1, 6}};
    for (quint32 i = 0; i < 4; ++i)
        strings.append(RawEntry{quint16(0x010D + i), Ascii, 100, 82 + 6 * i});
    strings.append(pointer(kExifPointer, 202));
    const QByteArray overlappingStrings = withText(
        withText(rawTiff(240, {{8, strings}, {202, {RawEntry{kDateTimeOriginal, Ascii, 20, 220}}}}), 82,
                 QByteArray(120, 'c')),
        220, date);
    return {{"gps-pointer-at-exif-ifd", gpsAtExif},
            {"interop-pointer-at-ifd0", interopAtIfd0},
            {"overlapping-strings", overlappingStrings}};
}

// The hostile set the benchmark times and the fuzzing corpus starts from.
inline QList<NamedTiff> hostileTiffs()
{
    return {{"ifd-loop", ifdLoopTiff()},
            {"ifd-loop-big-endian", ifdLoopTiff(true)},
            {"ifd1-is-ifd0", ifd1IsIfd0Tiff()},
            {"ifd-chain", ifdChainTiff(1000)},
            {"overlapping-values", overlappingValuesTiff()},
            {"overlapping-values-1000", overlappingValuesTiff(1000)},
            {"repeated-thumbnail", repeatedThumbnailTiff()},
            {"repeated-thumbnail-1000", repeatedThumbnailTiff(1000)},
            {"many-entries", manyEntriesTiff()}};
}

} // namespace ExifWriter
