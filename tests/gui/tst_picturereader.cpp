// The picture reader: upright pictures at the size asked for, the embedded EXIF thumbnail
// where it serves, its limits against damaged and hostile files, and the placeholders.
#include "common/picturereader.h"

#include "core/filepath.h"
#include "tests/support/exifwriter.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testpictures.h"

#include <QImageReader>
#include <QPainter>
#include <QTest>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

using namespace TestPictures;
using ExifWriter::Block;
using ExifWriter::photoBlock;
using ExifWriter::withExif;
using Failure = Picture::Failure;

namespace {

// The macro must expand to a plain string literal, because QStringLiteral takes nothing else. Only
// the two cameraSamples functions use this folder; the other tests make their own files.
const QString samples = QStringLiteral(KESTRUNE_SAMPLES_DIR);

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table: the register starts as
// all ones and is inverted at the end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // The cast matters where char is signed: a byte such as 0xff would otherwise widen to
        // 0xffffffff and flip the upper 24 bits of the register too.
        crc ^= quint8(byte);
        // The mask stands in for a branch: 0u - 1 is all ones and lets the polynomial through, 0u
        // - 0 is zero and leaves only the shift.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Length, type, data, checksum, with both numbers big-endian as PNG stores them. The length counts
// the data alone, so an empty chunk carries a length of 0 and takes 12 bytes.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray length(4, 0);
    qToBigEndian(quint32(data.size()), length.data());
    QByteArray crc(4, 0);
    // The checksum covers type and data but not the length. It has to be right, or a decoder could
    // turn the file down for the checksum before its claimed size comes into play.
    qToBigEndian(crc32(type + data), crc.data());
    return length + type + data + crc;
}

// A PNG header claiming width x height (8-bit RGB), an empty IDAT and the end.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // Width and height take four bytes each, then five single bytes follow. The last three
    // (compression, filter, interlace) stay zero, which are the ordinary values.
    QByteArray header(13, 0);
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header)
           + pngChunk("IDAT", {}) + pngChunk("IEND", {});
}

// A GIF of one white pixel on a canvas of width x height: Qt paints it onto the whole canvas.
QByteArray gifCanvas(quint16 width, quint16 height, quint16 frameWidth = 1, quint16 frameHeight = 1)
{
    QByteArray gif("GIF89a");
    // GIF numbers are little-endian, so the low byte goes first: 2000 is 0x07D0 and is written as
    // D0 07.
    for (quint16 value : {width, height})
        gif.append(char(value)).append(char(value >> 8));
    gif += QByteArray("\x80\0\0\xFF\xFF\xFF\0\0\0,\0\0\0\0", 15);
    for (quint16 value : {frameWidth, frameHeight})
        gif.append(char(value)).append(char(value >> 8));
    return gif + QByteArray("\0\x02\x02\x44\x01\0;", 7);
}

// Left half black, right half in the given colour: tells how a picture was turned and,
// by the colour, whether it came from the picture or from its embedded thumbnail.
QImage marked(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // The painter is a temporary, destroyed at the end of this statement, so it no longer holds
    // the image when that is returned.
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::black);
    return image;
}

// White and blue are both far from the black half, and differ from each other by 255 in red and in
// green, so lossy encoding cannot make one pass for the other.
const QColor pictureColour(255, 255, 255);
const QColor thumbnailColour(0, 0, 255);

// The stored picture's right half, where a picture of that orientation shows it.
QPoint colourSide(const QImage &image, int orientation)
{
    // Clockwise by 90 the stored right side ends up at the bottom, by 180 on the left, by 270 at
    // the top. An upright 20 x 40 picture turned by 90 is probed at (10, 35). An eighth from the
    // edge keeps the point well away from the line between the halves.
    const int w = image.width();
    const int h = image.height();
    switch (orientation) {
    case 90: return {w / 2, h * 7 / 8};
    case 180: return {w / 8, h / 2};
    case 270: return {w / 2, h / 8};
    default: return {w * 7 / 8, h / 2};
    }
}

