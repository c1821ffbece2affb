// Capture dates of raw and TIFF files, HEIF pictures and videos, found by their content.
#include "core/avformatlibrary.h"
#include "core/capturedate.h"
#include "tests/support/exifwriter.h"
#include "tests/support/localzone.h"
#include "tests/support/mediawriter.h"
#include "tests/support/tempfolder.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <ctime>

using namespace ExifWriter;
using namespace MediaWriter;

namespace {

QString dateText(const DateFields &d)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                             d.minute, d.second);
}

// "-" for no date.
QString captureDateText(const QString &path)
{
    DateFields date;
    return captureDate(path, date) ? dateText(date) : QStringLiteral("-");
}

// A HEIF file as an encoder lays it out, without a picture: ftyp, a meta box naming one
// Exif item, and the item's payload (the offset of the TIFF header, then "Exif\0\0" and
// the block) in mdat, or in the meta box's idat when inIdat.
QByteArray heifFile(const QByteArray &tiffBytes, bool inIdat = false)
{
    const QByteArray item = be32(6) + QByteArray("Exif\0\0", 6) + tiffBytes;
    const QByteArray ftyp = box("ftyp", QByteArray("heic") + be32(0) + "mif1heic");
    const QByteArray iinf = fullBox("iinf", 0, be16(1) + fullBox("infe", 2, be16(1) + be16(0) + "Exif" + '\0'));
    auto meta = [&](quint32 offset) {
        // iloc version 1 for the idat: construction method 1, offsets into the idat.
        const QByteArray iloc = inIdat
            ? fullBox("iloc", 1, be16(0x4400) + be16(1) + be16(1) + be16(1) + be16(0) + be16(1) + be32(0) + be32(quint32(item.size())))
            : fullBox("iloc", 0, be16(0x4400) + be16(1) + be16(1) + be16(0) + be16(1) + be32(offset) + be32(quint32(item.size())));
        return fullBox("meta", 0, fullBox("hdlr", 0, be32(0) + "pict" + QByteArray(13, '\0')) + iinf + iloc
                                      + (inIdat ? box("idat", item) : QByteArray()));
    };
    const qsizetype metaSize = meta(0).size();
    return ftyp + meta(quint32(ftyp.size() + metaSize + 8)) + box("mdat", inIdat ? QByteArray() : item);
}

Block dated(const char *text, bool bigEndian = false)
{
    Block b;
    b.bigEndian = bigEndian;
    b.ifd0 = {integer(kOrientation, Short, 6)};
    b.exif = {ascii(kDateTimeOriginal, z(text))};
    return b;
}

QByteArray withMagic(QByteArray tiffBytes, const QByteArray &magic)
{
    return tiffBytes.replace(2, 2, magic);
}

// A Fuji RAF: its header names the embedded JPEG's offset at byte 84.
QByteArray rafFile(const QByteArray &jpeg)
{
    QByteArray header = QByteArray("FUJIFILMCCD-RAW 0201FF383501").leftJustified(84, '\0');
    return header + be32(100) + QByteArray(12, '\0') + jpeg;
}

QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

} // namespace

class tst_MediaDates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void stillPictures_data();
    void stillPictures();
    void encodedHeic();
    void cr3Position();
    void videos_data();
    void videos();
    void hostileFiles_data();
    void hostileFiles();
    void mutatedHeifNeverCrashes();
    void clockTimeVideos_data();
    void clockTimeVideos();
    void cameraSamples_data();
    void cameraSamples();
    void avformatLoadedOnDemand();
    void readerByName_data();
    void readerByName();

private:
    TempFolder m_videos;
};

