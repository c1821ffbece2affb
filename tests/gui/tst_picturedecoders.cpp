// HEIF pictures and raw files' previews through the picture reader: upright by their own
// rules, at the size asked for, and a clear failure for a damaged or hostile file.
#include "common/picturereader.h"

#include "tests/support/exifwriter.h"
#include "tests/support/rawfixtures.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testpictures.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <libheif/heif.h>

#include <thread>
#include <vector>

using namespace TestPictures;
using namespace RawFixtures;
using Failure = Picture::Failure;

namespace {

const QString samples = QStringLiteral(KESTRUNE_SAMPLES_DIR);

const QColor previewColour(255, 255, 255);
const QColor thumbnailColour(0, 0, 255);

// Left half black, right half in colour: shows how a picture was turned and which of a
// file's pictures it came from.
QImage marked(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::black);
    return image;
}

// Where the stored picture's right half lands once it is turned clockwise by degrees, as a
// point well inside it on an upright image of that size.
QPoint rightHalfAfter(int degrees, const QSize &upright)
{
    const int w = upright.width();
    const int h = upright.height();
    switch (degrees) {
    case 90: return {w / 2, h * 7 / 8};
    case 180: return {w / 8, h / 2};
    case 270: return {w / 2, h / 8};
    default: return {w * 7 / 8, h / 2};
    }
}

// The opposite point, which stays black.
QPoint leftHalfAfter(int degrees, const QSize &upright)
{
    const QPoint p = rightHalfAfter(degrees, upright);
    return {upright.width() - 1 - p.x(), upright.height() - 1 - p.y()};
}

} // namespace

class tst_PictureDecoders : public QObject
{
    Q_OBJECT

private slots:
    void heicFromCamera();
    void heifTransforms_data();
    void heifTransforms();
    void deepHeif();
    void damagedHeif_data();
    void damagedHeif();
    void rawPreviews_data();
    void rawPreviews();
    void hostilePreview();
    void rawSamples();
    void severalThreadsAtOnce();
};

// A real HEIC as heif-enc makes one from a camera photo, with a thumbnail picture as
// phones store one: the thumbnail serves small requests, the picture the others.
void tst_PictureDecoders::heicFromCamera()
{
    const QString heifEnc = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
    if (heifEnc.isEmpty())
        QSKIP("heif-enc (libheif-examples) is not installed");
    TempFolder folder;
    const QString jpeg = folder.filePath(QStringLiteral("source.jpg"));
    QVERIFY(QFile::copy(samples + QStringLiteral("/Nikon D5000.jpg"), jpeg));
    const QImage original(jpeg);
    QVERIFY(!original.isNull());
    const QString heic = folder.filePath(QStringLiteral("IMG_0001.HEIC"));
    QProcess encoder;
    encoder.start(heifEnc, {QStringLiteral("-q"), QStringLiteral("80"), QStringLiteral("-t"), QStringLiteral("160"),
                            jpeg, QStringLiteral("-o"), heic});
    QVERIFY(encoder.waitForFinished(120000));
    QCOMPARE(encoder.exitCode(), 0);

    const Picture full = readPicture(heic, PictureRequest::full());
    QCOMPARE(full.failure, Failure::None);
    QCOMPARE(full.size, original.size());
    QCOMPARE(full.image.size(), original.size());
    QVERIFY(!full.fromEmbeddedThumbnail);
    // The same photo: its pixels, scaled down alike, differ only by the compression.
    const QSize small(32, 24);
    const QImage a = original.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage b = full.image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    qint64 difference = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            difference += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    QVERIFY2(difference / (small.width() * small.height() * 3) < 12, qPrintable(QString::number(difference)));

    const Picture thumbnail = readPicture(heic, PictureRequest::fitInside(75));
    QCOMPARE(thumbnail.failure, Failure::None);
    QVERIFY(thumbnail.fromEmbeddedThumbnail);
    QCOMPARE(thumbnail.size, original.size());
    QCOMPARE(thumbnail.image.size(), original.size().scaled(75, 75, Qt::KeepAspectRatio));

    const Picture screen = readPicture(heic, PictureRequest::cover(QSize(800, 600)));
    QCOMPARE(screen.failure, Failure::None);
    QVERIFY(!screen.fromEmbeddedThumbnail);
    QCOMPARE(screen.image.size(), original.size());
}

