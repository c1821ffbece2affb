// Writes the seed corpus the fuzz targets start from: the heads of the camera samples and
// the crafted blocks of tests/support/exifwriter.h, small pictures of each format Qt
// reads, and a few typical inputs of the text readers. Run by hand when they change:
//   fuzz_seeds <samples folder> fuzz/corpus
#include "tests/support/exifwriter.h"
#include "tests/support/mediawriter.h"
#include "tests/support/rawfixtures.h"
#include "tests/support/testpictures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <cstdio>

namespace {

using namespace ExifWriter;

QString g_corpus;

void write(const char *target, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(g_corpus + u'/' + QLatin1String(target));
    QFile file(g_corpus + u'/' + QLatin1String(target) + u'/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
}

// The file up to the end of its EXIF segment, and the TIFF block in it; empty when there is none.
bool exifHead(const QByteArray &file, QByteArray &head, QByteArray &tiff)
{
    const qsizetype at = file.indexOf(QByteArray("Exif\0\0", 6));
    if (at < 4 || at > 100000)
        return false;
    const int length = quint8(file[at - 2]) << 8 | quint8(file[at - 1]);
    head = file.left(at - 2 + length);
    tiff = file.mid(at + 6, length - 8);
    return true;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::darkCyan);
    painter.fillRect(0, 0, width / 2, height / 3, Qt::yellow);
    return image;
}

// A placeholder input: a binary head (flags, latitude, longitude, image size, screen
// index and geometry, exit code, a window and another screen) and then the path and the
// templates by lines.
QByteArray placeholderInput(quint8 flags, double latitude, double longitude, const QByteArray &text)
{
    QByteArray bytes(1, char(flags));
    bytes.append(reinterpret_cast<const char *>(&latitude), sizeof latitude);
    bytes.append(reinterpret_cast<const char *>(&longitude), sizeof longitude);
    auto add = [&bytes](auto value) { bytes.append(reinterpret_cast<const char *>(&value), sizeof value); };
    for (int value : {4000, 3000, 1})
        add(value);
    for (qint16 value : {1920, 0, 3839, 1079})
        add(value);
    add(0);
    for (qint16 value : {100, 100, 399, 299, 0, 0, 1919, 1079})
        add(value);
    return bytes + text;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <samples folder> <corpus folder>\n");
        return 2;
    }
    const QDir samples(QString::fromLocal8Bit(argv[1]));
    g_corpus = QString::fromLocal8Bit(argv[2]);

