// Reading capture dates, orientation and GPS position from files and their EXIF blocks.
#include "core/capturedate.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

// What the readers say about one file, in the notation of the samples' truth table:
// "-" for no date or no position.
struct Reading
{
    QString date;
    int orientation = -1;
    QString position;
};

QString dateText(const DateFields &d)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                             d.minute, d.second);
}

// Out values the GPS reader must leave alone when it fails.
constexpr double kUntouched = 1234.5;

Reading readAll(const QString &path)
{
    Reading reading;
    DateFields date;
    reading.date = exifDateTimeOriginal(path, date) ? dateText(date) : QStringLiteral("-");
    reading.orientation = exifOrientation(path);
    double latitude = kUntouched;
    double longitude = kUntouched;
    if (exifGpsPosition(path, latitude, longitude))
        reading.position = QString::number(latitude, 'f', 6) + ' ' + QString::number(longitude, 'f', 6);
    else if (latitude == kUntouched && longitude == kUntouched)
        reading.position = QStringLiteral("-");
    else
        reading.position = QStringLiteral("failed, but changed the out values");
    return reading;
}

// --- A small writer of EXIF blocks, so each case shows exactly the bytes it is about. ---

enum Format : quint16 { Ascii = 2, Short = 3, Long = 4, Rational = 5, SRational = 10 };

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
QByteArray z(const char *text)
{
    return QByteArray(text, int(std::strlen(text)) + 1);
}

Entry ascii(quint16 tag, const QByteArray &bytes, quint32 count = 0)
{
    return Entry{tag, Ascii, bytes, {}, count};
}

Entry integer(quint16 tag, quint16 format, quint32 value, quint32 count = 0)
{
    return Entry{tag, format, {}, {value}, count};
}

Entry rationals(quint16 tag, const QList<quint32> &pairs, quint16 format = Rational)
{
    return Entry{tag, format, {}, pairs};
}

// Degrees, minutes and seconds, each numerator/denominator.
Entry coordinate(quint16 tag, quint32 d, quint32 m, quint32 sNum, quint32 sDen = 1)
{
    return rationals(tag, {d, 1, m, 1, sNum, sDen});
}

constexpr quint16 kDateTimeOriginal = 0x9003;
constexpr quint16 kOrientation = 0x0112;
constexpr quint16 kImageDescription = 0x010E;
constexpr quint16 kLatitudeRef = 1, kLatitude = 2, kLongitudeRef = 3, kLongitude = 4;

struct Block
{
    bool bigEndian = false;
    QList<Entry> ifd0;
    QList<Entry> exif;
    QList<Entry> gps;
};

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
// entries), then those IFDs, then every value longer than four bytes.
QByteArray tiff(const Block &block)
{
    const TiffWriter w(block.bigEndian);
    auto ifdSize = [](qsizetype entries) { return quint32(2 + 12 * entries + 4); };
    QList<Entry> ifd0 = block.ifd0;
    const quint32 exifAt = 8 + ifdSize(ifd0.size() + !block.exif.isEmpty() + !block.gps.isEmpty());
    const quint32 gpsAt = exifAt + (block.exif.isEmpty() ? 0 : ifdSize(block.exif.size()));
    const quint32 dataAt = gpsAt + (block.gps.isEmpty() ? 0 : ifdSize(block.gps.size()));
    if (!block.exif.isEmpty())
        ifd0 << integer(0x8769, Long, exifAt);
    if (!block.gps.isEmpty())
        ifd0 << integer(0x8825, Long, gpsAt);

    QByteArray out(block.bigEndian ? "MM" : "II");
    w.put16(out, 42);
    w.put32(out, 8);
    QByteArray data;
    for (const QList<Entry> *ifd : {&std::as_const(ifd0), &block.exif, &block.gps}) {
        if (ifd->isEmpty())
            continue;
        w.put16(out, quint32(ifd->size()));
        for (const Entry &e : *ifd) {
            QByteArray value = e.text;
            for (quint32 n : e.numbers)
                e.format == Short ? w.put16(value, n) : w.put32(value, n);
            const quint32 count = e.count ? e.count
                : e.format == Ascii ? quint32(value.size())
                : e.format == Short ? quint32(e.numbers.size())
                : e.format == Long ? quint32(e.numbers.size())
                : quint32(e.numbers.size() / 2);
            w.put16(out, e.tag);
            w.put16(out, e.format);
            w.put32(out, count);
            if (value.size() <= 4) {
                out.append(value.leftJustified(4, '\0'));
            } else {
                w.put32(out, e.valueOffset ? e.valueOffset : dataAt + quint32(data.size()));
                data.append(value);
            }
        }
        w.put32(out, 0); // no next IFD
    }
    return out + data;
}

