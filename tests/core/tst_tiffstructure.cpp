// The structure check over TIFF blocks: camera blocks pass, crafted ones are refused.
#include "core/tiffstructure.h"
#include "tests/support/exifwriter.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(TiffFault)

namespace {

using namespace ExifWriter;

TiffStructure check(const QByteArray &tiff, const TiffLimits &limits = {})
{
    return checkTiffStructure(reinterpret_cast<const unsigned char *>(tiff.constData()), size_t(tiff.size()), limits);
}

// A camera's block with every IFD the walk follows: IFD 0, EXIF, GPS, Interoperability
// (pointed to from the EXIF IFD) and IFD 1 with a thumbnail.
QByteArray cameraTiff(bool bigEndian)
{
    Block b = photoBlock(QDateTime(QDate(2014, 11, 29), QTime(13, 5, 7)), 6,
                         QByteArray("\xFF\xD8\xFF\xDB") + QByteArray(500, 't') + "\xFF\xD9");
    b.bigEndian = bigEndian;
    b.ifd0.prepend(ascii(kImageDescription, z("a description longer than four bytes")));
    b.gps = {ascii(kLatitudeRef, z("N")), coordinate(kLatitude, 48, 30, 0)};
    // The Interoperability IFD follows all the others; its pointer is a value of four
    // bytes, so the block's layout does not depend on it.
    b.exif.append(integer(kInteropPointer, Long, 0));
    b.exif.last().numbers = {quint32(ExifWriter::tiff(b).size())};
    const QByteArray tiff = ExifWriter::tiff(b);
    const TiffWriter w(bigEndian);
    QByteArray interop;
    w.put16(interop, 1);
    w.put16(interop, 1); // InteroperabilityIndex "R98"
    w.put16(interop, Ascii);
    w.put32(interop, 4);
    interop += QByteArray("R98\0", 4);
    w.put32(interop, 0);
    return tiff + interop;
}

QByteArray replaced(QByteArray bytes, int at, const QByteArray &with)
{
    return bytes.replace(at, with.size(), with);
}

} // namespace

class tst_TiffStructure : public QObject
{
    Q_OBJECT
private slots:
    void verdicts_data();
    void verdicts();
    void cameraBlockIsWalkedWhole();
    void unfollowedPointers_data();
    void unfollowedPointers();
    void limits();
    void samplesAreSound();
};

