// The thumbnail list: placeholders, thumbnails made one per step, the cache and its renames,
// and the preview decoder it shares with the first-and-last view.
#include "slideshow/imageselectionview.h"

#include "core/appdir.h"
#include "core/settings.h"
#include "tests/support/tempfolder.h"
#include "tests/support/placeholdericons.h"
#include "tests/support/testsettings.h"

#include <QBuffer>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

const QString samples = QStringLiteral(KESTRUNE_SAMPLES_DIR);

// The icon files beside the "program".
using PlaceholderIcons::solid;
const QColor imageIconColour = PlaceholderIcons::imageColour;
const QColor audioIconColour = PlaceholderIcons::audioColour;
const QColor videoIconColour = PlaceholderIcons::videoColour;
const QColor otherIconColour = PlaceholderIcons::otherColour;

QColor dimmed(const QColor &colour)
{
    return QColor(colour.red() * 235 / 255, colour.green() * 235 / 255, colour.blue() * 235 / 255);
}

// Photos of distinct solid colours, so that a thumbnail tells which file it came from.
const QList<QColor> photoColours{{220, 0, 0}, {220, 0, 220}, {0, 200, 200}, {240, 140, 0},
                                 {90, 40, 160}};

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, width, height);
    fill.setColorAt(0, Qt::darkBlue);
    fill.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), fill);
    return image;
}

QByteArray encoded(const QImage &image, const char *format, int quality = 95)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A JPEG whose EXIF block holds only an Orientation entry, inserted right after SOI.
QByteArray withOrientation(const QByteArray &jpeg, quint16 orientation)
{
    QByteArray app1 = QByteArray::fromHex("ffe10022") + QByteArray("Exif\0\0", 6)
                      + QByteArray::fromHex("49492a0008000000" // little-endian TIFF, IFD 0 at 8
                                            "0100" "1201" "0300" "01000000"); // 1 entry: SHORT x1
    app1 += char(orientation & 0xff);
    app1 += QByteArray::fromHex("000000" "00000000"); // value padding, no next IFD
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// A small baseline JPEG whose frame header claims width x height; the data behind it is
// the small picture's, so a decoder that believes the header runs out of data.
QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QByteArray jpeg = encoded(solid(Qt::red, 16, 16), "JPEG");
    const qsizetype sof = jpeg.indexOf(QByteArray::fromHex("ffc0"));
    if (sof < 0)
        return {};
    qToBigEndian(height, jpeg.data() + sof + 5);
    qToBigEndian(width, jpeg.data() + sof + 7);
    return jpeg;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray length(4, 0);
    qToBigEndian(quint32(data.size()), length.data());
    QByteArray crc(4, 0);
    qToBigEndian(crc32(type + data), crc.data());
    return length + type + data + crc;
}

// A PNG header claiming width x height (8-bit RGB), an empty IDAT and the end.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray header(13, 0);
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header)
           + pngChunk("IDAT", {}) + pngChunk("IEND", {});
}