QByteArray segment(quint8 marker, const QByteArray &payload)
{
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF") + char(marker) + char(length >> 8) + char(length) + payload;
}

// A JPEG as a camera writes its head: SOI, a JFIF segment, the EXIF segment (after any
// extra segments given), then the end of the image.
QByteArray jpeg(const QByteArray &tiffBytes, const QByteArray &before = {})
{
    return QByteArray("\xFF\xD8") + segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14))
        + before + segment(0xE1, QByteArray("Exif\0\0", 6) + tiffBytes) + QByteArray("\xFF\xD9");
}

QByteArray jpeg(const Block &block, const QByteArray &before = {})
{
    return jpeg(tiff(block), before);
}

// A block with every value the readers look for.
Block completeBlock(bool bigEndian = false)
{
    Block b;
    b.bigEndian = bigEndian;
    b.ifd0 = {integer(kOrientation, Short, 6)};
    b.exif = {ascii(kDateTimeOriginal, z("2014:11:29 13:05:07"))};
    b.gps = {ascii(kLatitudeRef, z("S")), coordinate(kLatitude, 33, 51, 545, 10),
             ascii(kLongitudeRef, z("E")), coordinate(kLongitude, 151, 12, 0)};
    return b;
}

Block withDate(const QByteArray &stored, quint32 count = 0)
{
    Block b;
    b.exif = {ascii(kDateTimeOriginal, stored, count)};
    return b;
}

Block withOrientation(const Entry &entry, bool bigEndian)
{
    Block b;
    b.bigEndian = bigEndian;
    b.ifd0 = {entry};
    return b;
}

Block withGps(const QList<Entry> &gps, bool bigEndian = false)
{
    Block b;
    b.bigEndian = bigEndian;
    b.gps = gps;
    return b;
}

QByteArray replaced(QByteArray bytes, int at, const QByteArray &with)
{
    return bytes.replace(at, with.size(), with);
}

} // namespace

Q_DECLARE_METATYPE(Reading)

class tst_CaptureDate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { clearSettings(); }

    void samples_data();
    void samples();
    void blocks_data();
    void blocks();
    void damagedBlocks_data();
    void damagedBlocks();
    void mutatedBlocksNeverCrash();
    void missingFile();
    void fileModifiedDate_data();
    void fileModifiedDate();

private:
    void checkReading(const QString &path, const Reading &expected);
    std::unique_ptr<TempFolder> m_samples;
};

void tst_CaptureDate::initTestCase()
{
    isolateSettings();
    // The sample folder may be read-only, and two names hold blanks and characters
    // outside Latin-1 that must reach the file system unchanged.
    m_samples = std::make_unique<TempFolder>();
    const QDir source(QStringLiteral(KESTRUNE_SAMPLES_DIR));
    const QStringList names = source.entryList(QDir::Files);
    QVERIFY2(names.contains(QStringLiteral("truth.tsv")), qPrintable(source.path()));
    for (const QString &name : names)
        QVERIFY2(m_samples->copyIn(source.filePath(name)), qPrintable(name));
}

void tst_CaptureDate::checkReading(const QString &path, const Reading &expected)
{
    const Reading got = readAll(path);
    QCOMPARE(got.date, expected.date);
    QCOMPARE(got.orientation, expected.orientation);
    QCOMPARE(got.position, expected.position);
}

void tst_CaptureDate::samples_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Reading>("expected");
    QFile truth(m_samples->filePath(QStringLiteral("truth.tsv")));
    QVERIFY(truth.open(QIODevice::ReadOnly | QIODevice::Text));
    const QList<QByteArray> header = truth.readLine().trimmed().split('\t');
    QCOMPARE(header.mid(0, 6), (QList<QByteArray>{"file", "byte_order", "date_time_original",
                                                  "orientation_degrees", "latitude", "longitude"}));
    int rows = 0;
    while (!truth.atEnd()) {
        QString line = QString::fromUtf8(truth.readLine());
        if (line.endsWith('\n'))
            line.chop(1);
        const QStringList f = line.split('\t');
        if (f.size() < 6)
            continue;
        const QString position = f[4] == "-" ? QStringLiteral("-") : f[4] + ' ' + f[5];
        QTest::newRow(qPrintable(f[0])) << f[0] << Reading{f[2], f[3].toInt(), position};
        ++rows;
    }
    QVERIFY(rows >= 15);
}