    // EXIF: the samples' heads and blocks, camera blocks as the tests write them, the
    // hostile set.
    for (const QString &name : samples.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files)) {
        QFile file(samples.filePath(name));
        QByteArray head, tiff;
        if (!file.open(QIODevice::ReadOnly) || !exifHead(file.read(256 * 1024), head, tiff))
            continue;
        const QString base = QString(name).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        write("exif", base, head);
        write("tiff", base, tiff);
    }
    const QDateTime date(QDate(2014, 11, 29), QTime(13, 5, 7));
    for (bool big : {false, true}) {
        Block b = photoBlock(date, 6, QByteArray("\xFF\xD8\xFF\xDB") + QByteArray(64, 't') + "\xFF\xD9");
        b.bigEndian = big;
        b.gps = {ascii(kLatitudeRef, z("S")), coordinate(kLatitude, 33, 51, 545, 10),
                 ascii(kLongitudeRef, z("E")), coordinate(kLongitude, 151, 12, 0)};
        const QString name = big ? QStringLiteral("camera-big-endian") : QStringLiteral("camera-little-endian");
        write("exif", name, jpegHead(b));
        write("tiff", name, tiff(b));
        if (!big) {
            QByteArray raf = QByteArray("FUJIFILMCCD-RAW 0201FF383501").leftJustified(84, '\0');
            raf += QByteArray("\0\0\0\x64", 4);
            write("exif", QStringLiteral("fuji-raf"), raf.leftJustified(100, '\0') + jpegHead(b));
        }
    }
    for (const NamedTiff &crafted : hostileTiffs()) {
        write("exif", QLatin1String(crafted.name), jpegHead(crafted.tiff));
        write("tiff", QLatin1String(crafted.name), crafted.tiff);
    }

    // Camera files beyond JPEG: the real samples, and the containers as the tests write them.
    const QDir media(samples.filePath(QStringLiteral("media")));
    for (const QString &name : media.entryList({QStringLiteral("*.arw"), QStringLiteral("*.cr3"), QStringLiteral("*.mts"),
                                                QStringLiteral("*.avi")}, QDir::Files)) {
        QFile file(media.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            write("media", QString(name).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-")),
                  file.readAll());
    }
    {
        using namespace MediaWriter;
        Block ifd0;
        ifd0.ifd0 = {integer(kOrientation, Short, 6)};
        Block exifAsIfd0;
        exifAsIfd0.ifd0 = {dateTimeOriginal(date)};
        Block gpsAsIfd0;
        gpsAsIfd0.ifd0 = {ascii(kLatitudeRef, z("N")), coordinate(kLatitude, 48, 30, 0), ascii(kLongitudeRef, z("E")),
                          coordinate(kLongitude, 9, 3, 0)};
        const QByteArray cr3 = cr3File(tiff(ifd0), tiff(exifAsIfd0), true, tiff(gpsAsIfd0));
        write("media", QStringLiteral("cr3"), cr3);
        // The one parse reads all three of its blocks.
        write("exif", QStringLiteral("cr3"), cr3);
        write("media", QStringLiteral("sony-raw"), sonyRaw(false, 140000));
        write("media", QStringLiteral("avi-ctime"), aviFile("TUE OCT 27 12:14:00 2009\n\0"));
        write("media", QStringLiteral("avi-exif"), aviFile("2009:10:27 12:14:00"));
        const QByteArray mdpm("\x18\x02\x20\x08\x12\x19\x31\x00\x00\x03\x01", 11);
        write("media", QStringLiteral("m2ts"), transportStream(192, mdpm));
        write("media", QStringLiteral("ts"), transportStream(188, mdpm, 0));
    }
    for (const NamedTiff &shape : cameraShapeTiffs()) {
        write("exif", QLatin1String(shape.name), jpegHead(shape.tiff));
        write("tiff", QLatin1String(shape.name), shape.tiff);
    }

    // Pictures: tiny ones of each format, and a JPEG turned by its EXIF block with an
    // embedded thumbnail.
    for (const char *format : {"png", "gif", "bmp", "tiff", "webp", "ppm"}) {
        const QByteArray bytes = encoded(picture(16, 12), format);
        if (!bytes.isEmpty())
            write("picture", QStringLiteral("small.%1").arg(QLatin1String(format)), bytes);
    }
    // Qt writes no GIF: the smallest one by hand, a single pixel.
    write("picture", QStringLiteral("small.gif"),
          QByteArray("GIF89a\x01\0\x01\0\x80\0\0\xFF\xFF\xFF\0\0\0!\xF9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 43));
    const QByteArray jpeg = encoded(picture(160, 120), "jpg");
    write("picture", QStringLiteral("turned-with-thumbnail.jpg"),
          withExif(jpeg, photoBlock(date, 6, encoded(picture(40, 30), "jpg"))));
    write("picture", QStringLiteral("plain.jpg"), jpeg);
    // A progressive JPEG, and one whose last scan is repeated past what a decoder takes.
    const QByteArray progressive = TestPictures::progressiveJpeg(picture(160, 120), 90);
    write("picture", QStringLiteral("progressive.jpg"), progressive);
    write("picture", QStringLiteral("progressive-scans-repeated.jpg"), TestPictures::scanBomb(progressive, 120));
    for (const char *name : {"Pentax.jpg", "Kodak_CX7530.jpg"}) {
        QFile file(samples.filePath(QLatin1String(name)));
        if (file.open(QIODevice::ReadOnly))
            write("picture", QLatin1String(name), file.readAll());
    }
    // HEIF pictures (one turned by its transform, one with a thumbnail picture) and raw
    // files with their previews: TIFF-based (IFD 0 and a SubIFD, both byte orders), RAF, CR3.
    const QByteArray preview = encoded(picture(96, 64), "jpg");
    const QByteArray small = encoded(picture(24, 16), "jpg");
    const QByteArray heic = RawFixtures::encodeHeic(picture(64, 32), heif_orientation_rotate_90_cw, 6);
    if (!heic.isEmpty())
        write("picture", QStringLiteral("turned.heic"), heic);
    write("picture", QStringLiteral("raw-ifd0"), RawFixtures::TiffRaw{false, false, 6, preview, small}.bytes());
    write("picture", QStringLiteral("raw-subifd-big-endian"), RawFixtures::TiffRaw{true, true, 8, preview, small}.bytes());
    RawFixtures::TiffRaw nikon{true, false, 1, preview, small};
    nikon.thumbnailInMakerNote = true;
    write("picture", QStringLiteral("raw-nikon-maker-note"), nikon.bytes());
    write("picture", QStringLiteral("raw-raf"), RawFixtures::rafWith(withExif(preview, photoBlock(date, 6, small))));
    write("picture", QStringLiteral("raw-cr3"), RawFixtures::cr3With(8, preview, QSize(96, 64), small, QSize(24, 16)));

    // Date patterns: a pattern line, six binary fields, a name.
    auto dateInput = [](const char *pattern, const char *name) {
        QByteArray bytes = QByteArray(pattern) + '\n';
        for (int field : {2014, 11, 29, 13, 5, 7})
            bytes.append(reinterpret_cast<const char *>(&field), sizeof field);
        return bytes + name;
    };
    write("datepattern", QStringLiteral("built-in"), dateInput("YYYY.MM.DD-hh.mm.ss", "2014.11.29-13.05.07 beach.jpg"));
    write("datepattern", QStringLiteral("short-year"), dateInput("YY-MM-DD hh_mm", "14-11-29 13_05.jpg"));
    write("datepattern", QStringLiteral("letters-between"), dateInput("IMG_YYYYMMDD_hhmmss", "IMG_20141129_130507a.jpg"));

    // Placeholders.
    write("placeholders", QStringLiteral("all"),
          placeholderInput(3, -33.865139, 151.2, "/home/me/Pictures/2014.11.29-13.05.07.jpg\n<FilePath>\n"
                                                 "--size=<ImgWidth>x<ImgHeight>\n<ScreenX>,<ScreenY> <ScreenWidth> <ScreenHeight>\n"
                                                 "geo:<Latitude>,<Longitude>\n<Screen>\n<unknown>"));
    write("placeholders", QStringLiteral("no-position"),
          placeholderInput(0, 0, 0, "/tmp/<ScreenX>.jpg\n<Latitude>\n\"quoted\" <b>&amp;</b>"));

    // Settings files, one as the program writes it and one edited by hand.
    write("settings", QStringLiteral("written"),
          "[General]\nhideStartMessage=true\n\n[datePattern]\nlist\\1\\list=YY-MM-DD hh_mm\nlist\\size=1\nselectedIndex=1\n\n"
          "[mainGui]\nfirstAndLastImageSize=200\nimageIconSize=75\n\n[slideshowUserDefinedCommand]\n"
          "%7B6f1c2b1e-0d7a-4c36-9d0e-3c1f7a2b9e40%7D\\arguments\\1\\arguments=<FilePath>\n"
          "%7B6f1c2b1e-0d7a-4c36-9d0e-3c1f7a2b9e40%7D\\arguments\\size=1\n"
          "%7B6f1c2b1e-0d7a-4c36-9d0e-3c1f7a2b9e40%7D\\name=Show\n"
          "%7B6f1c2b1e-0d7a-4c36-9d0e-3c1f7a2b9e40%7D\\program=viewer\n"
          "%7B6f1c2b1e-0d7a-4c36-9d0e-3c1f7a2b9e40%7D\\shortcut=F5\n"
          "list\\1\\list={6f1c2b1e-0d7a-4c36-9d0e-3c1f7a2b9e40}\nlist\\size=1\n\n[slideshowUserDefinedViewer]\n"
          "v\\arguments\\1\\arguments=<FilePath>\nv\\arguments\\size=1\nv\\filter=*.mp4\nv\\program=player\n"
          "list\\1\\list=v\nlist\\size=1\n");
    write("settings", QStringLiteral("far-position"), "[datePattern]\nlist\\size=2000000000\nlist\\2000000000\\list=A\n");
    return 0;
}
