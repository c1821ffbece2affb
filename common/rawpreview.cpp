// Raw files are hundreds of megabytes of sensor data around a few JPEGs the camera made
// for its own screen. Those are found by walking directories and box headers, so that a
// thumbnail costs the bytes of one small JPEG, not the file.
#include "common/rawpreview.h"

#include <QIODevice>
#include <QList>
#include <QtEndian>

#include <algorithm>

namespace {

// A camera's raw has a handful of IFDs (IFD 0, IFD 1, two to four SubIFDs) with a few dozen
// entries each; anything beyond these is no raw and is not followed further.
constexpr int maximumIfds = 16;
constexpr int maximumIfdEntries = 512;
constexpr int maximumSubIfds = 8;
constexpr int maximumBoxes = 256;
constexpr int maximumJpegSegments = 64;

// The largest preview read: cameras write full-size JPEGs of 10 to 20 MB. A header
// claiming more is not believed.
constexpr qint64 maximumPreviewBytes = 64LL * 1024 * 1024;

// An embedded thumbnail serves only small requests; the picture reader takes no larger one.
constexpr int maximumThumbnailSide = 1024;
constexpr double shapeTolerance = 0.02;

// A span of the file that may hold a JPEG.
struct Span
{
    qint64 offset = 0;
    qint64 length = 0;
};

struct Candidate
{
    Span span;
    QSize size;
};

class Scanner
{
public:
    explicit Scanner(QIODevice &device) : m_device(device), m_size(device.size()) {}

    qint64 size() const { return m_size; }

    bool read(qint64 at, char *out, qint64 length)
    {
        if (at < 0 || length < 0 || at > m_size || length > m_size - at)
            return false;
        return m_device.seek(at) && m_device.read(out, length) == length;
    }

    QByteArray bytes(const Span &span)
    {
        QByteArray data(span.length, Qt::Uninitialized);
        return read(span.offset, data.data(), span.length) ? data : QByteArray();
    }

    // The size a JPEG's frame header gives, walking its segments by their lengths so that
    // an EXIF block before the frame is skipped, not read. Invalid when the span holds no
    // JPEG with a frame header.
    QSize jpegSize(const Span &span)
    {
        if (span.length < 4 || span.length > maximumPreviewBytes)
            return {};
        uchar marker[4];
        if (!read(span.offset, reinterpret_cast<char *>(marker), 3) || marker[0] != 0xFF || marker[1] != 0xD8
            || marker[2] != 0xFF)
            return {};
        qint64 at = span.offset + 2;
        const qint64 end = span.offset + span.length;
        for (int segment = 0; segment < maximumJpegSegments && at + 4 <= end; ++segment) {
            if (!read(at, reinterpret_cast<char *>(marker), 4) || marker[0] != 0xFF)
                return {};
            const uchar type = marker[1];
            const int length = marker[2] << 8 | marker[3];
            if (type == 0xD9 || type == 0xDA || length < 2)
                return {};
            // Baseline, extended and progressive frames are pictures; a lossless frame is
            // the sensor data some raws (Canon CR2) keep as a JPEG stream.
            const bool frame = type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC;
            if (frame && type > 0xC2)
                return {};
            if (frame) {
                uchar header[5];
                if (length < 7 || at + 9 > end || !read(at + 4, reinterpret_cast<char *>(header), 5))
                    return {};
                const QSize size(header[3] << 8 | header[4], header[1] << 8 | header[2]);
                return size.isEmpty() ? QSize() : size;
            }
            at += 2 + length;
        }
        return {};
    }

    // The EXIF block of the JPEG in span, as a span of its TIFF header and what follows.
    Span jpegExifBlock(const Span &span)
    {
        qint64 at = span.offset + 2;
        const qint64 end = span.offset + span.length;
        uchar marker[10];
        for (int segment = 0; segment < maximumJpegSegments && at + 10 <= end; ++segment) {
            if (!read(at, reinterpret_cast<char *>(marker), 10) || marker[0] != 0xFF)
                return {};
            const int length = marker[2] << 8 | marker[3];
            if (marker[1] == 0xDA || marker[1] == 0xD9 || length < 2)
                return {};
            if (marker[1] == 0xE1 && length > 8 && std::equal(marker + 4, marker + 10, "Exif\0\0"))
                return {at + 10, qMin<qint64>(length - 8, end - at - 10)};
            at += 2 + length;
        }
        return {};
    }

private:
    QIODevice &m_device;
    qint64 m_size;
};

// What the directories of a TIFF block name: the JPEG spans and IFD 0's orientation.
struct TiffFindings
{
    QList<Span> jpegs;
    int orientation = 0;
};

int degreesOf(quint16 orientation)
{
    switch (orientation) {
    case 3: return 180;
    case 6: return 90;
    case 8: return 270;
    default: return 0; // upright, or a mirrored orientation no camera writes
    }
}

// Walks a TIFF block (a whole TIFF-based raw, or the EXIF block of a JPEG, or a CR3's
// CMT1 box) whose offsets count from block.offset.
class TiffWalker
{
public:
    // A Nikon maker note is a TIFF block of its own, whose tag 0x0011 names the IFD of a
    // screen-sized preview.
    enum class Kind { Main, NikonMakerNote };