// Degrees clockwise to the EXIF value asking for that turn. Anything but 90, 180 and 270 becomes
// 1, the normal position, so a mistyped angle in a row would go unnoticed here.
quint16 exifValue(int degrees)
{
    return degrees == 90 ? 6 : degrees == 180 ? 3 : degrees == 270 ? 8 : 1;
}

} // namespace

// Test data columns hold their values through Qt's meta-type system, so both types are declared to
// it. The Failure columns use the second one under its short name.
Q_DECLARE_METATYPE(PictureRequest)
Q_DECLARE_METATYPE(Picture::Failure)

class tst_PictureReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // added there. Renaming one of a pair means renaming both.
    void orientation_data();
    void orientation();
    void embeddedThumbnail_data();
    void embeddedThumbnail();
    void reducedDecoding_data();
    void reducedDecoding();
    void limits_data();
    void limits();
    void cameraSamples_data();
    void cameraSamples();
    void nameByExactBytes();
    void placeholderIcon_data();
    void placeholderIcon();

private:
    QString largeFile(const QString &name);
    // One folder for the whole run, so that a large file made for one row is still there for the
    // next. It is removed with the test object.
    QTemporaryDir m_large;
};

// Qt Test calls this before the other tests and runs none of them if it fails, so largeFile() can
// rely on the folder being there.
void tst_PictureReader::initTestCase()
{
    QVERIFY(m_large.isValid());
}