void tst_PictureDecoders::heifTransforms_data()
{
    QTest::addColumn<int>("orientation"); // heif_orientation written as irot/imir
    QTest::addColumn<int>("exifOrientation");
    QTest::addColumn<int>("degrees");
    QTest::newRow("upright") << int(heif_orientation_normal) << 0 << 0;
    QTest::newRow("90 clockwise") << int(heif_orientation_rotate_90_cw) << 0 << 90;
    QTest::newRow("180") << int(heif_orientation_rotate_180) << 0 << 180;
    QTest::newRow("270 clockwise") << int(heif_orientation_rotate_270_cw) << 0 << 270;
    // Phones write the EXIF orientation beside the transform that already turns the
    // picture; turning by both would turn it twice.
    QTest::newRow("EXIF orientation beside the transform") << int(heif_orientation_rotate_90_cw) << 6 << 90;
    QTest::newRow("EXIF orientation alone") << int(heif_orientation_normal) << 6 << 0;
}

void tst_PictureDecoders::heifTransforms()
{
    QFETCH(int, orientation);
    QFETCH(int, exifOrientation);
    QFETCH(int, degrees);
    const QByteArray heic = encodeHeic(marked(128, 64, previewColour), heif_orientation(orientation), quint16(exifOrientation));
    if (heic.isEmpty())
        QSKIP("libheif has no HEVC encoder here");
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("turned.heic"));
    QVERIFY(writeFile(path, heic));
    const QSize upright = degrees % 180 ? QSize(64, 128) : QSize(128, 64);
    for (const PictureRequest &request : {PictureRequest::full(), PictureRequest::fitInside(32)}) {
        const Picture picture = readPicture(path, request);
        QCOMPARE(picture.failure, Failure::None);
        QCOMPARE(picture.size, upright);
        QCOMPARE(picture.orientation, 0); // already upright
        const QImage image = picture.image.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), request.mode == PictureRequest::Mode::Full ? upright : upright.scaled(32, 32, Qt::KeepAspectRatio));
        QVERIFY2(isNear(image.pixel(rightHalfAfter(degrees, image.size())), previewColour, 24),
                 colourText(image.pixel(rightHalfAfter(degrees, image.size()))));
        QVERIFY(isNear(image.pixel(leftHalfAfter(degrees, image.size())), Qt::black, 24));
    }
}

// Phones write 10 bits a sample: the picture comes out in 8 with its colours.
void tst_PictureDecoders::deepHeif()
{
    QImage source(128, 64, QImage::Format_RGB32);
    source.fill(QColor(200, 120, 40));
    QPainter(&source).fillRect(0, 0, 64, 64, QColor(30, 60, 150));
    const QByteArray heic = encodeHeic(source, heif_orientation_normal, 0, 10);
    if (heic.isEmpty())
        QSKIP("libheif has no 10-bit HEVC encoder here");
    {
        heif_context *context = heif_context_alloc();
        heif_image_handle *handle = nullptr;
        int bits = 0;
        if (heif_context_read_from_memory_without_copy(context, heic.constData(), size_t(heic.size()), nullptr).code == heif_error_Ok
            && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
            bits = heif_image_handle_get_luma_bits_per_pixel(handle);
            heif_image_handle_release(handle);
        }
        heif_context_free(context);
        QCOMPARE(bits, 10);
    }
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("deep.heic"));
    QVERIFY(writeFile(path, heic));
    const Picture picture = readPicture(path, PictureRequest::full());
    QCOMPARE(picture.failure, Failure::None);
    const QImage image = picture.image.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(128, 64));
    QVERIFY2(isNear(image.pixel(100, 32), QColor(200, 120, 40), 16), colourText(image.pixel(100, 32)));
    QVERIFY2(isNear(image.pixel(20, 32), QColor(30, 60, 150), 16), colourText(image.pixel(20, 32)));
}

void tst_PictureDecoders::damagedHeif_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QSize>("size");
    const QByteArray heic = encodeHeic(marked(128, 64, previewColour), heif_orientation_normal);
    if (heic.isEmpty())
        QSKIP("libheif has no HEVC encoder here");
    // libheif checks that the picture's data lies in the file before anything is decoded.
    QTest::newRow("cut in its picture data") << heic.left(heic.size() - 200) << Failure::CannotDecode << QSize();
    QTest::newRow("cut in its boxes") << heic.left(heic.indexOf("ispe")) << Failure::CannotDecode << QSize();
    QTest::newRow("only its file type") << heic.left(32) << Failure::CannotDecode << QSize();
    // Refused from the header, before a byte of it is decoded.
    QTest::newRow("claims 30000 x 30000") << withClaimedSize(heic, 30000, 30000) << Failure::TooLarge << QSize(30000, 30000);
    QTest::newRow("claims a side libheif refuses") << withClaimedSize(heic, 70000, 64) << Failure::CannotDecode << QSize();
    QTest::newRow("claims no pixels") << withClaimedSize(heic, 0, 0) << Failure::CannotDecode << QSize();
}

