// Reading a picture in bounded steps: the same picture as a whole read gives, row by row
// for JPEGs, and the same verdicts on files that are no pictures.
#include "common/steppedpicturereader.h"

#include "tests/support/exifwriter.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testpictures.h"

#include <QTest>
#include <QTransform>

#include <algorithm>

using namespace TestPictures;
using Failure = Picture::Failure;

Q_DECLARE_METATYPE(Picture::Failure)

namespace {

// Reads to the end; the number of steps it took.
int readAll(SteppedPictureReader &reader, qint64 budget)
{
    int steps = 1;
    while (reader.step(budget))
        ++steps;
    return steps;
}

QImage upright(const SteppedPictureReader &reader)
{
    return reader.image().transformed(QTransform().rotate(reader.turn()));
}

// Detail in every row and column, so a misplaced row or a wrong turn shows.
QImage detailed(int width, int height)
{
    QImage image = halves(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 7)
            image.setPixel(x, y, qRgb((x * 13) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
    }
    return image;
}

// The largest difference of a colour channel between two pictures of the same size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

} // namespace

class tst_SteppedPictureReader : public QObject
{
    Q_OBJECT

private slots:
    void sameAsWholeRead_data();
    void sameAsWholeRead();
    void headerFirst_data();
    void headerFirst();
    void failures_data();
    void failures();
    void scanBombRefusedUnread();
};

void tst_SteppedPictureReader::sameAsWholeRead_data()
{
    QTest::addColumn<QByteArray>("format"); // PROGRESSIVE: a progressive JPEG
    QTest::addColumn<quint16>("exifOrientation");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QSize>("decoded");  // before it is turned
    QTest::addColumn<int>("turn");
    // 1600 x 1200 covering 400 x 300: a quarter is the smallest scale that covers it.
    QTest::newRow("JPEG, a quarter") << QByteArray("JPEG") << quint16(1) << false << QSize(400, 300) << 0;
    QTest::newRow("JPEG turned 90") << QByteArray("JPEG") << quint16(6) << false << QSize(400, 300) << 90;
    QTest::newRow("JPEG turned 180") << QByteArray("JPEG") << quint16(3) << false << QSize(400, 300) << 180;
    QTest::newRow("JPEG turned 270") << QByteArray("JPEG") << quint16(8) << false << QSize(400, 300) << 270;
    QTest::newRow("JPEG whole") << QByteArray("JPEG") << quint16(1) << true << QSize(1600, 1200) << 0;
    QTest::newRow("progressive JPEG, a quarter") << QByteArray("PROGRESSIVE") << quint16(1) << false
                                                 << QSize(400, 300) << 0;
    QTest::newRow("progressive JPEG turned 90, whole") << QByteArray("PROGRESSIVE") << quint16(6) << true
                                                       << QSize(1600, 1200) << 90;
    QTest::newRow("PNG, read whole and upright") << QByteArray("PNG") << quint16(0) << false << QSize(1600, 1200) << 0;
}

void tst_SteppedPictureReader::sameAsWholeRead()
{
    QFETCH(QByteArray, format);
    QFETCH(quint16, exifOrientation);
    QFETCH(bool, full);
    QFETCH(QSize, decoded);
    QFETCH(int, turn);
    TempFolder folder;
    const bool progressive = format == "PROGRESSIVE";
    QByteArray bytes = progressive ? progressiveJpeg(detailed(1600, 1200), 95)
                                   : encoded(detailed(1600, 1200), format.constData(), 95);
    if (progressive)
        format = "JPEG";
    if (format == "JPEG")
        bytes = ExifWriter::withExif(bytes, ExifWriter::photoBlock({}, exifOrientation));
    const QString path = folder.filePath(QStringLiteral("picture.") + QString::fromLatin1(format).toLower());
    QVERIFY(writeFile(path, bytes));

    // Covering 400 x 300 upright: a turned picture needs 300 x 400 upright.
    const bool turned = turn == 90 || turn == 270;
    const QSize box = turned ? QSize(300, 400) : QSize(400, 300);
    const PictureRequest request = full ? PictureRequest::full() : PictureRequest::cover(box);
    SteppedPictureReader reader(path, request);
    const int steps = readAll(reader, 0);
    QCOMPARE(reader.failure(), Failure::None);
    QCOMPARE(reader.size(), turned ? QSize(1200, 1600) : QSize(1600, 1200));
    QCOMPARE(reader.image().size(), decoded);
    QCOMPARE(reader.turn(), turn);
    if (format == "JPEG")
        QVERIFY2(steps > 2, "a JPEG is read a few rows per step");

    // Qt's reader at the same size, turned the same way.
    const Picture whole = readPicture(path, PictureRequest::full());
    const QImage expected = whole.image.scaled(upright(reader).size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    const QImage got = upright(reader);
    QCOMPARE(got.size(), expected.size());
    // Reduced by the DCT and by a smooth scale: the halves and the coarse detail agree.
    QVERIFY(isNear(got.pixel(got.width() / 4, got.height() / 4), expected.pixel(got.width() / 4, got.height() / 4), 40));
    if (!full && format == "JPEG")
        QVERIFY(largestDifference(got.scaled(100, 100), expected.scaled(100, 100)) < 60);
    else
        QVERIFY(largestDifference(got, expected) <= 2);
}

void tst_SteppedPictureReader::headerFirst_data()
{
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<int>("stepsWhole"); // steps with no limit on each
    // The header; then every row.
    QTest::newRow("baseline") << false << 2;
    // The header; then every scan; then every row from the last one.
    QTest::newRow("progressive") << true << 3;
}

// The first step tells the size, the orientation and the camera's thumbnail from the
// header and the EXIF block alone, however large its budget; they stay once the picture
// is read. A budget of a row gives a step per row or two.
void tst_SteppedPictureReader::headerFirst()
{
    QFETCH(bool, progressive);
    QFETCH(int, stepsWhole);
    TempFolder folder;
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::blue);
    const QImage picture = detailed(1600, 1200);
    const QString path = folder.filePath("IMG_1.jpg");
    QVERIFY(writeFile(path, ExifWriter::withExif(progressive ? progressiveJpeg(picture) : encoded(picture),
                                                 ExifWriter::photoBlock({}, 6, encoded(thumbnail)))));

    SteppedPictureReader reader(path, PictureRequest::cover(QSize(300, 400)));
    QVERIFY(reader.step(SteppedPictureReader::kEverything));
    QVERIFY(!reader.isFinished());
    QCOMPARE(reader.header().size, QSize(1200, 1600));
    QCOMPARE(reader.header().storedSize, QSize(1600, 1200));
    QCOMPARE(reader.header().orientation, 90);
    QCOMPARE(reader.header().thumbnailImage().size(), QSize(160, 120));
    QCOMPARE(readAll(reader, SteppedPictureReader::kEverything) + 1, stepsWhole);
    QCOMPARE(reader.failure(), Failure::None);
    QCOMPARE(reader.image().size(), QSize(400, 300));
    QVERIFY(isNear(centreOf(reader.header().thumbnailImage()), Qt::blue, 24));

    SteppedPictureReader rowByRow(path, PictureRequest::cover(QSize(300, 400)));
    QVERIFY(rowByRow.step(1));
    const int steps = readAll(rowByRow, 1);
    QCOMPARE(rowByRow.failure(), Failure::None);
    QVERIFY2(steps >= 300 / 2, QByteArray::number(steps));
}

void tst_SteppedPictureReader::failures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QSize>("size");
    const QByteArray jpeg = encoded(gradient(320, 240));
    QTest::newRow("no picture") << QByteArray("just text\n") << Failure::CannotDecode << QSize();
    QTest::newRow("JPEG start, then nothing") << QByteArray("\xFF\xD8\xFF\xE0", 4) << Failure::CannotDecode << QSize();
    QTest::newRow("header claiming 600 megapixels") << jpegClaiming(30000, 20000) << Failure::TooLarge
                                                    << QSize(30000, 20000);
    // libjpeg makes the rest up with gray, as Qt's reader shows such a picture.
    QTest::newRow("cut off half way") << jpeg.left(jpeg.size() / 2) << Failure::None << QSize(320, 240);
    QTest::newRow("claims more than it holds") << jpegClaiming(4000, 3000) << Failure::None << QSize(4000, 3000);
    QTest::newRow("progressive, last scan 2000 times") << scanBomb(progressiveJpeg(gradient(640, 480)), 2000)
                                                       << Failure::CannotDecode << QSize(640, 480);
}