    TiffWalker(Scanner &scanner, const Span &block, Kind kind = Kind::Main)
        : m_scanner(scanner), m_block(block), m_kind(kind)
    {
    }

    TiffFindings walk()
    {
        uchar header[8];
        if (m_block.length < 8 || !m_scanner.read(m_block.offset, reinterpret_cast<char *>(header), 8))
            return {};
        if (header[0] == 'I' && header[1] == 'I')
            m_bigEndian = false;
        else if (header[0] == 'M' && header[1] == 'M')
            m_bigEndian = true;
        else
            return {};
        // 42 for TIFF; Olympus writes "RO" or "RS" and Panasonic 0x55 in its place.
        const quint16 magic = u16(header + 2);
        if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x55)
            return {};
        QList<quint32> pending{u32(header + 4)};
        bool first = true;
        while (!pending.isEmpty() && m_visited.size() < maximumIfds) {
            const quint32 ifd = pending.takeFirst();
            if (ifd == 0 || m_visited.contains(ifd))
                continue;
            m_visited.append(ifd);
            readIfd(ifd, first, pending);
            first = false;
        }
        return m_findings;
    }

private:
    quint16 u16(const uchar *p) const { return m_bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p); }
    quint32 u32(const uchar *p) const { return m_bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p); }

    bool readBlock(quint32 offset, uchar *out, qint64 length)
    {
        if (qint64(offset) + length > m_block.length)
            return false;
        return m_scanner.read(m_block.offset + offset, reinterpret_cast<char *>(out), length);
    }

    // An entry's value as a number, for SHORT and LONG (and IFD) entries of count 1.
    quint32 number(const uchar *entry) const
    {
        const quint16 type = u16(entry + 2);
        if (type == 3)
            return u16(entry + 8);
        return u32(entry + 8);
    }

    void addJpeg(quint32 offset, quint32 length)
    {
        if (length == 0 || qint64(offset) + length > m_block.length)
            return;
        const Span span{m_block.offset + offset, length};
        for (const Span &known : std::as_const(m_findings.jpegs)) {
            if (known.offset == span.offset)
                return;
        }
        m_findings.jpegs.append(span);
    }

    void readIfd(quint32 ifd, bool isIfd0, QList<quint32> &pending)
    {
        uchar countBytes[2];
        if (!readBlock(ifd, countBytes, 2))
            return;
        const int count = u16(countBytes);
        if (count == 0 || count > maximumIfdEntries)
            return;
        QByteArray entries(count * 12 + 4, Qt::Uninitialized);
        uchar *data = reinterpret_cast<uchar *>(entries.data());
        if (!readBlock(ifd + 2, data, entries.size()))
            return;
        quint32 jpegOffset = 0, jpegLength = 0, stripOffset = 0, stripLength = 0;
        bool singleStrip = false;
        for (int i = 0; i < count; ++i) {
            const uchar *entry = data + i * 12;
            const quint16 tag = u16(entry);
            const quint16 type = u16(entry + 2);
            const quint32 items = u32(entry + 4);
            switch (tag) {
            case 0x0112:
                if (isIfd0 && type == 3 && items >= 1)
                    m_findings.orientation = degreesOf(u16(entry + 8));
                break;
            case 0x0201: jpegOffset = number(entry); break;
            case 0x0202: jpegLength = number(entry); break;
            case 0x0111:
                singleStrip = items == 1;
                stripOffset = number(entry);
                break;
            case 0x0117: stripLength = items == 1 ? number(entry) : 0; break;
            case 0x002E: // Panasonic's JpgFromRaw, stored as undefined bytes
                if (type == 7 && items > 4)
                    addJpeg(u32(entry + 8), items);
                break;
            case 0x014A: readSubIfds(type, items, entry + 8, pending); break;
            case 0x8769: // the EXIF IFD, where a maker note stands
                if (isIfd0 && m_kind == Kind::Main)
                    pending.append(number(entry));
                break;
            case 0x927C:
                if (m_kind == Kind::Main && type == 7)
                    readNikonMakerNote(u32(entry + 8), items);
                break;
            case 0x0011:
                if (m_kind == Kind::NikonMakerNote && (type == 4 || type == 13) && items == 1)
                    pending.append(number(entry));
                break;
            default: break;
            }
        }
        if (jpegOffset != 0)
            addJpeg(jpegOffset, jpegLength);
        if (singleStrip && stripOffset != 0)
            addJpeg(stripOffset, stripLength); // kept only if it turns out to be a JPEG
        const quint32 next = u32(data + count * 12);
        if (next != 0)
            pending.append(next);
    }

    // "Nikon\0", a version, two bytes, then the maker note's TIFF header.
    void readNikonMakerNote(quint32 offset, quint32 length)
    {
        constexpr int headerLength = 10;
        uchar header[headerLength];
        if (length <= headerLength + 8 || !readBlock(offset, header, headerLength)
            || !std::equal(header, header + 7, "Nikon\0\x02"))
            return;
        const Span note{m_block.offset + offset + headerLength, qint64(length) - headerLength};
        if (note.offset - m_block.offset + note.length > m_block.length)
            return;
        const TiffFindings found = TiffWalker(m_scanner, note, Kind::NikonMakerNote).walk();
        for (const Span &span : found.jpegs)
            addJpeg(quint32(span.offset - m_block.offset), quint32(span.length));
    }

    void readSubIfds(quint16 type, quint32 items, const uchar *value, QList<quint32> &pending)
    {
        if ((type != 4 && type != 13) || items == 0 || items > maximumSubIfds)
            return;
        if (items == 1) {
            pending.append(u32(value));
            return;
        }
        uchar offsets[4 * maximumSubIfds];
        if (!readBlock(u32(value), offsets, 4 * items))
            return;
        for (quint32 i = 0; i < items; ++i)
            pending.append(u32(offsets + 4 * i));
    }

    Scanner &m_scanner;
    Span m_block;
    Kind m_kind;
    bool m_bigEndian = false;
    QList<quint32> m_visited;
    TiffFindings m_findings;
};