void tst_PictureDecoders::damagedHeif()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Failure, failure);
    QFETCH(QSize, size);
    QVERIFY(!bytes.isEmpty());
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("damaged.heic"));
    QVERIFY(writeFile(path, bytes));
    for (const PictureRequest &request : {PictureRequest::full(), PictureRequest::fitInside(75)}) {
        const Picture picture = readPicture(path, request);
        QVERIFY(picture.isNull());
        QCOMPARE(picture.failure, failure);
        QCOMPARE(picture.size, size);
    }
}

void tst_PictureDecoders::rawPreviews_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("degrees");
    QTest::addColumn<QSize>("upright");        // the preview's size, upright
    QTest::addColumn<bool>("smallFromThumbnail"); // a 75 px thumbnail comes from the smaller preview

    const QByteArray preview = encoded(marked(600, 400, previewColour));
    const QByteArray thumbnail = encoded(marked(150, 100, thumbnailColour));
    const QByteArray letterboxed = encoded(marked(160, 120, thumbnailColour));
    const QSize wide(600, 400);
    const QSize tall(400, 600);

    QTest::newRow("NEF-like, preview in a SubIFD, turned")
        << TiffRaw{true, false, 6, preview, thumbnail}.bytes() << "DSC_0001.NEF" << 90 << tall << true;
    TiffRaw nikon{true, false, 1, preview, thumbnail};
    nikon.thumbnailInMakerNote = true;
    QTest::newRow("NEF, thumbnail in the maker note's preview IFD") << nikon.bytes() << "DSC_0003.NEF" << 0 << wide << true;
    QTest::newRow("preview in IFD 0")
        << TiffRaw{false, false, 1, preview, {}}.bytes() << "IMG_0001.CR2" << 0 << wide << false;
    QTest::newRow("big-endian, 270")
        << TiffRaw{true, true, 8, preview, thumbnail}.bytes() << "IMGP0001.PEF" << 270 << tall << true;
    QTest::newRow("4:3 thumbnail of a 3:2 preview is not used")
        << TiffRaw{false, false, 3, preview, letterboxed}.bytes() << "DSC00001.ARW" << 180 << wide << false;
    // A preview that runs past the end of the file (a copy cut short) is no preview; the
    // thumbnail is what the file has.
    QTest::newRow("preview cut off, thumbnail left")
        << TiffRaw{false, false, 1, preview, thumbnail, 1000}.bytes() << "DSC00002.ARW" << 0 << QSize(150, 100) << false;
    QTest::newRow("IFD chain back to IFD 0")
        << TiffRaw{false, false, 1, preview, thumbnail, 0, true}.bytes() << "DSC_0002.NEF" << 0 << wide << true;
    QTest::newRow("without a raw extension")
        << TiffRaw{true, false, 6, preview, thumbnail}.bytes() << "picture" << 90 << tall << true;

    const QByteArray cameraJpeg = ExifWriter::withExif(preview, ExifWriter::photoBlock({}, 6, thumbnail));
    QTest::newRow("RAF, its JPEG's orientation and thumbnail") << rafWith(cameraJpeg) << "DSCF0001.RAF" << 90 << tall << true;
    QTest::newRow("CR3, PRVW and THMB")
        << cr3With(8, preview, wide, thumbnail, QSize(150, 100)) << "IMG_0001.CR3" << 270 << tall << true;
    QTest::newRow("CR3, PRVW alone")
        << cr3With(1, preview, wide, {}, {}) << "IMG_0002.CR3" << 0 << wide << false;
}

void tst_PictureDecoders::rawPreviews()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(int, degrees);
    QFETCH(QSize, upright);
    QFETCH(bool, smallFromThumbnail);
    TempFolder folder;
    const QString path = folder.filePath(name);
    QVERIFY(writeFile(path, bytes));

    const Picture full = readPicture(path, PictureRequest::full());
    QCOMPARE(full.failure, Failure::None);
    QCOMPARE(full.orientation, degrees);
    QCOMPARE(full.size, upright);
    QCOMPARE(full.image.size(), upright);
    const QColor colour = upright.width() * upright.height() >= 600 * 400 ? previewColour : thumbnailColour;
    QVERIFY2(isNear(full.image.pixel(rightHalfAfter(degrees, upright)), colour),
             colourText(full.image.pixel(rightHalfAfter(degrees, upright))));
    QVERIFY(isNear(full.image.pixel(leftHalfAfter(degrees, upright)), Qt::black));

    const Picture small = readPicture(path, PictureRequest::fitInside(75));
    QCOMPARE(small.failure, Failure::None);
    QCOMPARE(small.size, upright);
    QCOMPARE(small.fromEmbeddedThumbnail, smallFromThumbnail);
    QCOMPARE(small.image.size(), upright.scaled(75, 75, Qt::KeepAspectRatio));
    const QPoint at = rightHalfAfter(degrees, small.image.size());
    QVERIFY2(isNear(small.image.pixel(at), smallFromThumbnail ? thumbnailColour : colour, 24),
             colourText(small.image.pixel(at)));

    // A screen-sized request needs more than the thumbnail has: the preview serves.
    const Picture screen = readPicture(path, PictureRequest::cover(QSize(320, 320)));
    QCOMPARE(screen.failure, Failure::None);
    QCOMPARE(screen.fromEmbeddedThumbnail, false);
}