// JPEG rounding moves a solid colour by a step or two.
bool isNear(QRgb pixel, const QColor &expected, int tolerance = 8)
{
    return qAbs(qRed(pixel) - expected.red()) <= tolerance
           && qAbs(qGreen(pixel) - expected.green()) <= tolerance
           && qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

QImage iconImage(const QListWidgetItem *item)
{
    const QIcon icon = item->icon();
    const QList<QSize> sizes = icon.availableSizes();
    return sizes.isEmpty() ? QImage() : icon.pixmap(sizes.first()).toImage();
}

QRgb centreOf(const QImage &image)
{
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

QByteArray colourText(QRgb pixel)
{
    return QByteArray::number(qRed(pixel)) + ',' + QByteArray::number(qGreen(pixel)) + ','
           + QByteArray::number(qBlue(pixel));
}

// Counts the queued calls the view receives; every step reaches it as one.
class QueuedCallCounter : public QObject
{
public:
    explicit QueuedCallCounter(QObject *watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
};

// Calls back after every new icon of an item, once the current step has returned.
template<typename F>
void afterEachIcon(ImageSelectionView &view, QObject *context, F callback)
{
    QObject::connect(view.model(), &QAbstractItemModel::dataChanged, context,
                     [context, callback](const QModelIndex &, const QModelIndex &,
                                         const QList<int> &roles) {
                         if (roles.contains(Qt::DecorationRole))
                             QMetaObject::invokeMethod(context, callback, Qt::QueuedConnection);
                     });
}

struct PhotoFolder
{
    TempFolder folder;
    QDir dir{folder.path()};
    QStringList names;

    explicit PhotoFolder(int count)
    {
        for (int i = 0; i < count; ++i) {
            names.append(QStringLiteral("photo%1.jpg").arg(i + 1));
            if (!solid(photoColours.at(i)).save(folder.filePath(names.last()), "JPEG", 95))
                qWarning("cannot write %s", qPrintable(names.last()));
        }
    }
};

} // namespace

class tst_ImageSelectionView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void placeholderIcon_data();
    void placeholderIcon();
    void placeholdersFirstThenThumbnailsInOrder();
    void reselectionComesFromCache();
    void newContentDropsOldTasks_data();
    void newContentDropsOldTasks();
    void placeholderByKind_data();
    void placeholderByKind();
    void missingIconGivesGray();
    void previewOrientation_data();
    void previewOrientation();
    void cameraPhotoUpright();
    void renameThumbnails_data();
    void renameThumbnails();
    void resetIcons();
    void destroyedWhileWorking_data();
    void destroyedWhileWorking();
    void previewLimits_data();
    void previewLimits();
    void largePhotoGetsThumbnail();
    void cameraSamples_data();
    void cameraSamples();

private:
    QString largeFile(const QString &name);

    QTemporaryDir m_icons;
    QTemporaryDir m_large;
};

void tst_ImageSelectionView::initTestCase()
{
    isolateSettings();
    QVERIFY(m_icons.isValid());
    QVERIFY(m_large.isValid());
    QVERIFY(PlaceholderIcons::install(m_icons));
}

void tst_ImageSelectionView::cleanupTestCase()
{
    setAppDirForTesting({});
}

void tst_ImageSelectionView::init()
{
    clearSettings();
}

// Pictures too large to make for every test; made on first use.
QString tst_ImageSelectionView::largeFile(const QString &name)
{
    const QString path = m_large.filePath(name);
    if (QFile::exists(path))
        return path;
    const QImage picture = gradient(8000, 6000);
    // PNG quality 80 is zlib level 1: fast, and the gradient still packs well.
    if (!picture.save(path, name.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG", 80))
        return {};
    return path;
}

void tst_ImageSelectionView::placeholderIcon_data()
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

    QImage halves(8, 4, QImage::Format_RGB32);
    halves.fill(QColor(0, 0, 255));
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            halves.setPixel(x, y, qRgb(200, 100, 50));
    QTest::newRow("blocks keep their colours, squeezed to a square")
        << halves << 2 << 255 << QList<QPoint>{{0, 1}, {1, 0}}
        << QList<QColor>{{200, 100, 50}, {0, 0, 255}};

    QImage quadrants(2, 2, QImage::Format_RGB32);
    quadrants.setPixel(0, 0, qRgb(255, 0, 0));
    quadrants.setPixel(1, 0, qRgb(0, 255, 0));
    quadrants.setPixel(0, 1, qRgb(0, 0, 255));
    quadrants.setPixel(1, 1, qRgb(255, 255, 0));
    QTest::newRow("smaller than the size samples pixels")
        << quadrants << 5 << 235 << QList<QPoint>{{0, 0}, {4, 0}, {0, 4}, {4, 4}, {2, 2}}
        << QList<QColor>{{235, 0, 0}, {0, 235, 0}, {0, 0, 235}, {235, 235, 0}, {235, 0, 0}};

    QImage narrow(2, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        narrow.setPixel(0, y, qRgb(255, 0, 0));
        narrow.setPixel(1, y, qRgb(0, 0, 255));
    }
    QTest::newRow("narrower than the size")
        << narrow << 4 << 255 << QList<QPoint>{{0, 0}, {3, 3}}
        << QList<QColor>{{255, 0, 0}, {0, 0, 255}};

    QTest::newRow("not a picture gives gray")
        << QImage() << 6 << 235 << QList<QPoint>{{0, 0}, {5, 5}}
        << QList<QColor>{QColor(Qt::gray), QColor(Qt::gray)};
}

void tst_ImageSelectionView::placeholderIcon()
{
    QFETCH(QImage, icon);
    QFETCH(int, size);
    QFETCH(int, brightness);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<QColor>, colours);
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("icon.png"));
    QVERIFY(icon.isNull() ? writeFile(path, "no picture here") : icon.save(path, "PNG"));

    QPixmap pixmap;
    loadPlaceholderIcon(path, pixmap, size, brightness);
    QCOMPARE(pixmap.size(), QSize(size, size));
    const QImage result = pixmap.toImage();
    for (qsizetype i = 0; i < points.size(); ++i)
        QCOMPARE(QColor(result.pixel(points.at(i))), colours.at(i));
}