// An ISO base media box: where its content starts and where it ends.
struct Box
{
    char type[4] = {};
    qint64 content = 0;
    qint64 end = 0;

    bool is(const char *name) const { return std::equal(type, type + 4, name); }
};

const uchar kCanonMetadataUuid[16] = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                      0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
const uchar kCanonPreviewUuid[16] = {0xea, 0xf4, 0x2b, 0x5e, 0x1c, 0x98, 0x4b, 0x88,
                                     0xb9, 0xfb, 0xb7, 0xdc, 0x40, 0x6e, 0x4d, 0x16};

// The boxes between from and end, in order; a box that runs past end ends the list.
QList<Box> boxesIn(Scanner &scanner, qint64 from, qint64 end)
{
    QList<Box> boxes;
    qint64 at = from;
    while (at + 8 <= end && boxes.size() < maximumBoxes) {
        uchar header[16];
        if (!scanner.read(at, reinterpret_cast<char *>(header), 8))
            break;
        Box box;
        std::copy(header + 4, header + 8, box.type);
        quint64 size = qFromBigEndian<quint32>(header);
        qint64 content = at + 8;
        if (size == 1) {
            if (!scanner.read(at + 8, reinterpret_cast<char *>(header + 8), 8))
                break;
            size = qFromBigEndian<quint64>(header + 8);
            content = at + 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        if (size < quint64(content - at) || size > quint64(end - at))
            break;
        box.content = content;
        box.end = at + qint64(size);
        boxes.append(box);
        at = box.end;
    }
    return boxes;
}

bool hasUuid(Scanner &scanner, const Box &box, const uchar (&uuid)[16])
{
    uchar bytes[16];
    return box.is("uuid") && scanner.read(box.content, reinterpret_cast<char *>(bytes), 16)
           && std::equal(bytes, bytes + 16, uuid);
}

// A CR3 picture box: THMB holds version and flags, width, height and the JPEG's length;
// PRVW four bytes, a short, width, height and another short before the length. The JPEG
// follows at 16 bytes in both.
void addCr3Picture(Scanner &scanner, const Box &box, QList<Span> &jpegs)
{
    uchar length[4];
    if (!scanner.read(box.content + (box.is("PRVW") ? 12 : 8), reinterpret_cast<char *>(length), 4))
        return;
    const qint64 jpegAt = box.content + 16;
    const Span span{jpegAt, qFromBigEndian<quint32>(length)};
    if (span.length > 0 && span.length <= box.end - jpegAt)
        jpegs.append(span);
}

TiffFindings cr3Findings(Scanner &scanner)
{
    TiffFindings findings;
    for (const Box &top : boxesIn(scanner, 0, scanner.size())) {
        if (top.is("moov")) {
            for (const Box &box : boxesIn(scanner, top.content, top.end)) {
                if (!hasUuid(scanner, box, kCanonMetadataUuid))
                    continue;
                for (const Box &inner : boxesIn(scanner, box.content + 16, box.end)) {
                    if (inner.is("CMT1"))
                        findings.orientation = TiffWalker(scanner, {inner.content, inner.end - inner.content}).walk().orientation;
                    else if (inner.is("THMB"))
                        addCr3Picture(scanner, inner, findings.jpegs);
                }
            }
        } else if (hasUuid(scanner, top, kCanonPreviewUuid)) {
            // 16 bytes of uuid and 8 of Canon's own before the PRVW box.
            for (const Box &inner : boxesIn(scanner, top.content + 24, top.end)) {
                if (inner.is("PRVW"))
                    addCr3Picture(scanner, inner, findings.jpegs);
            }
        }
    }
    return findings;
}

// A RAF names one JPEG in its header, at 84 (offset) and 88 (length), big-endian; that
// JPEG is a camera JPEG with its own EXIF block, orientation and thumbnail.
TiffFindings rafFindings(Scanner &scanner)
{
    TiffFindings findings;
    uchar fields[8];
    if (!scanner.read(84, reinterpret_cast<char *>(fields), 8))
        return findings;
    const Span jpeg{qFromBigEndian<quint32>(fields), qFromBigEndian<quint32>(fields + 4)};
    if (jpeg.offset == 0 || jpeg.length == 0 || jpeg.length > scanner.size() - jpeg.offset)
        return findings;
    const Span exif = scanner.jpegExifBlock(jpeg);
    if (exif.length > 0)
        findings = TiffWalker(scanner, exif).walk();
    findings.jpegs.prepend(jpeg);
    return findings;
}

bool startsWith(const QByteArray &head, const char *magic, int length)
{
    return head.size() >= length && std::equal(magic, magic + length, head.constData());
}

bool isTiffHead(const QByteArray &head)
{
    return startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4) || startsWith(head, "IIRO", 4)
           || startsWith(head, "IIRS", 4) || startsWith(head, "IIU\0", 4);
}