void tst_CaptureDate::samples()
{
    QFETCH(QString, name);
    QFETCH(Reading, expected);
    const QString path = m_samples->filePath(name);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    checkReading(path, expected);
}

void tst_CaptureDate::blocks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Reading>("expected");
    auto row = [](const char *name, const QByteArray &file, const QString &date, int orientation,
                  const QString &position) {
        QTest::newRow(name) << file << Reading{date, orientation, position};
    };
    const QString none = QStringLiteral("-");
    const QString date = QStringLiteral("2014-11-29 13:05:07");

    // Dates: the digit positions are read, the separators are not.
    row("date with colons", jpeg(withDate(z("2014:11:29 13:05:07"))), date, 0, none);
    row("date with other separators", jpeg(withDate(z("2014-11-29T13.05.07"))), date, 0, none);
    row("date without zero byte", jpeg(withDate("2014:11:29 13:05:07")), date, 0, none);
    row("date 18 characters", jpeg(withDate(z("2014:11:29 13:05:0"))), none, 0, none);
    row("date cut short by its count", jpeg(withDate(z("2014:11:29 13:05:07"), 18)), none, 0, none);
    row("date with zero byte inside", jpeg(withDate(QByteArray("2014:11:29\0 13:05:07", 21))), none, 0, none);
    row("date all blanks", jpeg(withDate(z("    :  :     :  :  "))), none, 0, none);
    row("date with one blank digit", jpeg(withDate(z("2014:11:29 13:05: 7"))), none, 0, none);
    row("date with a letter", jpeg(withDate(z("2O14:11:29 13:05:07"))), none, 0, none);
    row("date all zeros", jpeg(withDate(z("0000:00:00 00:00:00"))), none, 0, none);
    row("date month 0", jpeg(withDate(z("2014:00:29 13:05:07"))), none, 0, none);
    row("date month 13", jpeg(withDate(z("2014:13:29 13:05:07"))), none, 0, none);
    row("date day 0", jpeg(withDate(z("2014:11:00 13:05:07"))), none, 0, none);
    row("date 31 April", jpeg(withDate(z("2014:04:31 13:05:07"))), none, 0, none);
    row("date 29 February, leap year", jpeg(withDate(z("2016:02:29 13:05:07"))),
        QStringLiteral("2016-02-29 13:05:07"), 0, none);
    row("date 29 February, common year", jpeg(withDate(z("2015:02:29 13:05:07"))), none, 0, none);
    row("date 29 February 1900", jpeg(withDate(z("1900:02:29 13:05:07"))), none, 0, none);
    row("date hour 24", jpeg(withDate(z("2014:11:29 24:00:00"))), none, 0, none);
    row("date minute 60", jpeg(withDate(z("2014:11:29 13:60:07"))), none, 0, none);
    row("date leap second", jpeg(withDate(z("2016:12:31 23:59:60"))),
        QStringLiteral("2016-12-31 23:59:60"), 0, none);
    row("date second 61", jpeg(withDate(z("2014:11:29 13:05:61"))), none, 0, none);
    {
        // IFD 0 comes before the EXIF IFD, and only the first entry counts.
        Block b = withDate(z("2014:11:29 13:05:07"));
        b.ifd0 = {ascii(kDateTimeOriginal, z("2001:02:03 04:05:06"))};
        row("date in IFD 0 first", jpeg(b), QStringLiteral("2001-02-03 04:05:06"), 0, none);
        b.ifd0 = {ascii(kDateTimeOriginal, z("    :  :     :  :  "))};
        row("date first entry unusable", jpeg(b), none, 0, none);
    }
    row("no date entry", jpeg(withOrientation(integer(kOrientation, Short, 1), false)), none, 0, none);

    // Orientation: the first value in the data's byte order.
    for (bool big : {false, true}) {
        const char *order = big ? "big-endian" : "little-endian";
        row(qPrintable(QStringLiteral("orientation 6 %1").arg(order)),
            jpeg(withOrientation(integer(kOrientation, Short, 6), big)), none, 90, none);
        row(qPrintable(QStringLiteral("orientation 6 as LONG %1").arg(order)),
            jpeg(withOrientation(integer(kOrientation, Long, 6), big)), none, 90, none);
    }
    row("orientation 3", jpeg(withOrientation(integer(kOrientation, Short, 3), true)), none, 180, none);
    row("orientation 8", jpeg(withOrientation(integer(kOrientation, Short, 8), false)), none, 270, none);
    row("orientation 1", jpeg(withOrientation(integer(kOrientation, Short, 1), false)), none, 0, none);
    row("orientation 5, mirrored", jpeg(withOrientation(integer(kOrientation, Short, 5), false)), none, 0, none);
    row("orientation as text", jpeg(withOrientation(ascii(kOrientation, z("6")), false)), none, 0, none);
    {
        // A SHORT that claims two values but stores them past the end of the block.
        Entry e = integer(kOrientation, Short, 6, 3);
        e.numbers = {6, 6, 6};
        e.valueOffset = 0xFFFFFF00;
        row("orientation value past the end", jpeg(withOrientation(e, false)), none, 0, none);
    }

    // GPS: references, three rationals each.
    row("gps south east", jpeg(withGps(completeBlock().gps)), none, 0,
        QStringLiteral("-33.865139 151.200000"));
    row("gps north west big-endian",
        jpeg(withGps({ascii(kLatitudeRef, z("N")), coordinate(kLatitude, 47, 37, 3780, 100),
                      ascii(kLongitudeRef, z("W")), rationals(kLongitude, {122, 1, 2024, 100, 0, 1})},
                     true)),
        none, 0, QStringLiteral("47.627167 -122.337333"));
    row("gps lower-case s is north",
        jpeg(withGps({ascii(kLatitudeRef, z("s")), coordinate(kLatitude, 33, 51, 545, 10),
                      ascii(kLongitudeRef, z("w")), coordinate(kLongitude, 151, 12, 0)})),
        none, 0, QStringLiteral("33.865139 151.200000"));
    row("gps seconds 0/0",
        jpeg(withGps({ascii(kLatitudeRef, z("N")), coordinate(kLatitude, 48, 30, 0, 0),
                      ascii(kLongitudeRef, z("E")), rationals(kLongitude, {21, 0, 30, 1, 0, 0})})),
        none, 0, QStringLiteral("48.500000 0.500000"));
    row("gps latitude without longitude",
        jpeg(withGps({ascii(kLatitudeRef, z("N")), coordinate(kLatitude, 48, 30, 0)})), none, 0, none);
    row("gps without longitude reference",
        jpeg(withGps({ascii(kLatitudeRef, z("N")), coordinate(kLatitude, 48, 30, 0),
                      coordinate(kLongitude, 21, 0, 0)})),
        none, 0, none);
    row("gps two components",
        jpeg(withGps({ascii(kLatitudeRef, z("N")), rationals(kLatitude, {48, 1, 30, 1}),
                      ascii(kLongitudeRef, z("E")), coordinate(kLongitude, 21, 0, 0)})),
        none, 0, none);
    row("gps reference without zero byte",
        jpeg(withGps({ascii(kLatitudeRef, "S"), coordinate(kLatitude, 48, 30, 0),
                      ascii(kLongitudeRef, z("E")), coordinate(kLongitude, 21, 0, 0)})),
        none, 0, none);
    row("gps reference as a number",
        jpeg(withGps({integer(kLatitudeRef, Short, 'S'), coordinate(kLatitude, 48, 30, 0),
                      ascii(kLongitudeRef, z("E")), coordinate(kLongitude, 21, 0, 0)})),
        none, 0, none);
    row("gps signed rationals",
        jpeg(withGps({ascii(kLatitudeRef, z("N")), rationals(kLatitude, {48, 1, 30, 1, 0, 1}, SRational),
                      ascii(kLongitudeRef, z("E")), rationals(kLongitude, {21, 1, 0, 1, 0, 1}, SRational)})),
        none, 0, none);
    {
        // The GPS tags mean something else outside the GPS IFD.
        Block b;
        b.exif = completeBlock().gps;
        row("gps tags outside the GPS IFD", jpeg(b), none, 0, none);
    }

    // Where the block stands in the file.
    row("everything little-endian", jpeg(completeBlock(false)), date, 90,
        QStringLiteral("-33.865139 151.200000"));
    row("everything big-endian", jpeg(completeBlock(true)), date, 90,
        QStringLiteral("-33.865139 151.200000"));
    row("after a large segment",
        jpeg(completeBlock(), segment(0xE2, QByteArray(60000, 'i')) + segment(0xE1, "http://ns.adobe.com/xap/1.0/")),
        date, 90, QStringLiteral("-33.865139 151.200000"));
    row("fill bytes before the EXIF marker", jpeg(completeBlock(), "\xFF\xFF\xFF"), date, 90,
        QStringLiteral("-33.865139 151.200000"));
    {
        // A block larger than the first read.
        Block b = completeBlock(true);
        b.ifd0.prepend(ascii(kImageDescription, QByteArray(30000, 'd') + '\0'));
        row("large block", jpeg(b), date, 90, QStringLiteral("-33.865139 151.200000"));
    }
    {
        // Fuji RAF: the offset of the embedded JPEG stands big-endian at byte 84.
        QByteArray raf = QByteArray("FUJIFILMCCD-RAW 0201FF383501").leftJustified(84, '\0');
        raf += QByteArray("\0\0\0\x64", 4);
        raf = raf.leftJustified(100, '\0') + jpeg(completeBlock());
        row("Fuji RAF", raf, date, 90, QStringLiteral("-33.865139 151.200000"));
    }
    row("JPEG without EXIF", QByteArray("\xFF\xD8") + segment(0xE0, "JFIF") + segment(0xDB, "q")
        + QByteArray("\xFF\xDA\0\2\xFF\xD9", 6),
        none, 0, none);
    {
        // An EXIF segment after the image data is not part of the head.
        const QByteArray inData = QByteArray("\xFF\xD8\xFF\xDA\0\2", 6)
            + segment(0xE1, QByteArray("Exif\0\0", 6) + tiff(completeBlock())) + "\xFF\xD9";
        row("EXIF after the image data", inData, none, 0, none);
    }
}