void tst_ImageSelectionView::placeholdersFirstThenThumbnailsInOrder()
{
    PhotoFolder photos(5);
    ImageSelectionView view(photos.dir);
    QueuedCallCounter calls(&view);
    QList<int> changedRows;
    QList<int> callsAtChange;
    connect(view.model(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &topLeft, const QModelIndex &, const QList<int> &roles) {
                if (roles.contains(Qt::DecorationRole)) {
                    changedRows.append(topLeft.row());
                    callsAtChange.append(calls.count);
                }
            });

    view.setFiles(photos.names);
    QCOMPARE(view.count(), 5);
    for (int row = 0; row < 5; ++row) {
        const QRgb shown = centreOf(iconImage(view.item(row)));
        QVERIFY2(isNear(shown, dimmed(imageIconColour)), colourText(shown));
    }

    QTRY_VERIFY(view.isIdle());
    QCOMPARE(changedRows, (QList<int>{0, 1, 2, 3, 4}));
    for (int i = 1; i < 5; ++i)
        QVERIFY2(callsAtChange.at(i) > callsAtChange.at(i - 1), "two thumbnails in one step");
    for (int row = 0; row < 5; ++row) {
        const QRgb shown = centreOf(iconImage(view.item(row)));
        QVERIFY2(isNear(shown, photoColours.at(row)), colourText(shown));
        QCOMPARE(view.cachedThumbnail(photos.names.at(row)).size(), QSize(75, 56));
    }
}

void tst_ImageSelectionView::reselectionComesFromCache()
{
    PhotoFolder photos(2);
    ImageSelectionView view(photos.dir);
    view.setFiles(photos.names);
    QTRY_VERIFY(view.isIdle());
    view.setFiles({QStringLiteral("clip.mp4")});
    QTRY_VERIFY(view.isIdle());

    // With the files gone, only the cache can give the thumbnails back.
    for (const QString &name : std::as_const(photos.names))
        QVERIFY(QFile::remove(photos.folder.filePath(name)));
    view.setFiles(photos.names);
    QVERIFY(view.isIdle()); // nothing left to decode
    for (int row = 0; row < 2; ++row) {
        const QRgb shown = centreOf(iconImage(view.item(row)));
        QVERIFY2(isNear(shown, photoColours.at(row)), colourText(shown));
    }
}

enum class Interruption { SetFiles, ClearThenSetFiles, ClearOnly, ResetIcons };

void tst_ImageSelectionView::newContentDropsOldTasks_data()
{
    QTest::addColumn<Interruption>("interruption");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("firstStaysCached");
    QTest::newRow("new selection") << Interruption::SetFiles << 1 << true;
    QTest::newRow("clear, then new selection") << Interruption::ClearThenSetFiles << 1 << true;
    QTest::newRow("clear alone") << Interruption::ClearOnly << 0 << true;
    QTest::newRow("icon size changed") << Interruption::ResetIcons << 0 << false;
}