void tst_SteppedPictureReader::failures()
{
    QFETCH(QByteArray, content);
    QFETCH(Failure, failure);
    QFETCH(QSize, size);
    TempFolder folder;
    QVERIFY(writeFile(folder.filePath("file.jpg"), content));
    SteppedPictureReader reader(folder.filePath("file.jpg"), PictureRequest::cover(QSize(1920, 1080)));
    readAll(reader, 5);
    QVERIFY(reader.isFinished());
    QCOMPARE(reader.failure(), failure);
    QCOMPARE(reader.size(), size);
    QCOMPARE(reader.image().isNull(), failure != Failure::None);

    SteppedPictureReader missing(folder.filePath("missing.jpg"), PictureRequest::full());
    QVERIFY(!missing.step(5));
    QCOMPARE(missing.failure(), Failure::CannotOpen);
}

// Its scans are counted before the first is decoded: the header, then the verdict.
void tst_SteppedPictureReader::scanBombRefusedUnread()
{
    TempFolder folder;
    QVERIFY(writeFile(folder.filePath("bomb.jpg"), scanBomb(progressiveJpeg(gradient(640, 480)), 2000)));
    SteppedPictureReader reader(folder.filePath("bomb.jpg"), PictureRequest::full());
    QCOMPARE(readAll(reader, 1), 2);
    QCOMPARE(reader.failure(), Failure::CannotDecode);
}

QTEST_MAIN(tst_SteppedPictureReader)
#include "tst_steppedpicturereader.moc"
