// Writes the containers of camera files byte by byte (ISO boxes, Canon CR3, Sony-like raw,
// AVI, AVCHD transport streams), so that the tests, the benchmark and the fuzz seeds show
// exactly the bytes they are about. QtCore only.
#pragma once

#include "tests/support/exifwriter.h"

#include <QByteArray>

namespace MediaWriter {

using namespace ExifWriter;

inline QByteArray be32(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

inline QByteArray be16(quint32 v)
{
    const char bytes[2] = {char(v >> 8), char(v)};
    return QByteArray(bytes, 2);
}

inline QByteArray box(const char *type, const QByteArray &content)
{
    return be32(quint32(content.size() + 8)) + type + content;
}

inline QByteArray fullBox(const char *type, quint8 version, const QByteArray &content)
{
    return box(type, QByteArray(1, char(version)) + QByteArray(3, '\0') + content);
}

// A Sony-like raw file: IFD 0 names a JPEG preview far beyond what libexif reads of a
// block before it names the EXIF IFD, as every Sony camera writes it.
inline QByteArray sonyRaw(bool bigEndian, quint32 size = 400000)
{
    const quint32 exifAt = 200;
    QByteArray out = rawTiff(size,
                             {{8, {RawEntry{kOrientation, Short, 1, bigEndian ? 6u << 16 : 6u},
                                   RawEntry{0x014A, Long, 1, size - 100000}, // a sub-IFD far in
                                   RawEntry{kThumbnailOffset, Long, 1, size - 50000},
                                   RawEntry{kThumbnailLength, Long, 1, 40000}, pointer(kExifPointer, exifAt)}},
                              {exifAt, {RawEntry{kDateTimeOriginal, Ascii, 20, exifAt + 64}}}},
                             8, bigEndian);
    return out.replace(exifAt + 64, 20, QByteArray("2021:06:05 07:08:09\0", 20));
}

// A Canon CR3 as the cameras lay it out, without a picture: ftyp, then moov holding
// Canon's uuid box (CMT1 with IFD 0, CMT2 with the EXIF IFD as a block of its own) and
// a movie header, then mdat. otherUuid puts a box of another uuid first; cmt4, when given,
// is the GPS IFD's block.
inline QByteArray cr3File(const QByteArray &cmt1, const QByteArray &cmt2, bool otherUuid = false, const QByteArray &cmt4 = {})
{
    const QByteArray canon("\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48", 16);
    QByteArray inside = box("CNCV", "CanonCR3_001/00.09.00/00.00.00");
    if (!cmt1.isEmpty())
        inside += box("CMT1", cmt1);
    if (!cmt2.isEmpty())
        inside += box("CMT2", cmt2);
    if (!cmt4.isEmpty())
        inside += box("CMT4", cmt4);
    // The movie header's creation time: 2030-01-01, another clock than the camera's.
    const QByteArray mvhd = fullBox("mvhd", 0, be32(3345062400u) + be32(3345062400u) + be32(1000) + be32(0) + QByteArray(80, '\0'));
    const QByteArray moov = box("moov", (otherUuid ? box("uuid", QByteArray(16, '\x11') + "x") : QByteArray())
                                            + box("uuid", canon + inside) + mvhd);
    return box("ftyp", QByteArray("crx ") + be32(1) + "crx isom") + moov + box("mdat", QByteArray(64, '\0'));
}

inline QByteArray le32(quint32 v)
{
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(bytes, 4);
}

inline QByteArray riffChunk(const char *id, const QByteArray &content)
{
    return QByteArray(id, 4) + le32(quint32(content.size())) + content + (content.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

// An AVI's header list with the IDIT chunk after the main header (none for an empty
// text), then the movie list.
inline QByteArray aviFile(const QByteArray &idit)
{
    QByteArray hdrl = QByteArray("hdrl") + riffChunk("avih", QByteArray(56, '\0'));
    if (!idit.isEmpty())
        hdrl += riffChunk("IDIT", idit);
    const QByteArray body = QByteArray("AVI ") + riffChunk("LIST", hdrl) + riffChunk("LIST", QByteArray("movi") + QByteArray(32, '\0'));
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

// A transport stream whose video packets carry an H.264 SEI message, user data
// unregistered, with the camcorder's MDPM record (tag 0x18: zone, century, year, month;
// 0x19: day, hour, minute, second, all BCD) as the NAL unit stores it. packetSize 192
// puts the time stamp of an AVCHD file before each packet; lead pads the stream so the
// record runs over a packet's end; mdpm false leaves the record out.
inline QByteArray transportStream(int packetSize, const QByteArray &dateBytes, qsizetype lead = 150, bool mdpm = true)
{
    const QByteArray uuid("\x17\xee\x8c\x60\xf8\x4d\x11\xd9\x8c\xd6\x08\x00\x20\x0c\x9a\x66", 16);
    QByteArray record = QByteArray("MDPM") + char(4) + dateBytes + QByteArray("\x70\xca\xf4\xff\xff\x71\xff\xff\xff\xff", 10);
    QByteArray sei = QByteArray("\x00\x00\x00\x01\x06\x05", 6) + char(16 + record.size()) + uuid + (mdpm ? record : QByteArray(record.size(), 'x')) + '\x80';
    QByteArray es = QByteArray("\x00\x00\x01\xe0\x00\x00\x80\x80\x05", 9) + QByteArray(5, '\x21') + QByteArray(lead, '\x09') + sei
        + QByteArray(400, '\x65');
    QByteArray out;
    auto packet = [&](int pid, const QByteArray &payload, bool start) {
        if (packetSize == 192)
            out += QByteArray(4, '\0');
        out += char(0x47);
        out += char((start ? 0x40 : 0) | pid >> 8);
        out += char(pid & 0xFF);
        out += char(0x10);
        out += payload.leftJustified(184, '\xff', true);
    };
    packet(0, QByteArray("\x00\x00\xb0\x0d", 4), true); // a PAT of sorts
    for (qsizetype at = 0; at < es.size(); at += 184)
        packet(0x1011, es.mid(at, 184), at == 0);
    return out;
}

} // namespace MediaWriter