// Pictures too large to make for every test; made on first use.
QString tst_PictureReader::largeFile(const QString &name)
{
    // The name is both the key to the stored file and the choice of format: .png gives PNG, any
    // other ending JPEG. If saving fails the result is an empty string, which limits() checks for
    // before it reads.
    const QString path = m_large.filePath(name);
    if (QFile::exists(path))
        return path;
    // PNG quality 80 is zlib level 1: fast, and the gradient still packs well.
    if (!gradient(8000, 6000).save(path, name.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG", 80))
        return {};
    return path;
}

// The stored picture is 160 x 80 in each row and is fitted into a box of 40, hence 40 x 20, or 20
// x 40 after a quarter turn.
void tst_PictureReader::orientation_data()
{
    QTest::addColumn<int>("exif");      // the EXIF value, 0 for no EXIF block
    QTest::addColumn<int>("degrees");
    QTest::addColumn<QSize>("size");
    QTest::newRow("no EXIF") << 0 << 0 << QSize(40, 20);
    QTest::newRow("normal") << 1 << 0 << QSize(40, 20);
    QTest::newRow("180") << 3 << 180 << QSize(40, 20);
    QTest::newRow("90 clockwise") << 6 << 90 << QSize(20, 40);
    QTest::newRow("270 clockwise") << 8 << 270 << QSize(20, 40);
    // Value 2 asks for a mirror image. The reader is expected to report 0 degrees and leave the
    // coloured half on the right.
    QTest::newRow("mirrored is not turned") << 2 << 0 << QSize(40, 20);
}

void tst_PictureReader::orientation()
{
    QFETCH(int, exif);
    QFETCH(int, degrees);
    QFETCH(QSize, size);
    QByteArray jpeg = encoded(marked(160, 80, pictureColour));
    if (exif != 0)
        jpeg = withExif(jpeg, photoBlock({}, quint16(exif)));
    TempFolder folder;
    QVERIFY(writeFile(folder.filePath(QStringLiteral("turned.jpg")), jpeg));

    const Picture picture = readPicture(folder.filePath(QStringLiteral("turned.jpg")), PictureRequest::fitInside(40));
    QCOMPARE(picture.failure, Failure::None);
    QCOMPARE(picture.orientation, degrees);
    // The reported size is that of the whole picture once upright, not that of the reduced image,
    // which the next check covers.
    QCOMPARE(picture.size, degrees % 180 ? QSize(80, 160) : QSize(160, 80));
    QCOMPARE(picture.image.size(), size);
    const QPoint bright = colourSide(picture.image, degrees);
    // The same point mirrored through the centre, which lies in the black half whatever the turn.
    // In a 40 x 20 image, bright (35, 10) gives dark (4, 9).
    const QPoint dark(picture.image.width() - 1 - bright.x(), picture.image.height() - 1 - bright.y());
    // Thresholds instead of exact values, since JPEG and scaling both shift colours a little.
    QVERIFY2(qGray(picture.image.pixel(dark)) < 40, colourText(picture.image.pixel(dark)));
    QVERIFY2(qGray(picture.image.pixel(bright)) > 215, colourText(picture.image.pixel(bright)));
}

void tst_PictureReader::embeddedThumbnail_data()
{
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QByteArray>("thumbnail");
    QTest::addColumn<quint32>("thumbnailOffset"); // 0: where it is
    QTest::addColumn<int>("orientation");
    QTest::addColumn<PictureRequest>("request");
    QTest::addColumn<bool>("fromThumbnail");
    QTest::addColumn<QSize>("size");

    const QSize photo(1600, 1200);
    const QByteArray thumb = encoded(marked(160, 120, thumbnailColour));
    auto fit = [](int n) { return PictureRequest::fitInside(n); };
    QTest::newRow("usable") << photo << thumb << 0u << 0 << fit(75) << true << QSize(75, 56);
    QTest::newRow("usable, turned 90") << photo << thumb << 0u << 90 << fit(75) << true << QSize(56, 75);
    QTest::newRow("usable, turned 270") << photo << thumb << 0u << 270 << fit(75) << true << QSize(56, 75);
    // The long side of 160 just reaches the box, so the thumbnail serves unscaled. The next row
    // asks for more than it has and must get the picture.
    QTest::newRow("as large as asked") << photo << thumb << 0u << 0 << fit(160) << true << QSize(160, 120);
    QTest::newRow("smaller than asked") << photo << thumb << 0u << 0 << fit(200) << false << QSize(200, 150);
    // 160 / 118 is 1.356 against the picture's 1.333, still close enough. The result keeps the
    // thumbnail's own shape: 75 * 118 / 160 gives 55 rows, not the picture's 56.
    QTest::newRow("aspect off by 1.7 %") << photo << encoded(marked(160, 118, thumbnailColour)) << 0u << 0
                                         << fit(75) << true << QSize(75, 55);
    QTest::newRow("aspect off by 3.4 %") << photo << encoded(marked(160, 116, thumbnailColour)) << 0u << 0
                                         << fit(75) << false << QSize(75, 56);
    QTest::newRow("4:3 thumbnail of a 3:2 picture") << QSize(1500, 1000) << thumb << 0u << 0 << fit(75)
                                                    << false << QSize(75, 50);
    // A thumbnail is stored unturned like its picture, and the orientation applies to both. This
    // one is already upright, so its 3:4 shape does not match the stored 4:3 and it must be passed
    // over.
    QTest::newRow("thumbnail of a turned picture stored turned")
        << photo << encoded(marked(120, 160, thumbnailColour)) << 0u << 90 << fit(75) << false << QSize(56, 75);
    QTest::newRow("garbage after the start marker") << photo << QByteArray("\xFF\xD8\xFF\xE0garbage") + QByteArray(500, 'g')
                                                    << 0u << 0 << fit(75) << false << QSize(75, 56);
    // FF DA opens the scan data, so what is left has a valid header with the right size but no
    // picture. A look at the header alone would accept it.
    QTest::newRow("cut after its header") << photo << thumb.left(thumb.indexOf("\xFF\xDA")) << 0u << 0
                                          << fit(75) << false << QSize(75, 56);
    // Some rows can be decoded here before the data ends. A thumbnail that is only partly there
    // must not be shown; the picture itself is read instead.
    QTest::newRow("cut inside its picture data") << photo << thumb.left(thumb.indexOf("\xFF\xDA") + 200) << 0u
                                                 << 0 << fit(75) << false << QSize(75, 56);
    QTest::newRow("progressive") << photo << progressiveJpeg(marked(160, 120, thumbnailColour)) << 0u << 0 << fit(75)
                                 << true << QSize(75, 56);
    QTest::newRow("progressive, last scan 400 times") << photo << scanBomb(progressiveJpeg(marked(160, 120, thumbnailColour)), 400)
                                                      << 0u << 0 << fit(75) << false << QSize(75, 56);
    // Both claimed sizes, here and in the next row, are exactly 4:3 like the picture, so a wrong
    // shape cannot be the reason they are refused.
    QTest::newRow("claiming 64000 x 48000") << photo << jpegClaiming(64000, 48000) << 0u << 0 << fit(75)
                                            << false << QSize(75, 56);
    QTest::newRow("claiming 1200 x 900, more than any thumbnail") << photo << jpegClaiming(1200, 900) << 0u << 0
                                                                 << fit(75) << false << QSize(75, 56);
    QTest::newRow("larger than its picture") << QSize(120, 90) << thumb << 0u << 0 << fit(75) << false
                                             << QSize(75, 56);
    // Adding any length of 256 or more to this offset wraps round in 32 bits and would look like a
    // small, valid end position.
    QTest::newRow("offset past the block") << photo << thumb << 0xFFFFFF00u << 0 << fit(75) << false
                                           << QSize(75, 56);
    QTest::newRow("offset into the directory") << photo << thumb << 8u << 0 << fit(75) << false
                                               << QSize(75, 56);
    // A cover request sets a least size, not an exact one: the thumbnail comes back at its own 160
    // x 120 instead of being scaled to the area.
    QTest::newRow("cover, covered") << photo << thumb << 0u << 0 << PictureRequest::cover({100, 100})
                                    << true << QSize(160, 120);
    QTest::newRow("cover, turned") << photo << thumb << 0u << 90 << PictureRequest::cover({100, 100})
                                   << true << QSize(120, 160);
    // The picture is itself narrower than 1920. It comes back whole and is not enlarged to reach
    // the area.
    QTest::newRow("cover, not covered") << photo << thumb << 0u << 0 << PictureRequest::cover({1920, 1080})
                                        << false << QSize(1600, 1200);
    QTest::newRow("full size") << photo << thumb << 0u << 0 << PictureRequest::full() << false
                               << QSize(1600, 1200);
}

void tst_PictureReader::embeddedThumbnail()
{
    QFETCH(QSize, pictureSize);
    QFETCH(QByteArray, thumbnail);
    QFETCH(quint32, thumbnailOffset);
    QFETCH(int, orientation);
    QFETCH(PictureRequest, request);
    QFETCH(bool, fromThumbnail);
    QFETCH(QSize, size);
    Block block = photoBlock(QDateTime(QDate(2020, 5, 1), QTime(10, 0, 0)), exifValue(orientation), thumbnail);
    block.thumbnailOffset = thumbnailOffset;
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(writeFile(path, withExif(encoded(marked(pictureSize.width(), pictureSize.height(), pictureColour)), block)));

    const Picture picture = readPicture(path, request);
    QCOMPARE(picture.failure, Failure::None);
    QCOMPARE(picture.fromEmbeddedThumbnail, fromThumbnail);
    QCOMPARE(picture.image.size(), size);
    // Even when the pixels come from the thumbnail, the size reported must be the picture's own.
    QCOMPARE(picture.size, orientation % 180 ? pictureSize.transposed() : pictureSize);
    QCOMPARE(picture.orientation, orientation);
    // Upright, and from where it claims to come.
    const QPoint side = colourSide(picture.image, orientation);
    const QRgb shown = picture.image.pixel(side);
    QVERIFY2(isNear(shown, fromThumbnail ? thumbnailColour : pictureColour, 24), colourText(shown));
}

void tst_PictureReader::reducedDecoding_data()
{
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<PictureRequest>("request");
    QTest::addColumn<QSize>("size");
    const QSize large(4000, 3000);
    // Half of 4000 x 3000 still covers the area, a quarter (1000 x 750) would not.
    QTest::newRow("screen: half") << large << 0 << PictureRequest::cover({1920, 1080}) << QSize(2000, 1500);
    // Upright the picture is 3000 x 4000, which fits the screen at 810 x 1080. A quarter, 750 x
    // 1000, falls short of that, so half is expected.
    QTest::newRow("screen, turned: half") << large << 90 << PictureRequest::cover({1920, 1080}) << QSize(1500, 2000);
    QTest::newRow("small screen: quarter") << large << 0 << PictureRequest::cover({800, 600}) << QSize(1000, 750);
    // One pixel more on each side than a quarter offers, which is enough to require the next
    // larger step.
    QTest::newRow("just above a quarter: half") << large << 0 << PictureRequest::cover({1001, 751}) << QSize(2000, 1500);
    // A sixteenth, 250 x 187, would still cover this area, but the expected reduction stops at an
    // eighth.
    QTest::newRow("tiny area: an eighth") << large << 0 << PictureRequest::cover({100, 100}) << QSize(500, 375);
    QTest::newRow("larger than the picture: whole") << QSize(800, 600) << 0 << PictureRequest::cover({1920, 1080})
                                                    << QSize(800, 600);
    // What has to be covered is the picture as fitted into the area, 200 x 150, not the area
    // itself, so 191 rows are enough. The quarter sides are rounded down: 1023 / 4 gives 255 and
    // 767 / 4 gives 191.
    QTest::newRow("sides not divisible") << QSize(1023, 767) << 0 << PictureRequest::cover({200, 200})
                                         << QSize(255, 191);
    QTest::newRow("full") << large << 270 << PictureRequest::full() << QSize(3000, 4000);
}

// The DCT-scaled route: the smallest reduction that still covers what was asked.
void tst_PictureReader::reducedDecoding()
{
    QFETCH(QSize, pictureSize);
    QFETCH(int, orientation);
    QFETCH(PictureRequest, request);
    QFETCH(QSize, size);
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    // Encoding a large picture takes longer than reading it: once per size.
    static QHash<QPair<int, int>, QByteArray> encodings;
    // The lookup adds an empty entry for a new size, and the reference lets the encoding below be
    // stored straight into it.
    QByteArray &encoding = encodings[{pictureSize.width(), pictureSize.height()}];
    if (encoding.isEmpty())
        encoding = encoded(gradient(pictureSize.width(), pictureSize.height()), "JPEG", 80);
    // The EXIF block goes into a copy. Rows of the same size but another orientation share the
    // stored encoding, which must stay without one.
    QByteArray jpeg = encoding;
    if (orientation != 0)
        jpeg = withExif(jpeg, photoBlock({}, exifValue(orientation)));
    QVERIFY(writeFile(path, jpeg));
    const Picture picture = readPicture(path, request);
    QCOMPARE(picture.image.size(), size);
    QCOMPARE(picture.size, orientation % 180 ? pictureSize.transposed() : pictureSize);
}

void tst_PictureReader::limits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: a large picture made on first use
    QTest::addColumn<int>("box");
    QTest::addColumn<QSize>("size");         // invalid: no picture
    QTest::addColumn<Failure>("failure");
    QTest::newRow("48 megapixel JPEG") << "large.jpg" << QByteArray() << 75 << QSize(75, 56) << Failure::None;
    QTest::newRow("48 megapixel PNG") << "large.png" << QByteArray() << 200 << QSize(200, 150) << Failure::None;
    QTest::newRow("size not a multiple of 8")
        << "odd.jpg" << encoded(gradient(1023, 767)) << 75 << QSize(75, 56) << Failure::None;
    // In proportion the height would be 75 / 3000 of a pixel and round to nothing; it has to stay
    // at least 1.
    QTest::newRow("a strip of one pixel keeps it")
        << "strip.png" << encoded(gradient(3000, 1), "PNG") << 75 << QSize(75, 1) << Failure::None;
    // Unlike a cover request, fitting into a box also scales up: 30 x 20 becomes 75 x 50.
    QTest::newRow("smaller than the box is enlarged")
        << "small.jpg" << encoded(gradient(30, 20)) << 75 << QSize(75, 50) << Failure::None;
    QTest::newRow("JPEG claiming 900 megapixels") << "huge.jpg" << jpegClaiming(30000, 30000)
                                                  << 75 << QSize() << Failure::TooLarge;
    // The product is 10,000,000,000 pixels, more than 32 bits hold, so a check multiplying in 32
    // bits would see a much smaller number.
    QTest::newRow("PNG claiming 100000 x 100000") << "huge.png" << pngClaiming(100000, 100000)
                                                  << 75 << QSize() << Failure::TooLarge;
    QTest::newRow("GIF canvas of 4 megapixels") << "canvas.gif" << gifCanvas(2000, 2000) << 75
                                               << QSize(75, 75) << Failure::None;
    QTest::newRow("GIF canvas its data cannot paint") << "canvas.gif" << gifCanvas(8193, 12289) << 75
                                                     << QSize() << Failure::TooLarge;
    QTest::newRow("GIF frame its data cannot paint") << "frame.gif" << gifCanvas(16000, 16000, 16000, 16000)
                                                    << 75 << QSize() << Failure::TooLarge;
    QTest::newRow("progressive JPEG") << "progressive.jpg" << progressiveJpeg(gradient(640, 480)) << 75
                                      << QSize(75, 56) << Failure::None;
    // Every scan a pass over the picture: refused before Qt's reader takes them all.
    QTest::newRow("progressive JPEG, last scan 2000 times")
        << "bomb.jpg" << scanBomb(progressiveJpeg(gradient(640, 480)), 2000) << 75 << QSize() << Failure::CannotDecode;
    // It opens with the JPEG start marker, so a glance at the first two bytes takes it for a JPEG
    // and the failure comes only from decoding.
    QTest::newRow("not a picture") << "junk.jpg" << QByteArray("\xff\xd8junk", 6) << 75 << QSize()
                                   << Failure::CannotDecode;
    // The content "-" tells limits() to write no file at all.
    QTest::newRow("missing") << "gone.jpg" << QByteArray("-") << 75 << QSize() << Failure::CannotOpen;
    // The picture itself is fine; the request is at fault, and the failure has to say so instead
    // of blaming the file.
    QTest::newRow("empty box") << "odd.jpg" << encoded(gradient(64, 48)) << 0 << QSize() << Failure::BadRequest;
}

void tst_PictureReader::limits()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, box);
    QFETCH(QSize, size);
    QFETCH(Failure, failure);
    TempFolder folder;
    QString path = folder.filePath(name);
    if (content.isEmpty())
        path = largeFile(name);
    else if (content != "-")
        QVERIFY(writeFile(path, content));
    QVERIFY(!path.isEmpty());
    // Qt keeps this limit for the whole process. If the reader changes it for one picture it has
    // to put it back, on the failing paths as well, or later readers elsewhere would run with the
    // wrong limit.
    const int limit = QImageReader::allocationLimit();

    const Picture picture = readPicture(path, PictureRequest::fitInside(box));
    QCOMPARE(picture.failure, failure);
    // A null image reports 0 x 0, while the QSize() in the failing rows is -1 x -1, so the
    // expected value is translated first.
    QCOMPARE(picture.image.size(), size.isValid() ? size : QSize(0, 0));
    QCOMPARE(QImageReader::allocationLimit(), limit);
}

