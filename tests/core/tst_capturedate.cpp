// Reading capture dates, orientation and GPS position from files and their EXIF blocks.
#include "core/capturedate.h"
#include "core/filepath.h"
#include "tests/support/exifwriter.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The same from one parse.
Reading readOnce(const QString &path)
{
    const ExifInfo info = readExifInfo(path);
    Reading reading;
    reading.date = info.dateTimeOriginal ? dateText(*info.dateTimeOriginal) : QStringLiteral("-");
    reading.orientation = info.orientation;
    reading.position = !info.position ? QStringLiteral("-")
        : QString::number(info.position->latitude, 'f', 6) + ' '
            + QString::number(info.position->longitude, 'f', 6);
    return reading;
}

using namespace ExifWriter;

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
    void thumbnails_data();
    void thumbnails();
    void descriptorKeepsItsPosition();
    void namesByExactBytes();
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
    for (const Reading &got : {readAll(path), readOnce(path)}) {
        QCOMPARE(got.date, expected.date);
        QCOMPARE(got.orientation, expected.orientation);
        QCOMPARE(got.position, expected.position);
    }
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
    row("date with colons", jpegHead(withDate(z("2014:11:29 13:05:07"))), date, 0, none);
    row("date with other separators", jpegHead(withDate(z("2014-11-29T13.05.07"))), date, 0, none);
    row("date without zero byte", jpegHead(withDate("2014:11:29 13:05:07")), date, 0, none);
    row("date 18 characters", jpegHead(withDate(z("2014:11:29 13:05:0"))), none, 0, none);
    row("date cut short by its count", jpegHead(withDate(z("2014:11:29 13:05:07"), 18)), none, 0, none);
    row("date with zero byte inside", jpegHead(withDate(QByteArray("2014:11:29\0 13:05:07", 21))), none, 0, none);
    row("date all blanks", jpegHead(withDate(z("    :  :     :  :  "))), none, 0, none);
    row("date with one blank digit", jpegHead(withDate(z("2014:11:29 13:05: 7"))), none, 0, none);
    row("date with a letter", jpegHead(withDate(z("2O14:11:29 13:05:07"))), none, 0, none);
    row("date all zeros", jpegHead(withDate(z("0000:00:00 00:00:00"))), none, 0, none);
    row("date month 0", jpegHead(withDate(z("2014:00:29 13:05:07"))), none, 0, none);
    row("date month 13", jpegHead(withDate(z("2014:13:29 13:05:07"))), none, 0, none);
    row("date day 0", jpegHead(withDate(z("2014:11:00 13:05:07"))), none, 0, none);
    row("date 31 April", jpegHead(withDate(z("2014:04:31 13:05:07"))), none, 0, none);
    row("date 29 February, leap year", jpegHead(withDate(z("2016:02:29 13:05:07"))),
        QStringLiteral("2016-02-29 13:05:07"), 0, none);
    row("date 29 February, common year", jpegHead(withDate(z("2015:02:29 13:05:07"))), none, 0, none);
    row("date 29 February 1900", jpegHead(withDate(z("1900:02:29 13:05:07"))), none, 0, none);
    row("date hour 24", jpegHead(withDate(z("2014:11:29 24:00:00"))), none, 0, none);
    row("date minute 60", jpegHead(withDate(z("2014:11:29 13:60:07"))), none, 0, none);
    row("date leap second", jpegHead(withDate(z("2016:12:31 23:59:60"))),
        QStringLiteral("2016-12-31 23:59:60"), 0, none);
    row("date second 61", jpegHead(withDate(z("2014:11:29 13:05:61"))), none, 0, none);
    {
        // IFD 0 comes before the EXIF IFD, and only the first entry counts.
        Block b = withDate(z("2014:11:29 13:05:07"));
        b.ifd0 = {ascii(kDateTimeOriginal, z("2001:02:03 04:05:06"))};
        row("date in IFD 0 first", jpegHead(b), QStringLiteral("2001-02-03 04:05:06"), 0, none);
        b.ifd0 = {ascii(kDateTimeOriginal, z("    :  :     :  :  "))};
        row("date first entry unusable", jpegHead(b), none, 0, none);
    }
    row("no date entry", jpegHead(withOrientation(integer(kOrientation, Short, 1), false)), none, 0, none);

    // Orientation: the first value in the data's byte order.
    for (bool big : {false, true}) {
        const char *order = big ? "big-endian" : "little-endian";
        row(qPrintable(QStringLiteral("orientation 6 %1").arg(order)),
            jpegHead(withOrientation(integer(kOrientation, Short, 6), big)), none, 90, none);
        row(qPrintable(QStringLiteral("orientation 6 as LONG %1").arg(order)),
            jpegHead(withOrientation(integer(kOrientation, Long, 6), big)), none, 90, none);
    }
    row("orientation 3", jpegHead(withOrientation(integer(kOrientation, Short, 3), true)), none, 180, none);
    row("orientation 8", jpegHead(withOrientation(integer(kOrientation, Short, 8), false)), none, 270, none);
    row("orientation 1", jpegHead(withOrientation(integer(kOrientation, Short, 1), false)), none, 0, none);
    row("orientation 5, mirrored", jpegHead(withOrientation(integer(kOrientation, Short, 5), false)), none, 0, none);
    row("orientation as text", jpegHead(withOrientation(ascii(kOrientation, z("6")), false)), none, 0, none);
    {
        // A SHORT that claims two values but stores them past the end of the block.
        Entry e = integer(kOrientation, Short, 6, 3);
        e.numbers = {6, 6, 6};
        e.valueOffset = 0xFFFFFF00;
        row("orientation value past the end", jpegHead(withOrientation(e, false)), none, 0, none);
    }

    // GPS: references, three rationals each.
    row("gps south east", jpegHead(withGps(completeBlock().gps)), none, 0,
        QStringLiteral("-33.865139 151.200000"));
    row("gps north west big-endian",
        jpegHead(withGps({ascii(kLatitudeRef, z("N")), coordinate(kLatitude, 47, 37, 3780, 100),
                      ascii(kLongitudeRef, z("W")), rationals(kLongitude, {122, 1, 2024, 100, 0, 1})},
                     true)),
        none, 0, QStringLiteral("47.627167 -122.337333"));
    row("gps lower-case s is north",
        jpegHead(withGps({ascii(kLatitudeRef, z("s")), coordinate(kLatitude, 33, 51, 545, 10),
                      ascii(kLongitudeRef, z("w")), coordinate(kLongitude, 151, 12, 0)})),
        none, 0, QStringLiteral("33.865139 151.200000"));
    row("gps seconds 0/0",
        jpegHead(withGps({ascii(kLatitudeRef, z("N")), coordinate(kLatitude, 48, 30, 0, 0),
                      ascii(kLongitudeRef, z("E")), rationals(kLongitude, {21, 0, 30, 1, 0, 0})})),
        none, 0, QStringLiteral("48.500000 0.500000"));
    row("gps latitude without longitude",
        jpegHead(withGps({ascii(kLatitudeRef, z("N")), coordinate(kLatitude, 48, 30, 0)})), none, 0, none);
    row("gps without longitude reference",
        jpegHead(withGps({ascii(kLatitudeRef, z("N")), coordinate(kLatitude, 48, 30, 0),
                      coordinate(kLongitude, 21, 0, 0)})),
        none, 0, none);
    row("gps two components",
        jpegHead(withGps({ascii(kLatitudeRef, z("N")), rationals(kLatitude, {48, 1, 30, 1}),
                      ascii(kLongitudeRef, z("E")), coordinate(kLongitude, 21, 0, 0)})),
        none, 0, none);
    row("gps reference without zero byte",
        jpegHead(withGps({ascii(kLatitudeRef, "S"), coordinate(kLatitude, 48, 30, 0),
                      ascii(kLongitudeRef, z("E")), coordinate(kLongitude, 21, 0, 0)})),
        none, 0, none);
    row("gps reference as a number",
        jpegHead(withGps({integer(kLatitudeRef, Short, 'S'), coordinate(kLatitude, 48, 30, 0),
                      ascii(kLongitudeRef, z("E")), coordinate(kLongitude, 21, 0, 0)})),
        none, 0, none);
    row("gps signed rationals",
        jpegHead(withGps({ascii(kLatitudeRef, z("N")), rationals(kLatitude, {48, 1, 30, 1, 0, 1}, SRational),
                      ascii(kLongitudeRef, z("E")), rationals(kLongitude, {21, 1, 0, 1, 0, 1}, SRational)})),
        none, 0, none);
    {
        // The GPS tags mean something else outside the GPS IFD.
        Block b;
        b.exif = completeBlock().gps;
        row("gps tags outside the GPS IFD", jpegHead(b), none, 0, none);
    }

    // Where the block stands in the file.
    row("everything little-endian", jpegHead(completeBlock(false)), date, 90,
        QStringLiteral("-33.865139 151.200000"));
    row("everything big-endian", jpegHead(completeBlock(true)), date, 90,
        QStringLiteral("-33.865139 151.200000"));
    row("after a large segment",
        jpegHead(completeBlock(), segment(0xE2, QByteArray(60000, 'i')) + segment(0xE1, "http://ns.adobe.com/xap/1.0/")),
        date, 90, QStringLiteral("-33.865139 151.200000"));
    row("fill bytes before the EXIF marker", jpegHead(completeBlock(), "\xFF\xFF\xFF"), date, 90,
        QStringLiteral("-33.865139 151.200000"));
    {
        // A block larger than the first read.
        Block b = completeBlock(true);
        b.ifd0.prepend(ascii(kImageDescription, QByteArray(30000, 'd') + '\0'));
        row("large block", jpegHead(b), date, 90, QStringLiteral("-33.865139 151.200000"));
    }
    {
        // Fuji RAF: the offset of the embedded JPEG stands big-endian at byte 84.
        QByteArray raf = QByteArray("FUJIFILMCCD-RAW 0201FF383501").leftJustified(84, '\0');
        raf += QByteArray("\0\0\0\x64", 4);
        raf = raf.leftJustified(100, '\0') + jpegHead(completeBlock());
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
    const QByteArray good = jpegHead(completeBlock());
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
    QTest::newRow("EXIF header only") << jpegHead(QByteArray()) << nothing;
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
        QTest::newRow("huge component counts") << jpegHead(b) << nothing;
    }
    {
        Block b = completeBlock();
        b.exif[0].valueOffset = 0xFFFFFFF0;
        b.gps[1].valueOffset = 0xFFFFFFF0;
        QTest::newRow("values past the end")
            << jpegHead(b) << Reading{QStringLiteral("-"), 90, QStringLiteral("-")};
    }
    {
        // Pointers at IFDs reached before are not followed: each IFD is read once, and
        // what the block holds is read.
        Block b = completeBlock();
        b.exif = {integer(kExifPointer, Long, 8), ascii(kDateTimeOriginal, z("2014:11:29 13:05:07"))};
        QTest::newRow("EXIF IFD pointing back at IFD 0")
            << jpegHead(b) << Reading{QStringLiteral("2014-11-29 13:05:07"), 90, QStringLiteral("-33.865139 151.200000")};
        QTest::newRow("IFD 1 is IFD 0")
            << jpegHead(rawTiff(64, {{8, {RawEntry{kOrientation, Short, 1, 6}}, 8}})) << Reading{QStringLiteral("-"), 90, QStringLiteral("-")};
        // Structures that would cost libexif seconds or a hundred megabytes are kept from
        // it; the date and orientation are still read, by a walk that copies nothing.
        const quint32 valueAt = 8 + 2 + 12 * 1000 + 4;
        QList<RawEntry> shared{RawEntry{kOrientation, Short, 1, 6}, RawEntry{kDateTimeOriginal, Ascii, 20, valueAt}};
        for (int i = 2; i < 1000; ++i)
            shared.append(RawEntry{quint16(0xC000 + i), Undefined, kLargestTiff - valueAt, valueAt});
        QTest::newRow("entries sharing one large value")
            << jpegHead(rawTiff(kLargestTiff, {{8, shared}}).replace(valueAt, 20, QByteArray("2014:11:29 13:05:07\0", 20)))
            << Reading{QStringLiteral("2014-11-29 13:05:07"), 90, QStringLiteral("-")};
    }
    for (const NamedTiff &shape : cameraShapeTiffs())
        QTest::newRow(qPrintable(QStringLiteral("camera: %1").arg(QLatin1String(shape.name))))
            << jpegHead(shape.tiff) << Reading{QStringLiteral("2021-06-05 07:08:09"), 90, QStringLiteral("-")};
    for (const NamedTiff &crafted : hostileTiffs()) {
        // The one with an orientation gives it; none holds a date.
        const bool turned = qstrcmp(crafted.name, "ifd1-is-ifd0") == 0;
        QTest::newRow(qPrintable(QStringLiteral("hostile: %1").arg(QLatin1String(crafted.name))))
            << jpegHead(crafted.tiff) << Reading{QStringLiteral("-"), turned ? 90 : 0, QStringLiteral("-")};
    }
    {
        QByteArray noise(400, '\0');
        QRandomGenerator random(7);
        for (char &c : noise)
            c = char(random.bounded(256));
        QTest::newRow("noise after the EXIF header") << jpegHead(QByteArray("II*\0\x08\0\0\0", 8) + noise)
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
        const QByteArray good = jpegHead(completeBlock(big));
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

void tst_CaptureDate::thumbnails_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("thumbnail"); // what the one parse hands out
    // Any bytes stand for the picture: the reader does not decode it.
    const QByteArray thumbnail = QByteArray("\xFF\xD8\xFF\xDB") + QByteArray(3000, 't') + "\xFF\xD9";
    const QDateTime date(QDate(2014, 11, 29), QTime(13, 5, 7));
    for (bool big : {false, true}) {
        Block b = photoBlock(date, 6, thumbnail);
        b.bigEndian = big;
        QTest::newRow(big ? "thumbnail big-endian" : "thumbnail little-endian") << jpegHead(b) << thumbnail;
    }
    QTest::newRow("no thumbnail") << jpegHead(photoBlock(date, 6)) << QByteArray();
    Block past = photoBlock(date, 6, thumbnail);
    past.thumbnailOffset = 0xFFFFFF00;
    QTest::newRow("offset past the block") << jpegHead(past) << QByteArray();
    Block longer = photoBlock(date, 6, thumbnail);
    longer.thumbnailLength = quint32(thumbnail.size()) + 1;
    QTest::newRow("length past the block") << jpegHead(longer) << QByteArray();
    Block wrapping = photoBlock(date, 6, thumbnail);
    wrapping.thumbnailLength = 0xFFFFFFF0;
    QTest::newRow("length wrapping around") << jpegHead(wrapping) << QByteArray();
    QTest::newRow("not a JPEG")
        << jpegHead(photoBlock(date, 6, QByteArray(2000, 'x'))) << QByteArray();
}