void tst_ImageSelectionView::newContentDropsOldTasks()
{
    QFETCH(Interruption, interruption);
    QFETCH(int, items);
    QFETCH(bool, firstStaysCached);
    PhotoFolder photos(5);
    ImageSelectionView view(photos.dir);
    QObject context;
    bool interrupted = false;
    afterEachIcon(view, &context, [&] {
        if (interrupted)
            return;
        interrupted = true;
        const QStringList other{QStringLiteral("sound.mp3")};
        switch (interruption) {
        case Interruption::SetFiles: view.setFiles(other); break;
        case Interruption::ClearThenSetFiles: view.clear(); view.setFiles(other); break;
        case Interruption::ClearOnly: view.clear(); break;
        case Interruption::ResetIcons: view.resetIcons(); break;
        }
    });

    view.setFiles(photos.names);
    QTRY_VERIFY(interrupted && view.isIdle());
    QCOMPARE(view.count(), items);
    QCOMPARE(!view.cachedThumbnail(photos.names.first()).isNull(), firstStaysCached);
    for (int i = 1; i < 5; ++i)
        QVERIFY2(view.cachedThumbnail(photos.names.at(i)).isNull(), qPrintable(photos.names.at(i)));
}

void tst_ImageSelectionView::placeholderByKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: no such file
    QTest::addColumn<QColor>("iconColour");
    QTest::newRow("video") << "clip.MP4" << QByteArray("x") << videoIconColour;
    QTest::newRow("audio") << "sound.mp3" << QByteArray("x") << audioIconColour;
    QTest::newRow("other") << "notes.txt" << QByteArray("x") << otherIconColour;
    QTest::newRow("damaged image") << "broken.jpg" << QByteArray("not a picture") << imageIconColour;
    QTest::newRow("missing image") << "gone.jpg" << QByteArray() << imageIconColour;
    QTest::newRow("absurd size claimed") << "huge.jpg" << jpegClaiming(30000, 30000)
                                         << imageIconColour;
}

void tst_ImageSelectionView::placeholderByKind()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QColor, iconColour);
    TempFolder folder;
    if (!content.isEmpty())
        QVERIFY(writeFile(folder.filePath(name), content));
    QDir dir(folder.path());
    ImageSelectionView view(dir);

    view.setFiles({name});
    QTRY_VERIFY(view.isIdle());
    QCOMPARE(view.count(), 1);
    const QImage shown = iconImage(view.item(0));
    QCOMPARE(shown.size(), QSize(75, 75));
    QVERIFY2(isNear(centreOf(shown), dimmed(iconColour)), colourText(centreOf(shown)));
    QVERIFY(view.cachedThumbnail(name).isNull());
}

void tst_ImageSelectionView::missingIconGivesGray()
{
    QTemporaryDir icons;
    for (const char *name : {"icon-image.jpg", "icon-audio.jpg", "icon-default.jpg"})
        QVERIFY(QFile::copy(m_icons.filePath(QString::fromLatin1(name)),
                            icons.filePath(QString::fromLatin1(name))));
    setAppDirForTesting(icons.path());
    const auto restore = qScopeGuard([this] { setAppDirForTesting(m_icons.path()); });
    TempFolder folder;
    QDir dir(folder.path());
    ImageSelectionView view(dir);

    view.setFiles({QStringLiteral("clip.mp4"), QStringLiteral("sound.wav")});
    QCOMPARE(QColor(centreOf(iconImage(view.item(0)))), QColor(Qt::gray));
    QVERIFY(isNear(centreOf(iconImage(view.item(1))), dimmed(audioIconColour)));
}

