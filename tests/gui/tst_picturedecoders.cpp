// HEIF pictures and raw files' previews through the picture reader: upright by their own
// rules, at the size asked for, and a clear failure for a damaged or hostile file.
#include "common/picturereader.h"

#include "tests/support/exifwriter.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testpictures.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <libheif/heif.h>

using namespace TestPictures;
using ExifWriter::RawEntry;
using ExifWriter::RawIfd;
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

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, 0);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be16(quint16 value)
{
    QByteArray bytes(2, 0);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray box(const char *type, const QByteArray &payload)
{
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

// A TIFF-based raw as cameras lay them out: IFD 0 with the orientation and either the
// preview itself or a SubIFD naming it, IFD 1 with a small thumbnail when there is one,
// then the JPEGs. A preview may be claimed longer than it is, as in a cut file.
struct TiffRaw
{
    bool inSubIfd = false;
    bool bigEndian = false;
    quint16 orientation = 1;
    QByteArray preview;
    QByteArray thumbnail;
    qint64 claimedExtra = 0; // added to the preview's stored length
    bool ifdLoop = false;    // IFD 1's next-IFD field names IFD 0 again

    QByteArray bytes() const
    {
        const quint32 ifd0 = 8, ifd1 = 100, subIfd = 200, thumbnailAt = 512;
        const quint32 previewAt = thumbnailAt + quint32(thumbnail.size());
        const quint32 shortValue = bigEndian ? quint32(orientation) << 16 : orientation;
        const RawEntry previewAtEntry{ExifWriter::kThumbnailOffset, ExifWriter::Long, 1, previewAt};
        const RawEntry previewLength{ExifWriter::kThumbnailLength, ExifWriter::Long, 1,
                                     quint32(preview.size() + claimedExtra)};
        QList<RawIfd> ifds;
        RawIfd first{ifd0, {RawEntry{ExifWriter::kOrientation, ExifWriter::Short, 1, shortValue}}, 0};
        if (inSubIfd) {
            first.entries.append(RawEntry{0x014A, ExifWriter::Long, 1, subIfd});
            ifds.append(RawIfd{subIfd, {previewAtEntry, previewLength}, 0});
        } else {
            first.entries << previewAtEntry << previewLength;
        }
        if (!thumbnail.isEmpty()) {
            first.next = ifd1;
            ifds.append(RawIfd{ifd1,
                               {RawEntry{ExifWriter::kThumbnailOffset, ExifWriter::Long, 1, thumbnailAt},
                                RawEntry{ExifWriter::kThumbnailLength, ExifWriter::Long, 1, quint32(thumbnail.size())}},
                               ifdLoop ? ifd0 : 0});
        }
        ifds.prepend(first);
        QByteArray out = ExifWriter::rawTiff(previewAt + quint32(preview.size()), ifds, ifd0, bigEndian);
        out.replace(thumbnailAt, thumbnail.size(), thumbnail);
        out.replace(previewAt, preview.size(), preview);
        return out;
    }
};

// A RAF: its header names one camera JPEG, which carries the orientation and the
// thumbnail in its own EXIF block.
QByteArray rafWith(const QByteArray &jpeg)
{
    QByteArray out = QByteArray("FUJIFILMCCD-RAW 0201FF129502").leftJustified(84, '\0');
    const quint32 at = 160;
    out += be32(at) + be32(quint32(jpeg.size()));
    return out.leftJustified(at, '\0') + jpeg;
}

// A CR3: the orientation in CMT1 and the THMB picture inside moov's Canon box, the PRVW
// picture in a box of its own after moov.
QByteArray cr3With(quint16 orientation, const QByteArray &preview, const QSize &previewSize,
                   const QByteArray &thumbnail, const QSize &thumbnailSize)
{
    const QByteArray uuidMeta = QByteArray::fromHex("85c0b687820f11e08111f4ce462b6a48");
    const QByteArray uuidPreview = QByteArray::fromHex("eaf42b5e1c984b88b9fbb7dc406e4d16");
    ExifWriter::Block ifd0;
    ifd0.ifd0 = {ExifWriter::integer(ExifWriter::kOrientation, ExifWriter::Short, orientation)};
    const QByteArray thmb = box("THMB", be32(0) + be16(quint16(thumbnailSize.width())) + be16(quint16(thumbnailSize.height()))
                                            + be32(quint32(thumbnail.size())) + be16(1) + be16(0) + thumbnail);
    const QByteArray moov = box("moov", box("uuid", uuidMeta + box("CMT1", ExifWriter::tiff(ifd0)) + thmb));
    const QByteArray prvw = box("PRVW", be32(0) + be16(1) + be16(quint16(previewSize.width()))
                                            + be16(quint16(previewSize.height())) + be16(1) + be32(quint32(preview.size()))
                                            + preview);
    return box("ftyp", QByteArray("crx ") + be32(1) + "crx isom") + moov
           + box("uuid", uuidPreview + QByteArray(8, '\0') + prvw) + box("mdat", QByteArray(64, '\0'));
}

heif_error writeToArray(heif_context *, const void *data, size_t size, void *target)
{
    static_cast<QByteArray *>(target)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A HEIC of the picture as stored, with the file's own transform for the orientation, and
// an EXIF block with exifOrientation when that is not 0. Empty when libheif has no encoder.
QByteArray encodeHeic(const QImage &source, heif_orientation orientation, quint16 exifOrientation = 0)
{
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    QByteArray out;
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *image = nullptr;
    heif_image_handle *handle = nullptr;
    heif_encoding_options *options = heif_encoding_options_alloc();
    heif_writer writer{1, writeToArray};
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && heif_encoder_set_lossy_quality(encoder, 90).code == heif_error_Ok
        && heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code
               == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code == heif_error_Ok) {
        int stride = 0;
        uint8_t *pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            memcpy(pixels + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        options->image_orientation = orientation;
        if (heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok) {
            if (exifOrientation != 0) {
                const QByteArray exif = ExifWriter::tiff(ExifWriter::photoBlock({}, exifOrientation));
                heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size()));
            }
            if (heif_context_write(context, &writer, &out).code != heif_error_Ok)
                out.clear();
        }
    }
    if (handle)
        heif_image_handle_release(handle);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_encoding_options_free(options);
    heif_context_free(context);
    return out;
}

// Replaces the first ispe box's width and height.
QByteArray withClaimedSize(QByteArray heic, quint32 width, quint32 height)
{
    const qsizetype at = heic.indexOf("ispe");
    if (at < 0)
        return {};
    qToBigEndian(width, heic.data() + at + 8);
    qToBigEndian(height, heic.data() + at + 12);
    return heic;
}

} // namespace

class tst_PictureDecoders : public QObject
{
    Q_OBJECT

private slots:
    void heicFromCamera();
    void heifTransforms_data();
    void heifTransforms();
    void damagedHeif_data();
    void damagedHeif();
    void rawPreviews_data();
    void rawPreviews();
    void rawSamples();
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

QTEST_MAIN(tst_PictureDecoders)
#include "tst_picturedecoders.moc"