void tst_MediaDates::initTestCase()
{
    const QString ffmpeg = tool("ffmpeg");
    QVERIFY2(!ffmpeg.isEmpty(), "the video cases make their videos with ffmpeg (scripts/deps.sh --test)");
    const QStringList source{"-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=32x32:r=10", "-t", "0.1"};
    const struct
    {
        const char *name;
        QStringList options;
    } videos[] = {
        {"utc.mp4", {"-metadata", "creation_time=2019-07-04T16:30:12Z"}},
        // moov first, as phones write it
        {"faststart.mp4", {"-movflags", "+faststart", "-metadata", "creation_time=2019-07-04T16:30:12Z"}},
        {"apple.mov", {"-movflags", "use_metadata_tags", "-metadata", "com.apple.quicktime.creationdate=2019-07-04T18:30:12+0200",
                       "-metadata", "creation_time=2019-07-04T10:00:00Z"}},
        {"apple-utc.mov", {"-movflags", "use_metadata_tags", "-metadata", "com.apple.quicktime.creationdate=2019-07-04T16:30:12Z",
                           "-metadata", "creation_time=2019-07-04T16:30:12Z"}},
        {"phone.3gp", {"-c:v", "mpeg4", "-metadata", "creation_time=2019-07-04T16:30:12Z"}},
        {"camera.mkv", {"-metadata", "creation_time=2019-07-04T16:30:12Z"}},
        {"undated.mp4", {}},
        {"epoch.mp4", {"-metadata", "creation_time=1970-01-01T00:00:00Z"}},
    };
    for (const auto &video : videos) {
        QCOMPARE(QProcess::execute(ffmpeg, source + video.options + QStringList{m_videos.filePath(video.name)}), 0);
    }
}

void tst_MediaDates::stillPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("orientation");
    const QByteArray date = z("2021:06:05 07:08:09");
    const QString expected = QStringLiteral("2021-06-05 07:08:09");
    for (bool big : {false, true}) {
        const char *order = big ? "MM" : "II";
        QTest::addRow("tiff %s", order) << "scan.tif" << tiff(dated("2021:06:05 07:08:09", big)) << expected << 90;
        // Raw files whose IFDs lie beyond what libexif reads of a block.
        QTest::addRow("exif ifd far in %s", order) << "photo.nef" << farExifTiff(300000, 8, 200000, date, {}, big) << expected << 90;
        QTest::addRow("ifd 0 far in %s", order) << "photo.dng" << farExifTiff(300000, 150000, 200000, date, {}, big) << expected << 90;
    }
    QTest::newRow("sony raw, far preview first") << "p.arw" << sonyRaw(false) << expected << 90;
    QTest::newRow("sony raw big-endian") << "p.arw" << sonyRaw(true) << expected << 90;
    {
        Block ifd0;
        ifd0.ifd0 = {integer(kOrientation, Short, 6)};
        Block exifAsIfd0;
        exifAsIfd0.ifd0 = {ascii(kDateTimeOriginal, z("2021:06:05 07:08:09"))};
        QTest::newRow("cr3") << "p.cr3" << cr3File(tiff(ifd0), tiff(exifAsIfd0)) << expected << 90;
        QTest::newRow("cr3 after another uuid") << "p.cr3" << cr3File(tiff(ifd0), tiff(exifAsIfd0), true) << expected << 90;
        // The movie header holds a time; it is another clock, and no capture date.
        QTest::newRow("cr3 without CMT2") << "p.cr3" << cr3File(tiff(ifd0), {}) << "-" << 90;
    }
    QTest::newRow("orf IIRO") << "p.orf" << withMagic(tiff(dated("2021:06:05 07:08:09")), "RO") << expected << 90;
    QTest::newRow("orf MMOR") << "p.orf" << withMagic(tiff(dated("2021:06:05 07:08:09", true)), "OR") << expected << 90;
    QTest::newRow("rw2 far in") << "p.rw2" << farExifTiff(100000, 8, 90000, date, QByteArray("U\0", 2)) << expected << 90;
    QTest::newRow("raf") << "p.raf" << rafFile(jpegHead(dated("2021:06:05 07:08:09"))) << expected << 90;
    QTest::newRow("heif in mdat") << "p.heic" << heifFile(tiff(dated("2021:06:05 07:08:09"))) << expected << 0;
    QTest::newRow("heif in idat") << "p.heif" << heifFile(tiff(dated("2021:06:05 07:08:09", true)), true) << expected << 0;
    // The content decides, not the name.
    QTest::newRow("tiff named .jpg") << "p.jpg" << tiff(dated("2021:06:05 07:08:09")) << expected << 90;
    QTest::newRow("jpeg named .cr2") << "p.cr2" << jpegHead(dated("2021:06:05 07:08:09")) << expected << 90;
    QTest::newRow("tiff without date") << "p.tif" << tiff(Block{}) << "-" << 0;
    QTest::newRow("far date unset") << "p.nef" << farExifTiff(300000, 8, 200000, z("0000:00:00 00:00:00")) << "-" << 90;
}

