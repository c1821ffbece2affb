// The information overlay's texts: the camera's settings as read from an EXIF block, and
// how each is written.
#include "core/camerainfo.h"

#include "core/capturedate.h"
#include "tests/support/exifwriter.h"
#include "tests/support/tempfolder.h"

#include <QTest>

using namespace ExifWriter;

// Checks the overlay texts at three levels: single formatting functions, the list that
// informationLines builds from a filled CameraInfo, and the same settings after a trip through an
// EXIF block in a file. The tests with a _data partner get their rows from it through QFETCH. The
// read tests write a JPEG into a temporary folder, parse it with readExifInfo and compare the
// camera part of the result. An unknown value counts as correct when it gives an empty text or
// leaves its line out.
class tst_CameraInfo : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void lines();
    void read_data();
    void read();
    void cameraSample();
};

void tst_CameraInfo::texts_data()
{
    // The functions under test run while the table is being built, so a row holds a finished text
    // and texts() merely compares two strings.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exposure 1/250") << exposureTimeText(1, 250) << "1/250 s";
    QTest::newRow("exposure stored as 10/2500") << exposureTimeText(10, 2500) << "1/250 s";
    // The denominator is rounded to a whole number: 1000000000 / 589970 is about 1695.001, which
    // gives 1/1695.
    QTest::newRow("exposure as a decimal fraction") << exposureTimeText(589970, 1000000000u) << "1/1695 s";
    QTest::newRow("exposure 1/2") << exposureTimeText(1, 2) << "1/2 s";
    // 10 / 4 is 2.5, which is no whole denominator, so the time is written as a decimal fraction,
    // whereas 1/2 above stays a fraction.
    QTest::newRow("exposure 0.4") << exposureTimeText(4, 10) << "0.4 s";
    QTest::newRow("exposure 2") << exposureTimeText(2, 1) << "2 s";
    QTest::newRow("exposure 2.5") << exposureTimeText(5, 2) << "2.5 s";
    QTest::newRow("exposure, zero denominator") << exposureTimeText(1, 0) << "";
    QTest::newRow("exposure 0") << exposureTimeText(0, 1) << "";
    QTest::newRow("aperture 2.8") << apertureText(2.8) << "f/2.8";
    QTest::newRow("aperture 8") << apertureText(8) << "f/8";
    QTest::newRow("aperture 0") << apertureText(0) << "";
    QTest::newRow("ISO 400") << isoText(400) << "ISO 400";
    QTest::newRow("ISO 0") << isoText(0) << "";
    QTest::newRow("focal length 35") << focalLengthText(35) << "35 mm";
    // Focal lengths carry at most one decimal here, and a whole number such as 35 carries none.
    QTest::newRow("focal length 4.15") << focalLengthText(4.15) << "4.2 mm";
    QTest::newRow("focal length negative") << focalLengthText(-3) << "";
    QTest::newRow("picture size") << pictureSizeText(6000, 4000) << "6000 \u00d7 4000";
    // One unknown side is enough to drop the whole text.
    QTest::newRow("picture size unknown") << pictureSizeText(0, 4000) << "";
    QTest::newRow("1 byte") << fileSizeText(1) << "1 byte";
    QTest::newRow("999 bytes") << fileSizeText(999) << "999 bytes";
    QTest::newRow("1000 bytes") << fileSizeText(1000) << "1.0 kB";
    // 999999 / 1000 would round to 1000.0 kB. The unit has to be chosen with the rounding in mind,
    // so that the text moves on to 1.0 MB.
    QTest::newRow("just under a megabyte") << fileSizeText(999999) << "1.0 MB";
    QTest::newRow("photo") << fileSizeText(3007733) << "3.0 MB";
    // This size exceeds a signed 32-bit integer, so the parameter must be wider than that.
    QTest::newRow("video") << fileSizeText(4200000000) << "4.2 GB";
    QTest::newRow("size unknown") << fileSizeText(-1) << "";
    QTest::newRow("GPS north east") << gpsText(48.858370, 2.294481) << "48.85837\u00b0 N, 2.29448\u00b0 E";
    // The sign becomes the hemisphere letter and the number is written without it. Five decimals
    // are kept, padded with zeros: -70.5 gives 70.50000 and W.
    QTest::newRow("GPS south west") << gpsText(-33.856784, -70.5) << "33.85678\u00b0 S, 70.50000\u00b0 W";
    // The make as a whole does not occur in the model; they share just the word NIKON. Comparing
    // the complete strings would print the maker twice.
    QTest::newRow("model names the maker") << cameraText("NIKON CORPORATION", "NIKON D40") << "NIKON D40";
    QTest::newRow("model alone says little") << cameraText("Apple", "iPhone 5") << "Apple iPhone 5";
    QTest::newRow("make only") << cameraText("Casio", "") << "Casio";
    QTest::newRow("model only") << cameraText("", "QV-7000SX") << "QV-7000SX";
}