void tst_ImageSelectionView::previewOrientation_data()
{
    QTest::addColumn<int>("orientation"); // the EXIF value, 0 for no EXIF block
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("dark");   // where the stored picture's left (black) half ends up
    QTest::addColumn<QPoint>("bright");
    QTest::newRow("no EXIF") << 0 << QSize(40, 20) << QPoint(5, 10) << QPoint(35, 10);
    QTest::newRow("normal") << 1 << QSize(40, 20) << QPoint(5, 10) << QPoint(35, 10);
    QTest::newRow("180") << 3 << QSize(40, 20) << QPoint(35, 10) << QPoint(5, 10);
    QTest::newRow("90 clockwise") << 6 << QSize(20, 40) << QPoint(10, 5) << QPoint(10, 35);
    QTest::newRow("270 clockwise") << 8 << QSize(20, 40) << QPoint(10, 35) << QPoint(10, 5);
}

void tst_ImageSelectionView::previewOrientation()
{
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(QPoint, dark);
    QFETCH(QPoint, bright);
    QImage stored = solid(Qt::white, 160, 80);
    QPainter(&stored).fillRect(0, 0, 80, 80, Qt::black);
    QByteArray jpeg = encoded(stored, "JPEG");
    if (orientation != 0)
        jpeg = withOrientation(jpeg, quint16(orientation));
    TempFolder folder;
    QVERIFY(writeFile(folder.filePath(QStringLiteral("turned.jpg")), jpeg));

    const QImage preview = loadPreviewImage(folder.filePath(QStringLiteral("turned.jpg")), 40);
    QCOMPARE(preview.size(), size);
    QVERIFY2(qGray(preview.pixel(dark)) < 40, colourText(preview.pixel(dark)));
    QVERIFY2(qGray(preview.pixel(bright)) > 215, colourText(preview.pixel(bright)));
}

void tst_ImageSelectionView::cameraPhotoUpright()
{
    TempFolder folder;
    QVERIFY(folder.copyIn(samples + QStringLiteral("/Nikon D40.jpg")));
    QDir dir(folder.path());
    ImageSelectionView view(dir);
    view.setFiles({QStringLiteral("Nikon D40.jpg")});
    QTRY_VERIFY(view.isIdle());
    // 3008 x 2000 stored, orientation 90: upright it is portrait.
    QCOMPARE(view.cachedThumbnail(QStringLiteral("Nikon D40.jpg")).size(), QSize(49, 75));
    QCOMPARE(iconImage(view.item(0)).size(), QSize(49, 75));
}

void tst_ImageSelectionView::renameThumbnails_data()
{
    using L = QStringList;
    QTest::addColumn<L>("cached");    // files made and thumbnailed, in photo colour order
    QTest::addColumn<L>("oldNames");
    QTest::addColumn<L>("newNames");
    QTest::addColumn<L>("shown");
    QTest::addColumn<QList<int>>("colours"); // photo colour index, -1 for the placeholder

    const QString ten = QStringLiteral("2020.01.01-10.00.00.jpg");
    const QString eleven = QStringLiteral("2020.01.01-11.00.00.jpg");
    const QString twelve = QStringLiteral("2020.01.01-12.00.00.jpg");
    QTest::newRow("shift by an hour") << L{ten, eleven} << L{ten, eleven} << L{eleven, twelve}
                                      << L{ten, eleven, twelve} << QList<int>{-1, 0, 1};
    QTest::newRow("shift listed latest first") << L{ten, eleven} << L{eleven, ten}
                                               << L{twelve, eleven} << L{ten, eleven, twelve}
                                               << QList<int>{-1, 0, 1};
    QTest::newRow("swap") << L{"a.jpg", "b.jpg"} << L{"a.jpg", "b.jpg"} << L{"b.jpg", "a.jpg"}
                          << L{"a.jpg", "b.jpg"} << QList<int>{1, 0};
    QTest::newRow("uncached file takes a stale name")
        << L{"c.jpg"} << L{"a.jpg"} << L{"c.jpg"} << L{"c.jpg"} << QList<int>{-1};
}