void tst_TiffStructure::verdicts_data()
{
    QTest::addColumn<QByteArray>("tiff");
    QTest::addColumn<TiffFault>("fault");

    QTest::newRow("camera block little-endian") << cameraTiff(false) << TiffFault::None;
    QTest::newRow("camera block big-endian") << cameraTiff(true) << TiffFault::None;
    {
        // Damage a parser skips costs nothing and is no reason to refuse the rest.
        Block b = photoBlock(QDateTime(QDate(2014, 11, 29), QTime(13, 5, 7)), 6);
        b.exif[0].valueOffset = 0xFFFFFFF0;
        b.ifd0.append(integer(kGpsPointer, Long, 0xFFFFFF00));
        QTest::newRow("value and pointer past the end") << tiff(b) << TiffFault::None;
        Entry huge = integer(kOrientation, Short, 6, 0x80000000);
        huge.valueOffset = 8;
        b.ifd0 = {huge};
        QTest::newRow("count overflowing the block") << tiff(b) << TiffFault::None;
    }
    QTest::newRow("entry count past the end")
        << rawTiff(8 + 2 + 24, {{8, {RawEntry{kOrientation, Short, 1, 6}, RawEntry{kOrientation, Short, 1, 3}}}})
               .left(8 + 2 + 12) + QByteArray("\0", 1)
        << TiffFault::None;

    // Pointers to IFDs reached before are left unfollowed (see unfollowedPointers), not
    // refused: cameras write such pointers.
    QTest::newRow("pointers in a loop") << ifdLoopTiff() << TiffFault::None;
    QTest::newRow("IFD 1 is IFD 0") << ifd1IsIfd0Tiff() << TiffFault::None;
    QTest::newRow("long chain") << ifdChainTiff(1000) << TiffFault::TooManyIfds;
    QTest::newRow("many entries") << manyEntriesTiff() << TiffFault::TooManyEntries;
    QTest::newRow("entries sharing one large value") << overlappingValuesTiff(1000) << TiffFault::Overclaimed;
    // Cameras share values and let strings overlap; a little more claimed than held is no
    // reason to refuse a block.
    QTest::newRow("two entries sharing a value")
        << rawTiff(8 + 2 + 24 + 4 + 100,
                   {{8, {RawEntry{kImageDescription, Ascii, 100, 38}, RawEntry{0x010F, Ascii, 100, 38}}}})
        << TiffFault::None;
    {
        // Eight strings of 100 bytes in one place: eight times the value, over four times
        // the block.
        QList<RawEntry> shared;
        for (quint16 tag : {0x010D, 0x010E, 0x010F, 0x0110, 0x0131, 0x013B, 0x8298, 0x0132})
            shared.append(RawEntry{tag, Ascii, 100, 110});
        QTest::newRow("eight entries sharing a value") << rawTiff(8 + 2 + 96 + 4 + 100, {{8, shared}}) << TiffFault::Overclaimed;
    }
    QTest::newRow("thumbnail named again and again") << repeatedThumbnailTiff(1000) << TiffFault::Overclaimed;
    QTest::newRow("IFD 1 overlapping IFD 0")
        << rawTiff(200, {{8, {RawEntry{kImageDescription, Ascii, 150, 40}}, 10}}) << TiffFault::None;

    const QByteArray good = cameraTiff(false);
    QTest::newRow("empty") << QByteArray() << TiffFault::NoHeader;
    QTest::newRow("header cut short") << good.left(7) << TiffFault::NoHeader;
    QTest::newRow("unknown byte order") << replaced(good, 0, "IM") << TiffFault::NoHeader;
    QTest::newRow("not 42") << replaced(good, 2, QByteArray("\x2B\0", 2)) << TiffFault::NoHeader;
    QTest::newRow("IFD 0 past the end") << replaced(good, 4, QByteArray("\xF0\xFF\xFF\x7F", 4)) << TiffFault::NoHeader;
    QTest::newRow("IFD 0 count past the end") << good.left(9) << TiffFault::NoHeader;
}

void tst_TiffStructure::verdicts()
{
    QFETCH(QByteArray, tiff);
    QFETCH(TiffFault, fault);
    QCOMPARE(check(tiff).fault, fault);
}

// What a reader of the block learns from the walk: where each IFD and entry stands.
void tst_TiffStructure::cameraBlockIsWalkedWhole()
{
    for (bool big : {false, true}) {
        const QByteArray tiff = cameraTiff(big);
        const TiffStructure s = check(tiff);
        QVERIFY(s.isSound());
        QCOMPARE(s.bigEndian, big);
        QCOMPARE(s.ifds.size(), 5);
        QList<quint16> tags;
        for (const TiffEntry &entry : s.entries) {
            QVERIFY(s.ifds.contains(entry.ifd));
            tags.append(entry.tag);
            if (entry.tag == kOrientation)
                QCOMPARE(entry.value, big ? 6u << 16 : 6u);
            if (entry.tag == kDateTimeOriginal)
                QCOMPARE(tiff.mid(entry.value, 19), QByteArray("2014:11:29 13:05:07"));
        }
        std::sort(tags.begin(), tags.end());
        QCOMPARE(tags, (QList<quint16>{1, 1, 2, 0x0103, kImageDescription, kOrientation, kThumbnailOffset,
                                       kThumbnailLength, kExifPointer, kGpsPointer, kDateTimeOriginal,
                                       kInteropPointer}));
    }
}