void tst_MediaDates::stillPictures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, date);
    QFETCH(int, orientation);
    TempFolder folder;
    QVERIFY(folder.add(name, {}, file));
    const QString path = folder.filePath(name);
    QCOMPARE(captureDateText(path), date);
    // The one parse sees the same block, and the thumbnails' orientation with it.
    const ExifInfo info = readExifInfo(path);
    QCOMPARE(info.dateTimeOriginal ? dateText(*info.dateTimeOriginal) : QStringLiteral("-"), date);
    QCOMPARE(info.orientation, orientation);
}

// A HEIC as libheif's encoder writes it, with the EXIF block of the JPEG it was made of.
void tst_MediaDates::encodedHeic()
{
    const QString encoder = tool("heif-enc");
    if (encoder.isEmpty())
        QSKIP("heif-enc (libheif-examples, scripts/deps.sh --test) makes the HEIC file");
    TempFolder folder;
    const QString plain = folder.filePath(QStringLiteral("plain.jpg"));
    QCOMPARE(QProcess::execute(tool("ffmpeg"), {"-loglevel", "error", "-f", "lavfi", "-i", "color=c=green:s=64x48",
                                                "-frames:v", "1", plain}), 0);
    QFile file(plain);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(folder.add(QStringLiteral("in.jpg"), {}, withExif(file.readAll(), dated("2022:08:14 14:12:31"))));
    const QString heic = folder.filePath(QStringLiteral("out.heic"));
    if (QProcess::execute(encoder, {"-q", "50", "-o", heic, folder.filePath(QStringLiteral("in.jpg"))}) != 0)
        QSKIP("heif-enc cannot encode here (no HEVC encoder plugin)");
    QCOMPARE(captureDateText(heic), QStringLiteral("2022-08-14 14:12:31"));
    QCOMPARE(readExifInfo(heic).orientation, 0);
}

// A CR3 keeps its GPS IFD in a block of its own, where its entries stand in IFD 0.
void tst_MediaDates::cr3Position()
{
    Block ifd0;
    ifd0.ifd0 = {integer(kOrientation, Short, 8)};
    Block exif;
    exif.ifd0 = {ascii(kDateTimeOriginal, z("2021:06:05 07:08:09"))};
    Block gps;
    gps.ifd0 = {ascii(kLatitudeRef, z("S")), coordinate(kLatitude, 33, 51, 545, 10), ascii(kLongitudeRef, z("W")),
                coordinate(kLongitude, 151, 12, 0)};
    TempFolder folder;
    QVERIFY(folder.add(QStringLiteral("p.cr3"), {}, cr3File(tiff(ifd0), tiff(exif), false, tiff(gps))));
    const ExifInfo info = readExifInfo(folder.filePath(QStringLiteral("p.cr3")));
    QVERIFY(info.dateTimeOriginal);
    QCOMPARE(dateText(*info.dateTimeOriginal), QStringLiteral("2021-06-05 07:08:09"));
    QCOMPARE(info.orientation, 270);
    QVERIFY(info.position);
    QCOMPARE(QString::number(info.position->latitude, 'f', 6), QStringLiteral("-33.865139"));
    QCOMPARE(QString::number(info.position->longitude, 'f', 6), QStringLiteral("-151.200000"));
    QVERIFY(info.thumbnail.isEmpty());
}

void tst_MediaDates::videos_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    // 16:30:12 UTC is 18:30:12 in Berlin's summer and 12:30:12 in New York's.
    const struct
    {
        const char *zone;
        const char *local;
    } zones[] = {{"Europe/Berlin", "2019-07-04 18:30:12"}, {"America/New_York", "2019-07-04 12:30:12"}};
    for (const auto &zone : zones) {
        for (const char *name : {"utc.mp4", "faststart.mp4", "phone.3gp", "camera.mkv", "apple-utc.mov"})
            QTest::addRow("%s %s", name, zone.zone) << zone.zone << name << zone.local;
        // The clock time a creation date with its own offset states, wherever we are.
        QTest::addRow("apple.mov %s", zone.zone) << zone.zone << "apple.mov" << "2019-07-04 18:30:12";
        QTest::addRow("undated.mp4 %s", zone.zone) << zone.zone << "undated.mp4" << "-";
        QTest::addRow("epoch.mp4 %s", zone.zone) << zone.zone << "epoch.mp4" << "-";
    }
}