void tst_CaptureDate::blocks()
{
    QFETCH(QByteArray, file);
    QFETCH(Reading, expected);
    TempFolder folder;
    QVERIFY(folder.add(QStringLiteral("photo.jpg"), {}, file));
    checkReading(folder.filePath(QStringLiteral("photo.jpg")), expected);
}

void tst_CaptureDate::damagedBlocks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Reading>("expected");
    const Reading nothing{QStringLiteral("-"), 0, QStringLiteral("-")};
    const QByteArray good = jpeg(completeBlock());
    const int tiffAt = good.indexOf(QByteArray("Exif\0\0", 6)) + 6;

    QTest::newRow("empty file") << QByteArray() << nothing;
    QTest::newRow("start of image only") << QByteArray("\xFF\xD8") << nothing;
    QTest::newRow("erased flash after the start")
        << QByteArray("\xFF\xD8") + QByteArray(200000, '\xFF') << nothing;
    QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << nothing;
    QTest::newRow("Fuji RAF pointing past the end")
        << QByteArray("FUJIFILM").leftJustified(84, '\0') + QByteArray("\xFF\xFF\xFF\xF0", 4) << nothing;
    QTest::newRow("file ends inside the EXIF segment") << good.left(tiffAt + 40) << nothing;
    QTest::newRow("file ends inside a segment length") << good.left(2 + 18 + 3) << nothing;
    QTest::newRow("segment length 1") << replaced(good, 4, QByteArray("\0\1", 2)) << nothing;
    QTest::newRow("EXIF segment length 2")
        << replaced(good, tiffAt - 8, QByteArray("\0\2", 2)) << nothing;
    QTest::newRow("EXIF header only") << jpeg(QByteArray()) << nothing;
    QTest::newRow("unknown byte order") << replaced(good, tiffAt, "XX") << nothing;
    QTest::newRow("IFD 0 offset past the end")
        << replaced(good, tiffAt + 4, QByteArray("\xF0\xFF\xFF\x7F", 4)) << nothing;
    {
        // Counts that overflow when multiplied by the format's size, or point far away.
        Block b;
        b.ifd0 = {integer(kOrientation, Short, 6, 0x80000000)};
        b.exif = {ascii(kDateTimeOriginal, z("2014:11:29 13:05:07"), 0xFFFFFFFF)};
        b.gps = {ascii(kLatitudeRef, z("N")), rationals(kLatitude, {48, 1, 30, 1, 0, 1}),
                 ascii(kLongitudeRef, z("E")), rationals(kLongitude, {21, 1, 0, 1, 0, 1})};
        b.gps[1].count = 0x20000001;
        b.gps[3].count = 0x30000000;
        QTest::newRow("huge component counts") << jpeg(b) << nothing;
    }
    {
        Block b = completeBlock();
        b.exif[0].valueOffset = 0xFFFFFFF0;
        b.gps[1].valueOffset = 0xFFFFFFF0;
        QTest::newRow("values past the end")
            << jpeg(b) << Reading{QStringLiteral("-"), 90, QStringLiteral("-")};
    }
    {
        // An EXIF IFD that points back at IFD 0: libexif must not go round in circles.
        Block b = completeBlock();
        b.exif = {integer(0x8769, Long, 8), ascii(kDateTimeOriginal, z("2014:11:29 13:05:07"))};
        QTest::newRow("EXIF IFD pointing back at IFD 0")
            << jpeg(b)
            << Reading{QStringLiteral("2014-11-29 13:05:07"), 90, QStringLiteral("-33.865139 151.200000")};
    }
    {
        QByteArray noise(400, '\0');
        QRandomGenerator random(7);
        for (char &c : noise)
            c = char(random.bounded(256));
        QTest::newRow("noise after the EXIF header") << jpeg(QByteArray("II*\0\x08\0\0\0", 8) + noise)
                                                     << nothing;
    }
}