void tst_ImageSelectionView::renameThumbnails()
{
    QFETCH(QStringList, cached);
    QFETCH(QStringList, oldNames);
    QFETCH(QStringList, newNames);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, colours);
    TempFolder folder;
    for (qsizetype i = 0; i < cached.size(); ++i)
        QVERIFY(solid(photoColours.at(i)).save(folder.filePath(cached.at(i)), "JPEG", 95));
    QDir dir(folder.path());
    ImageSelectionView view(dir);
    view.setFiles(cached);
    QTRY_VERIFY(view.isIdle());
    for (const QString &name : std::as_const(cached))
        QVERIFY(!view.cachedThumbnail(name).isNull());
    view.setFiles({});

    view.renameThumbnails(oldNames, newNames);
    // With the files gone, what shows comes from the cache or is a placeholder.
    for (const QString &name : std::as_const(cached))
        QVERIFY(QFile::remove(folder.filePath(name)));
    view.setFiles(shown);
    QTRY_VERIFY(view.isIdle());
    for (int row = 0; row < shown.size(); ++row) {
        const QColor expected = colours.at(row) < 0 ? dimmed(imageIconColour)
                                                    : photoColours.at(colours.at(row));
        const QRgb pixel = centreOf(iconImage(view.item(row)));
        QVERIFY2(isNear(pixel, expected), qPrintable(shown.at(row) + ": " + colourText(pixel)));
    }
}

void tst_ImageSelectionView::resetIcons()
{
    PhotoFolder photos(1);
    const QString photo = photos.names.first();
    ImageSelectionView view(photos.dir);
    view.setFiles({photo});
    QTRY_VERIFY(view.isIdle());
    QVERIFY(!view.cachedThumbnail(photo).isNull());

    writeImageIconSize(40);
    view.resetIcons();
    QCOMPARE(view.count(), 0);
    QCOMPARE(view.iconSize(), QSize(40, 40));
    QVERIFY(view.cachedThumbnail(photo).isNull());

    view.setFiles({photo, QStringLiteral("clip.mp4")});
    QCOMPARE(iconImage(view.item(0)).size(), QSize(40, 40));
    QVERIFY(isNear(centreOf(iconImage(view.item(0))), dimmed(imageIconColour)));
    QCOMPARE(iconImage(view.item(1)).size(), QSize(40, 40));
    QVERIFY(isNear(centreOf(iconImage(view.item(1))), dimmed(videoIconColour)));
    QTRY_VERIFY(view.isIdle());
    QCOMPARE(view.cachedThumbnail(photo).size(), QSize(40, 30));
}

void tst_ImageSelectionView::destroyedWhileWorking_data()
{
    QTest::addColumn<int>("thumbnailsMade");
    QTest::newRow("before the first step") << 0;
    QTest::newRow("between thumbnails") << 2;
}

// What this catches is a crash: a step thread destroyed while it runs aborts the process,
// and a step reaching a destroyed view is a use after free.
void tst_ImageSelectionView::destroyedWhileWorking()
{
    QFETCH(int, thumbnailsMade);
    PhotoFolder photos(5);
    auto view = std::make_unique<ImageSelectionView>(photos.dir);
    QObject context;
    int made = 0;
    bool wasIdle = true;
    afterEachIcon(*view, &context, [&] {
        if (++made == thumbnailsMade) {
            wasIdle = view->isIdle();
            view.reset();
        }
    });
    view->setFiles(photos.names);
    if (thumbnailsMade == 0) {
        wasIdle = view->isIdle();
        view.reset();
    }
    QTRY_VERIFY(!view);
    QVERIFY(!wasIdle);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(made, thumbnailsMade);
}