void tst_MediaDates::videos()
{
    QFETCH(QString, zone);
    QFETCH(QString, name);
    QFETCH(QString, date);
    const LocalZone local(zone.toLatin1());
    QCOMPARE(captureDateText(m_videos.filePath(name)), date);
}

void tst_MediaDates::hostileFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("date"); // in UTC; most give none
    const QByteArray good = heifFile(tiff(dated("2021:06:05 07:08:09")));
    const qsizetype metaAt = good.indexOf("meta") - 4;
    const qsizetype ilocAt = good.indexOf("iloc") - 4;
    const qsizetype infeAt = good.indexOf("infe") - 4;
    QRandomGenerator random(12);
    QByteArray garbage(4096, '\0');
    for (char &c : garbage)
        c = char(random.bounded(256));

    QTest::newRow("garbage named .mp4") << "v.mp4" << garbage << "-";
    QTest::newRow("ftyp then garbage") << "v.mp4" << box("ftyp", QByteArray("isom") + be32(0)) + garbage << "-";
    QTest::newRow("heif truncated") << "p.heic" << good.left(good.size() / 2) << "-";
    QTest::newRow("heif meta size past the end") << "p.heic" << QByteArray(good).replace(metaAt, 4, be32(0x7FFFFFF0)) << "-";
    QTest::newRow("heif meta size 0") << "p.heic" << QByteArray(good).replace(metaAt, 4, be32(0)).left(metaAt + 12) << "-";
    QTest::newRow("heif box size below its header") << "p.heic" << QByteArray(good).replace(metaAt, 4, be32(3)) << "-";
    QTest::newRow("heif 64-bit size below its header") << "p.heic" << QByteArray(good).replace(metaAt, 4, be32(1)).insert(metaAt + 8, QByteArray(8, '\0')) << "-";
    QTest::newRow("heif infe size past its parent") << "p.heic" << QByteArray(good).replace(infeAt, 4, be32(0x1000)) << "-";
    const QByteArray inIdat = heifFile(tiff(dated("2021:06:05 07:08:09")), true);
    QTest::newRow("heif idat extent of length 0") << "p.heic" << QByteArray(inIdat).replace(inIdat.indexOf("iloc") + 24, 4, be32(0)) << "-";
    QTest::newRow("heif iloc extent past the end") << "p.heic" << QByteArray(good).replace(ilocAt + 26, 4, be32(0xFFFFFFF0)) << "-";
    QTest::newRow("heif tiff offset past the item") << "p.heic" << QByteArray(good).replace(good.size() - tiff(dated("2021:06:05 07:08:09")).size() - 10, 4, be32(0xFFFFFFF0)) << "-";
    // Damaged boxes of real videos (moov first in one, last in the other).
    auto video = [this](const char *name) {
        QFile file(m_videos.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray first = video("faststart.mp4");
    const QByteArray last = video("utc.mp4");
    QVERIFY(!first.isEmpty() && !last.isEmpty());
    const qsizetype moovAt = first.indexOf("moov") - 4;
    QTest::newRow("mp4 moov size past the end") << "v.mp4" << QByteArray(first).replace(moovAt, 4, be32(0x7FFFFFF0)) << "-";
    QTest::newRow("mp4 mvhd size past the moov") << "v.mp4" << QByteArray(first).replace(moovAt + 8, 4, be32(0x7FFFFFF0)) << "-";
    QTest::newRow("mp4 moov size below its header") << "v.mp4" << QByteArray(first).replace(moovAt, 4, be32(4)) << "-";
    QTest::newRow("mp4 mdat size 0 hides the moov") << "v.mp4" << QByteArray(last).replace(last.indexOf("mdat") - 4, 4, be32(0)) << "-";
    QTest::newRow("mp4 truncated before the moov") << "v.mp4" << last.left(last.indexOf("moov") - 4) << "-";
    // A list of metadata names claiming 100 million entries: libavformat would clear room
    // for them all. The list is left out; the movie header's date remains.
    const QByteArray apple = video("apple.mov");
    const qsizetype keysAt = apple.indexOf("keys");
    QTest::newRow("mov keys count past its box") << "v.mov" << QByteArray(apple).replace(keysAt + 8, 4, be32(100000000))
                                                 << "2019-07-04 10:00:00";
    QTest::newRow("tiff ifd loop") << "p.tif" << ifdLoopTiff() << "-";
    QTest::newRow("tiff ifd 0 past the end") << "p.dng" << farExifTiff(70000, 8, 100, z("2021:06:05 07:08:09")).replace(4, 4, QByteArray("\xF0\xFF\xFF\x7F", 4)) << "-";
    QTest::newRow("tiff exif pointer past the end") << "p.nef" << farExifTiff(300000, 8, 200000, z("2021:06:05 07:08:09")).left(100000) << "-";
    QTest::newRow("tiff header only") << "p.cr2" << QByteArray("II*\0\x08\0\0\0", 8) << "-";
}

// Each gives no date (or what is left sound), and nothing reads outside its buffer (the
// sanitizers watch). A reader kept busy by a file shows in the fuzz target's limit on a
// slow input and in the benchmark's hostile figures, not in a clock here.
void tst_MediaDates::hostileFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, date);
    const LocalZone utc("UTC");
    TempFolder folder;
    QVERIFY(folder.add(name, {}, file));
    QCOMPARE(captureDateText(folder.filePath(name)), date);
}