void tst_CaptureDate::damagedBlocks()
{
    blocks();
}

// Random bytes changed in a complete block, under the sanitizers: whatever the readers
// answer must be a possible answer, and nothing may read outside its buffer.
void tst_CaptureDate::mutatedBlocksNeverCrash()
{
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    QRandomGenerator random(2024);
    for (bool big : {false, true}) {
        const QByteArray good = jpeg(completeBlock(big));
        const int tiffAt = good.indexOf(QByteArray("Exif\0\0", 6)) + 6;
        for (int round = 0; round < 150; ++round) {
            QByteArray bytes = good;
            const int changes = 1 + random.bounded(6);
            for (int i = 0; i < changes; ++i)
                bytes[tiffAt + random.bounded(int(good.size()) - tiffAt - 2)] = char(random.bounded(256));
            QVERIFY(folder.add(QStringLiteral("photo.jpg"), {}, bytes));
            DateFields date;
            if (exifDateTimeOriginal(path, date)) {
                QVERIFY2(date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31
                             && date.hour <= 23 && date.minute <= 59 && date.second <= 60,
                         qPrintable(dateText(date)));
            }
            QVERIFY(QList<int>({0, 90, 180, 270}).contains(exifOrientation(path)));
            double latitude = 0;
            double longitude = 0;
            exifGpsPosition(path, latitude, longitude);
        }
    }
}

void tst_CaptureDate::missingFile()
{
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("gone.jpg"));
    checkReading(path, Reading{QStringLiteral("-"), 0, QStringLiteral("-")});
    DateFields date{1, 2, 3, 4, 5, 6};
    QVERIFY(!::fileModifiedDate(path, date));
}

void tst_CaptureDate::fileModifiedDate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("modified");
    QTest::newRow("plain name") << "a.jpg" << QDateTime(QDate(2021, 5, 1), QTime(10, 0, 7));
    QTest::newRow("blanks and non-Latin-1 name")
        << QStringLiteral("Olympus \u03bc Digital 800.JPG") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59));
    QTest::newRow("not a picture") << "notes.txt" << QDateTime(QDate(2008, 2, 29), QTime(0, 0, 0));
}

void tst_CaptureDate::fileModifiedDate()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, modified);
    TempFolder folder;
    QVERIFY(folder.add(name, modified));
    DateFields date;
    QVERIFY(::fileModifiedDate(folder.filePath(name), date));
    QCOMPARE(dateText(date), modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QTEST_GUILESS_MAIN(tst_CaptureDate)
#include "tst_capturedate.moc"