void tst_TiffStructure::unfollowedPointers_data()
{
    QTest::addColumn<QByteArray>("tiff");
    QTest::addColumn<QList<quint32>>("repeated"); // entry offsets
    QTest::addColumn<quint32>("repeatedNext");
    QTest::addColumn<int>("ifds");
    // The EXIF IFD at 26, GPS at 68, Interoperability at 110; of their nine pointers the
    // first at GPS and the first at Interoperability lead somewhere new.
    QTest::newRow("pointers in a loop") << ifdLoopTiff() << QList<quint32>{52, 70, 82, 94, 112, 124, 136} << 0u << 4;
    QTest::newRow("pointers in a loop, big-endian") << ifdLoopTiff(true) << QList<quint32>{52, 70, 82, 94, 112, 124, 136} << 0u << 4;
    QTest::newRow("IFD 1 is IFD 0") << ifd1IsIfd0Tiff() << QList<quint32>{} << 22u << 1;
    QTest::newRow("EXIF IFD pointing back at IFD 0")
        << rawTiff(44, {{8, {pointer(kExifPointer, 26)}}, {26, {pointer(kInteropPointer, 8)}}}) << QList<quint32>{28} << 0u << 2;
    // GPS pointer of count 0 at the EXIF IFD, as some cameras write it.
    QTest::newRow("GPS pointer at the EXIF IFD")
        << rawTiff(60, {{8, {pointer(kExifPointer, 40), RawEntry{kGpsPointer, Long, 0, 40}}}, {40, {}}})
        << QList<quint32>{22} << 0u << 2;
}

// Each IFD is walked once, and once the repeated pointers are hidden, a walk finds none.
void tst_TiffStructure::unfollowedPointers()
{
    QFETCH(QByteArray, tiff);
    QFETCH(QList<quint32>, repeated);
    QFETCH(quint32, repeatedNext);
    QFETCH(int, ifds);
    const TiffStructure s = check(tiff);
    QVERIFY(s.isSound());
    QCOMPARE(s.unfollowedPointers, repeated);
    QCOMPARE(s.repeatedNext, repeatedNext);
    QCOMPARE(s.ifds.size(), ifds);
    hideUnfollowedPointers(reinterpret_cast<unsigned char *>(tiff.data()), s);
    const TiffStructure hidden = check(tiff);
    QVERIFY(hidden.isSound());
    QVERIFY(hidden.unfollowedPointers.isEmpty());
    QCOMPARE(hidden.repeatedNext, 0u);
    QCOMPARE(hidden.ifds, s.ifds);
}

void tst_TiffStructure::limits()
{
    const QByteArray tiff = cameraTiff(false);
    QCOMPARE(check(tiff, TiffLimits{5, 1024}).fault, TiffFault::None);
    QCOMPARE(check(tiff, TiffLimits{4, 1024}).fault, TiffFault::TooManyIfds);
    QCOMPARE(check(tiff, TiffLimits{16, 12}).fault, TiffFault::None);
    QCOMPARE(check(tiff, TiffLimits{16, 11}).fault, TiffFault::TooManyEntries);
}

// Real cameras' blocks, from the JPEG segment that holds them, all pass.
void tst_TiffStructure::samplesAreSound()
{
    const QDir samples(QStringLiteral(KESTRUNE_SAMPLES_DIR));
    int checked = 0;
    for (const QString &name : samples.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files)) {
        QFile file(samples.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        const QByteArray head = file.read(128 * 1024);
        const qsizetype at = head.indexOf(QByteArray("Exif\0\0", 6));
        if (at < 4)
            continue;
        const int length = quint8(head[at - 2]) << 8 | quint8(head[at - 1]);
        const TiffStructure s = check(head.mid(at + 6, length - 8));
        QVERIFY2(s.isSound(), qPrintable(QStringLiteral("%1: %2").arg(name).arg(int(s.fault))));
        QVERIFY2(s.entries.size() > 3, qPrintable(name));
        ++checked;
    }
    QVERIFY(checked >= 10);
}

QTEST_GUILESS_MAIN(tst_TiffStructure)
#include "tst_tiffstructure.moc"