void tst_MediaDates::mutatedHeifNeverCrashes()
{
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("p.heic"));
    const QByteArray good = heifFile(tiff(dated("2021:06:05 07:08:09")));
    const qsizetype mdatAt = good.indexOf("mdat");
    QRandomGenerator random(7);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = good;
        for (int i = 0, changes = 1 + random.bounded(4); i < changes; ++i)
            bytes[random.bounded(int(mdatAt))] = char(random.bounded(256));
        QVERIFY(folder.add(QStringLiteral("p.heic"), {}, bytes));
        const QString text = captureDateText(path);
        QVERIFY2(text == QStringLiteral("-") || text == QStringLiteral("2021-06-05 07:08:09"), qPrintable(text));
    }
}

void tst_MediaDates::clockTimeVideos_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("date");
    QTest::newRow("avi ctime form") << "MVI_1234.AVI" << aviFile("TUE OCT 27 12:14:00 2009\n\0") << "2009-10-27 12:14:00";
    QTest::newRow("avi ctime form, day padded") << "v.avi" << aviFile("Wed Oct  7 08:09:10 2009") << "2009-10-07 08:09:10";
    QTest::newRow("avi ctime form, no weekday") << "v.avi" << aviFile("Oct 27 12:14:00 2009") << "2009-10-27 12:14:00";
    QTest::newRow("avi exif form") << "v.avi" << aviFile(QByteArray("2009:10:27 12:14:00\0", 20)) << "2009-10-27 12:14:00";
    QTest::newRow("avi slashes") << "v.avi" << aviFile("2009/10/27 12:14:00") << "2009-10-27 12:14:00";
    QTest::newRow("avi no calendar date") << "v.avi" << aviFile("2009:02:30 12:14:00") << "-";
    QTest::newRow("avi unknown month") << "v.avi" << aviFile("TUE OCX 27 12:14:00 2009") << "-";
    QTest::newRow("avi blank IDIT") << "v.avi" << aviFile(QByteArray(26, ' ')) << "-";
    QTest::newRow("avi without IDIT") << "v.avi" << aviFile({}) << "-";
    QTest::newRow("avi cut in its header") << "v.avi" << aviFile("2009:10:27 12:14:00").left(60) << "-";
    const QByteArray date("\x18\x02\x20\x08\x12\x19\x31\x23\x16\x24", 10);
    QTest::newRow("m2ts") << "00001.MTS" << transportStream(192, date) << "2008-12-31 23:16:24";
    QTest::newRow("ts") << "v.m2t" << transportStream(188, date) << "2008-12-31 23:16:24";
    QTest::newRow("m2ts record in one packet") << "v.m2ts" << transportStream(192, date, 0) << "2008-12-31 23:16:24";
    // 00:00:01 stored as 00 00 03 01: the 03 keeps the NAL unit free of a start code.
    QTest::newRow("m2ts emulation prevention")
        << "v.mts" << transportStream(192, QByteArray("\x18\x02\x20\x08\x12\x19\x31\x00\x00\x03\x01", 11)) << "2008-12-31 00:00:01";
    QTest::newRow("m2ts without MDPM") << "v.mts" << transportStream(192, date, 150, false) << "-";
    QTest::newRow("m2ts date not BCD") << "v.mts" << transportStream(192, QByteArray("\x18\x02\x20\x08\x1A\x19\x31\x23\x16\x24", 10)) << "-";
    // The record only after the first 4 MiB: not looked for.
    QByteArray late = transportStream(192, date);
    late.prepend(transportStream(192, date, 150, false).left(192).repeated(4 * 1024 * 1024 / 192 + 1));
    QTest::newRow("m2ts record too far in") << "v.mts" << late << "-";
}