// A preview of thousands of scans would cost a pass over the picture for each: it is
// refused as a JPEG file of its own is, before it is decoded.
void tst_PictureDecoders::hostilePreview()
{
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("DSC_0001.NEF"));
    QVERIFY(writeFile(path, TiffRaw{true, false, 1, scanBomb(progressiveJpeg(gradient(640, 480)), 2000), {}}.bytes()));
    const Picture picture = readPicture(path, PictureRequest::cover(QSize(320, 240)));
    QVERIFY(picture.isNull());
    QCOMPARE(picture.failure, Failure::CannotDecode);
}

// The real camera files, as they are: the Sony raw cut short keeps only the thumbnail of its
// IFD 1 (the preview IFD 0 names lies beyond its end), turned by the raw's orientation (6); the Canon CR3's PRVW and THMB hold
// placeholder text instead of JPEGs, so it has nothing to show, and says so.
void tst_PictureDecoders::rawSamples()
{
    TempFolder folder;
    const QString arw = folder.filePath(QStringLiteral("Sony ZV-E10.arw"));
    const QString cr3 = folder.filePath(QStringLiteral("Canon EOS M50.cr3"));
    QVERIFY(QFile::copy(samples + QStringLiteral("/media/Sony ZV-E10.arw"), arw));
    QVERIFY(QFile::copy(samples + QStringLiteral("/media/Canon EOS M50.cr3"), cr3));

    const Picture sony = readPicture(arw, PictureRequest::cover(QSize(1920, 1080)));
    QCOMPARE(sony.failure, Failure::None);
    QCOMPARE(sony.orientation, 90);
    QCOMPARE(sony.size, QSize(120, 160));
    QCOMPARE(sony.image.size(), QSize(120, 160));
    // A camera's picture, not a flat fill.
    const QImage image = sony.image.convertToFormat(QImage::Format_RGB32);
    QVERIFY(image.pixel(20, 80) != image.pixel(100, 80) || image.pixel(60, 20) != image.pixel(60, 140));

    const Picture canon = readPicture(cr3, PictureRequest::fitInside(75));
    QVERIFY(canon.isNull());
    QCOMPARE(canon.failure, Failure::CannotDecode);
}

// The thumbnail list reads on every core: HEIF pictures and raw previews read at once on
// several threads come out as they do one at a time (libheif set up once, nothing shared).
void tst_PictureDecoders::severalThreadsAtOnce()
{
    TempFolder folder;
    const QByteArray heic = encodeHeic(marked(128, 64, previewColour), heif_orientation_rotate_90_cw);
    if (heic.isEmpty())
        QSKIP("libheif has no HEVC encoder here");
    const QStringList paths{folder.filePath(QStringLiteral("a.heic")), folder.filePath(QStringLiteral("b.nef"))};
    QVERIFY(writeFile(paths[0], heic));
    QVERIFY(writeFile(paths[1], TiffRaw{true, false, 6, encoded(marked(600, 400, previewColour)),
                                        encoded(marked(150, 100, thumbnailColour))}.bytes()));
    constexpr int threads = 8;
    constexpr int rounds = 6;
    std::vector<QImage> results(threads * rounds);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r)
                results[size_t(t * rounds + r)] = readPicture(paths[(t + r) % 2], PictureRequest::fitInside(75)).image;
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    const QImage expected[2] = {readPicture(paths[0], PictureRequest::fitInside(75)).image,
                                readPicture(paths[1], PictureRequest::fitInside(75)).image};
    QVERIFY(!expected[0].isNull() && !expected[1].isNull());
    for (int t = 0; t < threads; ++t) {
        for (int r = 0; r < rounds; ++r)
            QCOMPARE(results[size_t(t * rounds + r)], expected[(t + r) % 2]);
    }
}

QTEST_MAIN(tst_PictureDecoders)
#include "tst_picturedecoders.moc"