// Every camera sample gives its size and orientation from its truth table, and its
// picture keeps that shape, whichever route it took: a camera's thumbnail with black
// bands (a 4:3 thumbnail of a 3:2 picture) must not be taken.
void tst_PictureReader::cameraSamples_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("box");
    QFile truth(samples + QStringLiteral("/truth.tsv"));
    QVERIFY2(truth.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(truth.fileName()));
    // Columns are found by their heading, so the table may gain columns or change their order as
    // long as these four names stay.
    const QList<QByteArray> header = truth.readLine().trimmed().split('\t');
    const qsizetype file = header.indexOf("file"), orientation = header.indexOf("orientation_degrees"),
                    width = header.indexOf("width"), height = header.indexOf("height");
    QVERIFY(file >= 0 && orientation >= 0 && width >= 0 && height >= 0);
    while (!truth.atEnd()) {
        const QList<QByteArray> row = truth.readLine().trimmed().split('\t');
        // Besides blank lines this skips rows whose last cells are empty: trimming takes trailing
        // tabs off as well, which leaves the row shorter than the header. Such a sample is not
        // tested, and nothing reports it.
        if (row.size() < header.size())
            continue;
        for (int box : {75, 200}) {
            QTest::addRow("%s at %d", row.at(file).constData(), box)
                << QString::fromUtf8(row.at(file)) << row.at(orientation).toInt()
                << QSize(row.at(width).toInt(), row.at(height).toInt()) << box;
        }
    }
}