// Videos that state their camera's clock time: taken as stated, whatever the zone.
void tst_MediaDates::clockTimeVideos()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, date);
    TempFolder folder;
    QVERIFY(folder.add(name, {}, file));
    for (const char *zone : {"UTC", "Asia/Tokyo"}) {
        const LocalZone local(zone);
        QCOMPARE(captureDateText(folder.filePath(name)), date);
    }
}

void tst_MediaDates::cameraSamples_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    // Each a clock time as the camera stated it, so the zone we are in changes nothing.
    // truth.tsv gives 12:14:00 for the AVI; its IDIT chunk says "2009/10/27 12:14:34", and
    // so does the Pentax maker note beside it.
    const struct
    {
        const char *name;
        const char *date;
    } samples[] = {{"Sony ZV-E10.arw", "2021-07-24 14:23:06"},
                   {"Canon EOS M50.cr3", "2018-02-21 12:08:56"},
                   {"AVCHD camcorder.mts", "2008-12-31 23:16:24"},
                   {"Pentax.avi", "2009-10-27 12:14:34"}};
    for (const char *zone : {"Europe/Berlin", "America/New_York"}) {
        for (const auto &sample : samples)
            QTest::addRow("%s %s", sample.name, zone) << zone << sample.name << sample.date;
    }
}

void tst_MediaDates::cameraSamples()
{
    QFETCH(QString, zone);
    QFETCH(QString, name);
    QFETCH(QString, date);
    const LocalZone local(zone.toLatin1());
    TempFolder folder;
    QVERIFY(folder.copyIn(QStringLiteral(KESTRUNE_SAMPLES_DIR "/media/") + name));
    QCOMPARE(captureDateText(folder.filePath(name)), date);
}

// libavformat is loaded by its versioned name when first needed; a missing library (or
// one without a function) gives no functions at all, so no half-resolved set is ever called.
void tst_MediaDates::avformatLoadedOnDemand()
{
    QCOMPARE(QByteArray(avformatSoname()), QByteArray("libavformat.so.") + QByteArray::number(LIBAVFORMAT_VERSION_MAJOR));
    AvformatLibrary library;
    QVERIFY(!loadAvformatLibrary("libavformat.so.0.not-installed", avutilSoname(), library));
    QVERIFY(!loadAvformatLibrary(avformatSoname(), "libavutil.so.0.not-installed", library));
    // libavutil lacks libavformat's functions.
    QVERIFY(!loadAvformatLibrary(avutilSoname(), avutilSoname(), library));
    QVERIFY(!library.openInput && !library.dictGet && !library.logSetLevel);
    QVERIFY(loadAvformatLibrary(avformatSoname(), avutilSoname(), library));
    QVERIFY(library.logSetLevel && library.findInputFormat && library.malloc && library.free && library.freep
            && library.dictSet && library.dictGet && library.dictFree && library.ioAllocContext
            && library.ioContextFree && library.allocContext && library.openInput && library.closeInput);
    QVERIFY(library.findInputFormat("mov"));
    QVERIFY(avformatLibrary());
    QCOMPARE(avformatLibrary(), avformatLibrary());
}

void tst_MediaDates::readerByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasReader");
    for (const char *name : {"a.jpg", "A.JPEG", "b.CR2", "c.nef", "d.dng", "e.ORF", "f.rw2", "g.raf", "h.arw",
                             "i.HEIC", "j.avif", "k.mp4", "l.MOV", "m.3gp", "/x/y/n.mkv", "o.CR3", "MVI_1234.AVI",
                             "00001.MTS", "p.m2ts", "q.m2t"})
        QTest::newRow(name) << name << true;
    for (const char *name : {"a.png", "b.gif", "c.wav", "e.txt", ".jpg", "jpg", "f.jpg.bak", "g.crw", "h.mpg"})
        QTest::newRow(name) << name << false;
}

void tst_MediaDates::readerByName()
{
    QFETCH(QString, name);
    QFETCH(bool, hasReader);
    QCOMPARE(hasCaptureDateReader(name), hasReader);
}

QTEST_GUILESS_MAIN(tst_MediaDates)
#include "tst_mediadates.moc"