bool isRafHead(const QByteArray &head)
{
    return startsWith(head, "FUJIFILMCCD-RAW", 15);
}

bool isCr3Head(const QByteArray &head)
{
    return head.size() >= 12 && head.mid(4, 8) == "ftypcrx ";
}

bool sameShape(const QSize &a, const QSize &b)
{
    const double ratio = double(a.width()) / a.height();
    return qAbs(double(b.width()) / b.height() - ratio) <= shapeTolerance * ratio;
}

} // namespace

bool mayHoldRawPreview(const QByteArray &head, QStringView name)
{
    if (isRafHead(head) || isCr3Head(head))
        return true;
    return isTiffHead(head) && !name.endsWith(u".tif", Qt::CaseInsensitive)
           && !name.endsWith(u".tiff", Qt::CaseInsensitive);
}

RawPreview readRawPreview(QIODevice &file)
{
    RawPreview preview;
    Scanner scanner(file);
    const QByteArray head = file.peek(16);
    TiffFindings findings;
    if (isRafHead(head))
        findings = rafFindings(scanner);
    else if (isCr3Head(head))
        findings = cr3Findings(scanner);
    else if (isTiffHead(head))
        findings = TiffWalker(scanner, {0, scanner.size()}).walk();
    preview.orientation = findings.orientation;

    QList<Candidate> candidates;
    for (const Span &span : std::as_const(findings.jpegs)) {
        const QSize size = scanner.jpegSize(span);
        if (size.isValid())
            candidates.append({span, size});
    }
    auto pixels = [](const Candidate &c) { return qint64(c.size.width()) * c.size.height(); };
    const auto largest = std::max_element(candidates.cbegin(), candidates.cend(),
                                          [&](const Candidate &a, const Candidate &b) { return pixels(a) < pixels(b); });
    if (largest != candidates.cend()) {
        preview.offset = largest->span.offset;
        preview.length = largest->span.length;
        preview.size = largest->size;
        const Candidate *thumbnail = nullptr;
        for (const Candidate &candidate : std::as_const(candidates)) {
            if (&candidate == &*largest || candidate.size.width() > maximumThumbnailSide
                || candidate.size.height() > maximumThumbnailSide || !sameShape(largest->size, candidate.size))
                continue;
            if (!thumbnail || pixels(candidate) < pixels(*thumbnail))
                thumbnail = &candidate;
        }
        if (thumbnail)
            preview.thumbnail = scanner.bytes(thumbnail->span);
    }
    file.seek(0);
    return preview;
}

qint64 FilePart::readData(char *data, qint64 maxSize)
{
    const qint64 left = m_length - pos();
    if (left <= 0)
        return 0; // the end of the part reads as a file's end
    const qint64 length = qMin(maxSize, left);
    if (!m_file.seek(m_offset + pos()))
        return -1;
    return m_file.read(data, length);
}