void tst_PictureReader::cameraSamples()
{
    QFETCH(QString, name);
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(int, box);
    TempFolder folder;
    QVERIFY(folder.copyIn(samples + u'/' + name));

    const Picture picture = readPicture(folder.filePath(name), PictureRequest::fitInside(box));
    QVERIFY(!picture.isNull());
    // The table holds the stored width and height, so a quarter turn swaps them before the
    // comparison.
    const QSize upright = orientation == 90 || orientation == 270 ? size.transposed() : size;
    QCOMPARE(picture.size, upright);
    QCOMPARE(picture.orientation, orientation);
    QCOMPARE(std::max(picture.image.width(), picture.image.height()), box);
    // The shape survives the reduced decoding or the thumbnail, and the fitting: to a
    // pixel of rounding, and for a thumbnail within its 2 % besides.
    const double expected = double(upright.width()) / upright.height();
    const double got = double(picture.image.width()) / picture.image.height();
    // A relative allowance of two pixels on the shorter side. At 75 x 56 it is 0.036, or 0.056
    // with the thumbnail's share. A 4:3 thumbnail of a 3:2 picture is off by 0.16 where 1.5 *
    // 0.056 = 0.084 is allowed, so it would fail.
    const double slack = 2.0 / std::min(picture.image.width(), picture.image.height())
                         + (picture.fromEmbeddedThumbnail ? 0.02 : 0.0);
    QVERIFY2(std::abs(got - expected) <= expected * slack,
             qPrintable(QStringLiteral("%1x%2 for %3x%4%5").arg(picture.image.width()).arg(picture.image.height())
                            .arg(upright.width()).arg(upright.height())
                            .arg(picture.fromEmbeddedThumbnail ? " from its thumbnail" : "")));
}