void tst_CaptureDate::thumbnails()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, thumbnail);
    TempFolder folder;
    QVERIFY(folder.add(QStringLiteral("photo.jpg"), {}, file));
    const ExifInfo info = readExifInfo(folder.filePath(QStringLiteral("photo.jpg")));
    QCOMPARE(info.thumbnail, thumbnail);
    // The thumbnail, usable or not, takes nothing from the rest of the block.
    QVERIFY(info.dateTimeOriginal.has_value());
}

// A picture reader reads the block through the descriptor it then decodes from.
void tst_CaptureDate::descriptorKeepsItsPosition()
{
    TempFolder folder;
    const QByteArray file = jpegHead(completeBlock());
    QVERIFY(folder.add(QStringLiteral("photo.jpg"), {}, file));
    const int fd = openForReadingFd(folder.filePath(QStringLiteral("photo.jpg")));
    QVERIFY(fd >= 0);
    const ExifInfo info = readExifInfo(fd);
    QCOMPARE(info.orientation, 90);
    char start[4] = {};
    QCOMPARE(::read(fd, start, sizeof start), ssize_t(sizeof start));
    ::close(fd);
    QCOMPARE(QByteArray(start, 4), file.left(4));
    QCOMPARE(readExifInfo(-1).orientation, 0);
}