void tst_ImageSelectionView::previewLimits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: a large picture made on first use
    QTest::addColumn<int>("box");
    QTest::addColumn<QSize>("size");         // invalid: no preview
    QTest::newRow("48 megapixel JPEG") << "large.jpg" << QByteArray() << 75 << QSize(75, 56);
    QTest::newRow("48 megapixel PNG") << "large.png" << QByteArray() << 200 << QSize(200, 150);
    QTest::newRow("size not a multiple of 8")
        << "odd.jpg" << encoded(gradient(1023, 767), "JPEG") << 75 << QSize(75, 56);
    QTest::newRow("smaller than the box is enlarged")
        << "small.jpg" << encoded(gradient(30, 20), "JPEG") << 75 << QSize(75, 50);
    QTest::newRow("JPEG claiming 900 megapixels") << "huge.jpg" << jpegClaiming(30000, 30000)
                                                  << 75 << QSize();
    QTest::newRow("PNG claiming 100000 x 100000") << "huge.png" << pngClaiming(100000, 100000)
                                                  << 75 << QSize();
    QTest::newRow("not a picture") << "junk.jpg" << QByteArray("\xff\xd8junk", 6) << 75 << QSize();
    QTest::newRow("empty box") << "odd.jpg" << encoded(gradient(64, 48), "JPEG") << 0 << QSize();
}

void tst_ImageSelectionView::previewLimits()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, box);
    QFETCH(QSize, size);
    TempFolder folder;
    QString path = folder.filePath(name);
    if (content.isEmpty())
        path = largeFile(name);
    else
        QVERIFY(writeFile(path, content));
    QVERIFY(!path.isEmpty());
    const int limit = QImageReader::allocationLimit();

    const QImage preview = loadPreviewImage(path, box);
    QCOMPARE(preview.size(), size.isValid() ? size : QSize(0, 0));
    QCOMPARE(QImageReader::allocationLimit(), limit);
}

void tst_ImageSelectionView::largePhotoGetsThumbnail()
{
    const QString path = largeFile(QStringLiteral("large.jpg"));
    QVERIFY(!path.isEmpty());
    QDir dir(QFileInfo(path).absolutePath());
    ImageSelectionView view(dir);
    view.setFiles({QStringLiteral("large.jpg")});
    QTRY_VERIFY(view.isIdle());
    QCOMPARE(view.cachedThumbnail(QStringLiteral("large.jpg")).size(), QSize(75, 56));
}


// Every camera sample decodes at the size its truth table gives, and its preview keeps
// that shape, turned upright by the EXIF orientation.
void tst_ImageSelectionView::cameraSamples_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QFile truth(samples + QStringLiteral("/truth.tsv"));
    QVERIFY2(truth.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(truth.fileName()));
    const QList<QByteArray> header = truth.readLine().trimmed().split('\t');
    const qsizetype file = header.indexOf("file"), orientation = header.indexOf("orientation_degrees"),
                    width = header.indexOf("width"), height = header.indexOf("height");
    QVERIFY(file >= 0 && orientation >= 0 && width >= 0 && height >= 0);
    while (!truth.atEnd()) {
        const QList<QByteArray> row = truth.readLine().trimmed().split('\t');
        if (row.size() < header.size())
            continue;
        const QString name = QString::fromUtf8(row.at(file));
        QTest::newRow(row.at(file).constData())
            << name << row.at(orientation).toInt() << QSize(row.at(width).toInt(), row.at(height).toInt());
    }
}

void tst_ImageSelectionView::cameraSamples()
{
    QFETCH(QString, name);
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QVERIFY(QFile::copy(samples + u'/' + name, path));

    QImageReader reader(path);
    reader.setAutoTransform(false);
    QCOMPARE(reader.read().size(), size);

    const QImage preview = loadPreviewImage(path, 200);
    QVERIFY(!preview.isNull());
    const QSize upright = orientation == 90 || orientation == 270 ? size.transposed() : size;
    QCOMPARE(std::max(preview.width(), preview.height()), 200);
    // The shape survives the reduced decoding and the fitting, to a pixel of rounding.
    const double expected = double(upright.width()) / upright.height();
    const double got = double(preview.width()) / preview.height();
    QVERIFY2(std::abs(got - expected) <= expected * 2.0 / std::min(preview.width(), preview.height()),
             qPrintable(QStringLiteral("%1x%2 for %3x%4").arg(preview.width()).arg(preview.height())
                            .arg(upright.width()).arg(upright.height())));
}

QTEST_MAIN(tst_ImageSelectionView)
#include "tst_imageselectionview.moc"