// A name that is not UTF-8 is opened by its bytes: its orientation is read and its
// thumbnail taken like any other's.
void tst_PictureReader::nameByExactBytes()
{
    TempFolder folder;
    // The byte 0xfc on its own is not valid UTF-8. The path is therefore put together as bytes and
    // the file created with the system call, since going through a QString could change the name.
    const QByteArray bytes = QFile::encodeName(folder.path()) + "/Urlaub_M\xfcnchen.jpg";
    const QByteArray content = withExif(encoded(marked(1600, 1200, pictureColour)),
                                        photoBlock({}, 6, encoded(marked(160, 120, thumbnailColour))));
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);

    // The decoded name has to lead back to exactly the same bytes, or the reader would look for a
    // file that does not exist.
    const Picture picture = readPicture(decodeFileName(bytes), PictureRequest::fitInside(75));
    QCOMPARE(picture.failure, Failure::None);
    // Shows that the EXIF block was found under this name too. Had only the picture been opened,
    // the size could still be right, but not the source.
    QVERIFY(picture.fromEmbeddedThumbnail);
    QCOMPARE(picture.orientation, 90);
    QCOMPARE(picture.image.size(), QSize(56, 75));
}

void tst_PictureReader::placeholderIcon_data()
{
    QTest::addColumn<QImage>("icon"); // a null image stands for a file that is no picture
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<QColor>>("colours");

    QImage stripes(8, 8, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
    // Each 4 x 4 block holds eight of each: 2040 * 235 / (16 * 255) = 117.
    QTest::newRow("stripes averaged and dimmed")
        << stripes << 2 << 235 << QList<QPoint>{{0, 0}, {1, 1}}
        << QList<QColor>{{117, 0, 117}, {117, 0, 117}};

    // Blocks are 4 wide and 2 high here, so each lies within one colour and nothing mixes.
    // Brightness 255 leaves the colours as they are.
    QImage halves(8, 4, QImage::Format_RGB32);
    halves.fill(QColor(0, 0, 255));
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            halves.setPixel(x, y, qRgb(200, 100, 50));
    QTest::newRow("blocks keep their colours, squeezed to a square")
        << halves << 2 << 255 << QList<QPoint>{{0, 1}, {1, 0}}
        << QList<QColor>{{200, 100, 50}, {0, 0, 255}};

    // Pixels are picked by i * 2 / 5, which gives 0, 0, 0, 1, 1 for the five positions. The centre
    // (2, 2) therefore shows the top left pixel, red at 255 * 235 / 255 = 235.
    QImage quadrants(2, 2, QImage::Format_RGB32);
    quadrants.setPixel(0, 0, qRgb(255, 0, 0));
    quadrants.setPixel(1, 0, qRgb(0, 255, 0));
    quadrants.setPixel(0, 1, qRgb(0, 0, 255));
    quadrants.setPixel(1, 1, qRgb(255, 255, 0));
    QTest::newRow("smaller than the size samples pixels")
        << quadrants << 5 << 235 << QList<QPoint>{{0, 0}, {4, 0}, {0, 4}, {4, 4}, {2, 2}}
        << QList<QColor>{{235, 0, 0}, {0, 235, 0}, {0, 0, 235}, {235, 235, 0}, {235, 0, 0}};

    // Tall enough for blocks but not wide enough: 2 / 4 would make them zero pixels wide. Column 3
    // has to read source column 3 * 2 / 4 = 1, the blue one.
    QImage narrow(2, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        narrow.setPixel(0, y, qRgb(255, 0, 0));
        narrow.setPixel(1, y, qRgb(0, 0, 255));
    }
    QTest::newRow("narrower than the size")
        << narrow << 4 << 255 << QList<QPoint>{{0, 0}, {3, 3}}
        << QList<QColor>{{255, 0, 0}, {0, 0, 255}};

    // The gray is expected exactly as Qt defines it, although the row asks for brightness 235: the
    // fallback is not dimmed.
    QTest::newRow("not a picture gives gray")
        << QImage() << 6 << 235 << QList<QPoint>{{0, 0}, {5, 5}}
        << QList<QColor>{QColor(Qt::gray), QColor(Qt::gray)};
}

void tst_PictureReader::placeholderIcon()
{
    QFETCH(QImage, icon);
    QFETCH(int, size);
    QFETCH(int, brightness);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<QColor>, colours);
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("icon.png"));
    // PNG loses nothing, so the colours below can be compared exactly. The null icon becomes a
    // text file under a .png name instead.
    QVERIFY(icon.isNull() ? writeFile(path, "no picture here") : icon.save(path, "PNG"));

    QPixmap pixmap;
    loadPlaceholderIcon(path, pixmap, size, brightness);
    // The result is square at the size asked for, whatever the shape of the icon, and also when
    // the file could not be read.
    QCOMPARE(pixmap.size(), QSize(size, size));
    const QImage result = pixmap.toImage();
    for (qsizetype i = 0; i < points.size(); ++i)
        QCOMPARE(QColor(result.pixel(points.at(i))), colours.at(i));
}

// QPixmap needs a GUI application object, which this macro creates before it runs the tests.
QTEST_MAIN(tst_PictureReader)
#include "tst_picturereader.moc"