// A name that is not UTF-8 (here Latin-1, as older systems and cameras' card readers
// wrote it) reaches the file by its bytes: every reader finds it.
void tst_CaptureDate::namesByExactBytes()
{
    TempFolder folder;
    const QByteArray bytes = QFile::encodeName(folder.path()) + "/Urlaub_M\xfcnchen.jpg";
    const QString path = decodeFileName(bytes);
    QVERIFY(path.contains(QChar(0xDCFC)));
    Block block = completeBlock();
    block.thumbnail = QByteArray("\xFF\xD8\xFF\xD9");
    const QByteArray content = jpegHead(block);
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    const timespec times[2] = {{0, UTIME_OMIT}, {QDateTime(QDate(2019, 7, 1), QTime(8, 30, 0)).toSecsSinceEpoch(), 0}};
    QCOMPARE(::futimens(fd, times), 0);
    ::close(fd);

    checkReading(path, Reading{QStringLiteral("2014-11-29 13:05:07"), 90,
                               QStringLiteral("-33.865139 151.200000")});
    QCOMPARE(readExifInfo(path).thumbnail, block.thumbnail);
    DateFields modified;
    QVERIFY(::fileModifiedDate(path, modified));
    QCOMPARE(dateText(modified), QStringLiteral("2019-07-01 08:30:00"));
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