void tst_CameraInfo::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void tst_CameraInfo::lines()
{
    CameraInfo camera;
    camera.make = QStringLiteral("Canon");
    camera.model = QStringLiteral("Canon EOS M50");
    camera.lens = QStringLiteral("EF-M15-45mm f/3.5-6.3 IS STM");
    camera.exposureNumerator = 1;
    camera.exposureDenominator = 250;
    camera.fNumber = 5.6;
    camera.iso = 400;
    camera.focalLength = 15;
    // The four exposure settings share one line, parted by two blanks. 7340032 bytes are 7 x 1024
    // x 1024, so the expected 7.3 MB shows that units count in thousands.
    QCOMPARE(informationLines(camera, 6000, 4000, 7340032, std::make_pair(47.627167, -122.337333)),
             (QStringList{"Canon EOS M50", "EF-M15-45mm f/3.5-6.3 IS STM", "1/250 s  f/5.6  ISO 400  15 mm",
                          "6000 \u00d7 4000", "7.3 MB", "47.62717\u00b0 N, 122.33733\u00b0 W"}));
    // A picture without EXIF data: what the file itself tells.
    QCOMPARE(informationLines(CameraInfo{}, 640, 480, 20000, std::nullopt),
             (QStringList{"640 \u00d7 480", "20.0 kB"}));
    // A fresh object drops the Canon values set above. With zero sides, size -1 and no position,
    // the ISO line alone may remain, without blanks for the missing settings.
    camera = CameraInfo{};
    camera.iso = 100;
    QCOMPARE(informationLines(camera, 0, 0, -1, std::nullopt), QStringList{"ISO 100"});
}

void tst_CameraInfo::read_data()
{
    QTest::addColumn<QList<Entry>>("ifd0");
    QTest::addColumn<QList<Entry>>("exif");
    QTest::addColumn<QStringList>("fields"); // make, model, lens, exposure, aperture, ISO, focal length
    const QList<Entry> camera{ascii(0x010F, z("Canon")), ascii(0x0110, z("Canon EOS M50"))};
    const QList<Entry> settings{rationals(0x829A, {1, 250}), rationals(0x829D, {28, 10}),
                                integer(0x8827, Short, 400), rationals(0x920A, {35, 1}),
                                ascii(0xA434, z("EF 35mm f/2"))};
    QTest::newRow("everything") << camera << settings
                                << QStringList{"Canon", "Canon EOS M50", "EF 35mm f/2", "1/250 s", "f/2.8",
                                               "ISO 400", "35 mm"};
    // The EXIF list still has an entry, made from a null QDateTime, so this row covers a block
    // that is present but holds none of the seven fields.
    QTest::newRow("nothing") << QList<Entry>{} << QList<Entry>{ExifWriter::dateTimeOriginal(QDateTime())}
                             << QStringList{"", "", "", "", "", "", ""};
    // What a damaged or odd block holds is left out, or cut to what can be shown.
    QTest::newRow("wrong formats") << QList<Entry>{integer(0x010F, Short, 7)}
                                   << QList<Entry>{integer(0x829A, Long, 250), ascii(0x829D, z("2.8")),
                                                   ascii(0x8827, z("400")), rationals(0x920A, {35, 0})}
                                   << QStringList{"", "", "", "", "", "", ""};
    // Blanks and control characters go at both ends. The explicit length 8 keeps the bytes behind
    // the inner zero, where the model must be cut.
    QTest::newRow("text without its zero byte, blanks and control characters")
        << QList<Entry>{ascii(0x010F, "  Canon\t\x01"), ascii(0x0110, QByteArray("EOS\0junk", 8))} << QList<Entry>{}
        << QStringList{"Canon", "EOS", "", "", "", "", ""};
    QTest::newRow("a very long text") << QList<Entry>{ascii(0x0110, QByteArray(5000, 'M') + '\0')} << QList<Entry>{}
                                      << QStringList{"", QString(100, u'M'), "", "", "", "", ""};
    QTest::newRow("ISO as a long") << QList<Entry>{} << QList<Entry>{integer(0x8827, Long, 12800)}
                                   << QStringList{"", "", "", "", "", "ISO 12800", ""};
}

void tst_CameraInfo::read()
{
    QFETCH(QList<Entry>, ifd0);
    QFETCH(QList<Entry>, exif);
    QFETCH(QStringList, fields);
    Block block;
    block.ifd0 = ifd0;
    block.exif = exif;
    TempFolder folder;
    // The two bytes end the JPEG after its head; no image data is needed, since just the EXIF
    // block is read.
    QVERIFY(folder.add(QStringLiteral("a.jpg"), {}, jpegHead(block) + QByteArray("\xff\xd9", 2)));
    const CameraInfo camera = readExifInfo(folder.filePath("a.jpg")).camera;
    // Numbers are compared through the formatting functions, so a setting that was not read shows
    // up as an empty string in the expected list.
    QCOMPARE((QStringList{camera.make, camera.model, camera.lens,
                          exposureTimeText(camera.exposureNumerator, camera.exposureDenominator),
                          apertureText(camera.fNumber), isoText(camera.iso), focalLengthText(camera.focalLength)}),
             fields);
}

// A real camera's block, as another reader shows it.
void tst_CameraInfo::cameraSample()
{
    TempFolder folder;
    QVERIFY(folder.copyIn(QStringLiteral(KESTRUNE_SAMPLES_DIR "/Nikon D40.jpg")));
    const QString path = folder.filePath("Nikon D40.jpg");
    const CameraInfo camera = readExifInfo(path).camera;
    // The side lengths are passed in by hand and the byte count comes from the file. The list has
    // no lens line, so a sample without a lens name must not leave an empty one.
    QCOMPARE(informationLines(camera, 3008, 2000, QFileInfo(path).size(), std::nullopt),
             (QStringList{"NIKON D40", "1/160 s  f/6.3  ISO 200  26 mm", "3008 \u00d7 2000", "3.0 MB"}));
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_CameraInfo)
#include "tst_camerainfo.moc"
