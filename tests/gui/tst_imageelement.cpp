// A slideshow picture prepared in steps: its fit, its passes and states, what it holds
// once prepared, its zoomed views, and the current picture going first.
#include "slideshow/imageelement.h"

#include "slideshow/fullscreenwindow.h"
#include "tests/support/exifwriter.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testpictures.h"
#include "tests/support/testsettings.h"

#include <QSignalSpy>
#include <QStyle>
#include <QTest>

using namespace TestPictures;

namespace {

const QSize kScreen(1920, 1080);

// Black and white pixels in turn on every row and column: any block average is mid-gray,
// any single pixel black or white.
QImage checkerboard(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return image;
}

bool waitPrepared(const ImageElement &element)
{
    return QTest::qWaitFor([&] { return !element.isBusy(); }, 20000);
}

} // namespace

class tst_ImageElement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolateSettings(); }
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().size() <= 1); }

    void prepared_data();
    void prepared();
    void averagingAndSmoothing_data();
    void averagingAndSmoothing();
    void blocksStayInsideThePicture();
    void firstViewFromThumbnail();
    void undecodable();
    void zoom();
    void currentPictureFirst();
    void everyStripeOnTheScreen();
};

void tst_ImageElement::prepared_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<quint16>("exifOrientation");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("fitted");
    QTest::addColumn<QPoint>("offset");
    QTest::newRow("reduced, decoded at half size") << QSize(3200, 2400) << quint16(1) << QSize(3200, 2400)
                                                   << QSize(1440, 1080) << QPoint(240, 0);
    QTest::newRow("enlarged") << QSize(800, 600) << quint16(1) << QSize(800, 600) << QSize(1440, 1080)
                              << QPoint(240, 0);
    QTest::newRow("turned 90 before the fit") << QSize(3200, 2400) << quint16(6) << QSize(2400, 3200)
                                              << QSize(810, 1080) << QPoint(555, 0);
    QTest::newRow("a line of one pixel") << QSize(4000, 1) << quint16(1) << QSize(4000, 1) << QSize(1920, 1)
                                         << QPoint(0, 539);
}

// Prepared without being current: the picture's own size is kept, the fitted picture is
// made, and only that stays in memory.
void tst_ImageElement::prepared()
{
    QFETCH(QSize, stored);
    QFETCH(quint16, exifOrientation);
    QFETCH(QSize, picture);
    QFETCH(QSize, fitted);
    QFETCH(QPoint, offset);
    TempFolder folder;
    const QString path = folder.filePath("IMG_1.jpg");
    QVERIFY(writeFile(path, ExifWriter::withExif(encoded(halves(stored.width(), stored.height()), "JPEG", 80),
                                                 ExifWriter::photoBlock({}, exifOrientation))));
    FullScreenWindow window;
    window.setScreenSize(kScreen);
    QSignalSpy shown(&window, &FullScreenWindow::pictureChanged);
    ImageElement element(path, kScreen, &window);
    QCOMPARE(element.state(), ImageElement::Unloaded);
    QVERIFY(waitPrepared(element));

    QCOMPARE(element.state(), ImageElement::Done);
    QCOMPARE(element.pictureSize(), picture);
    QCOMPARE(element.fittedImage().size(), fitted);
    QCOMPARE(element.fittedOffset(), offset);
    QCOMPARE(element.pixelBytes(), element.fittedImage().sizeInBytes());
    QCOMPARE(shown.count(), 0); // not current: nothing shown
    // The black half is on the left when upright, the top when turned 90 clockwise
    // (a stored left edge becomes the top).
    const QImage &image = element.fittedImage();
    const QPoint black = exifOrientation == 6 ? QPoint(image.width() / 2, image.height() / 8)
                                              : QPoint(image.width() / 8, image.height() / 2);
    QVERIFY2(isNear(image.pixel(black), Qt::black, 24), colourText(image.pixel(black)));

    QVERIFY(element.activate());
    QCOMPARE(shown.count(), 1);
    QCOMPARE(window.surface()->pictureSize(), fitted);
    QCOMPARE(window.surface()->picturePosition(), offset);
}

void tst_ImageElement::averagingAndSmoothing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("reduced");
    // Twice the fitted size: every fitted pixel averages 2 x 2 pixels, half of them white.
    QTest::newRow("reduced: averaged") << QSize(2880, 2160) << true;
    // Enlarged: the preview repeats pixels, the smoothing mixes neighbours.
    QTest::newRow("enlarged: smoothed") << QSize(720, 540) << false;
}

// What the window is handed, as it is handed: the sampled preview first, then the picture
// once its pass went over every column, and nothing between.
void tst_ImageElement::averagingAndSmoothing()
{
    QFETCH(QSize, size);
    QFETCH(bool, reduced);
    TempFolder folder;
    const QString path = folder.filePath("board.png");
    QVERIFY(writeFile(path, encoded(checkerboard(size.width(), size.height()), "PNG")));
    FullScreenWindow window;
    window.setScreenSize(kScreen);
    ImageElement element(path, kScreen, &window);
    QList<ImageElement::State> states;
    QList<QImage> handed;
    connect(&window, &FullScreenWindow::pictureChanged, this, [&] {
        states << element.state();
        handed << element.fittedImage().copy();
    });
    QVERIFY(element.activate()); // current: the preview, then each refinement is shown
    QVERIFY(waitPrepared(element));
    QCOMPARE(element.state(), ImageElement::Done);

    const ImageElement::State pass = reduced ? ImageElement::Averaging : ImageElement::Smoothing;
    QCOMPARE(states, QList<ImageElement::State>({pass, pass}));
    const QImage &preview = handed.first();
    const QImage &image = element.fittedImage();
    QCOMPARE(handed.last(), image);
    QCOMPARE(image.size(), QSize(1440, 1080));
    // Away from the edges; every pixel of the preview is one of the board's, every pixel
    // of the refined picture is a mix.
    for (const QPoint at : {QPoint(1, 1), QPoint(700, 500), QPoint(1438, 1078)}) {
        QVERIFY2(qGray(preview.pixel(at)) == 0 || qGray(preview.pixel(at)) == 255, colourText(preview.pixel(at)));
        const int gray = qGray(image.pixel(at));
        if (reduced)
            QVERIFY2(qAbs(gray - 127) <= 1, colourText(image.pixel(at)));
        else
            QVERIFY2(gray > 20 && gray < 235, colourText(image.pixel(at)));
    }
    QCOMPARE(window.surface()->pictureSize(), QSize(1440, 1080));
}

// 2881 x 2160 is fitted to 1440 x 1080 with blocks of 3 pixels, which at the bottom row
// start two rows above the picture's end: they take the rows that are there.
void tst_ImageElement::blocksStayInsideThePicture()
{
    TempFolder folder;
    QImage uniform(2881, 2160, QImage::Format_RGB32);
    uniform.fill(qRgb(200, 100, 50));
    QVERIFY(writeFile(folder.filePath("uniform.png"), encoded(uniform, "PNG")));
    FullScreenWindow window;
    window.setScreenSize(kScreen);
    ImageElement element(folder.filePath("uniform.png"), kScreen, &window);
    QVERIFY(waitPrepared(element));
    const QImage &image = element.fittedImage();
    QCOMPARE(image.size(), QSize(1440, 1080));
    for (const QPoint at : {QPoint(0, 0), QPoint(1439, 0), QPoint(0, 1079), QPoint(1439, 1079), QPoint(700, 1079)})
        QCOMPARE(image.pixel(at), qRgb(200, 100, 50));
}

// Current before it was prepared: the camera's thumbnail shows at once, and the picture
// replaces it keeping its texts.
void tst_ImageElement::firstViewFromThumbnail()
{
    TempFolder folder;
    const QString name = QStringLiteral("2014.05.01-10.00.00-Italy-Rome.jpg");
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::blue);
    QImage picture(3200, 2400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QVERIFY(writeFile(folder.filePath(name), ExifWriter::withExif(encoded(picture, "JPEG", 80),
                                                                 ExifWriter::photoBlock({}, 1, encoded(thumbnail)))));
    FullScreenWindow window;
    window.setScreenSize(kScreen);
    ImageElement element(folder.filePath(name), kScreen, &window);
    QVERIFY(element.activate());
    FullScreenViewport *surface = window.surface();
    QVERIFY(surface->hasPicture());
    QCOMPARE(surface->pictureSize(), QSize(1440, 1080));
    const auto shownColour = [&] { return surface->grab(QRect(960, 540, 1, 1)).toImage().pixel(0, 0); };
    QVERIFY2(isNear(shownColour(), Qt::blue, 24), colourText(shownColour()));
    QCOMPARE(surface->description(), QStringLiteral("Italy - Rome"));

    QVERIFY(waitPrepared(element));
    QVERIFY2(isNear(shownColour(), Qt::white, 8), colourText(shownColour()));
    QCOMPARE(surface->description(), QStringLiteral("Italy - Rome"));
}

void tst_ImageElement::undecodable()
{
    TempFolder folder;
    QVERIFY(folder.add("broken.jpg", {}, "no picture at all"));
    FullScreenWindow window;
    window.setScreenSize(kScreen);
    ImageElement element(folder.filePath("broken.jpg"), kScreen, &window);
    QVERIFY(!element.activate());
    QCOMPARE(element.state(), ImageElement::Failed);
    element.zoomIn();
    QVERIFY(!window.surface()->hasPicture());
}

// From the fitted 1440 x 1080 of a 3200 x 2400 picture: the zoom steps, the view back to
// the fitted picture, and zooms that need more pixels than the fitted picture was made from.
void tst_ImageElement::zoom()
{
    TempFolder folder;
    const QString path = folder.filePath("IMG_1.jpg");
    QVERIFY(writeFile(path, encoded(halves(3200, 2400), "JPEG", 80)));
    FullScreenWindow window;
    window.setScreenSize(kScreen);
    ImageElement element(path, kScreen, &window);
    QVERIFY(element.activate());
    element.zoomIn(); // no fitted picture yet: nothing happens
    QVERIFY(!window.surface()->isZoomed());
    QVERIFY(waitPrepared(element));

    FullScreenViewport *surface = window.surface();
    const auto zoomedTo = [&](const QSize &size) {
        return QTest::qWaitFor([&] { return surface->isZoomed() && surface->pictureSize() == size; }, 20000);
    };
    element.zoomIn();
    QVERIFY(zoomedTo(QSize(2160, 1620)));
    element.zoomIn();
    QVERIFY(zoomedTo(QSize(3240, 2430))); // beyond the picture's own pixels: read whole
    QVERIFY(isNear(surface->grab(QRect(10, 10, 1, 1)).toImage().pixel(0, 0), Qt::black, 24));
    element.zoomOut();
    QVERIFY(zoomedTo(QSize(2160, 1620)));
    element.zoomOut();
    QVERIFY(!surface->isZoomed());
    QCOMPARE(surface->pictureSize(), QSize(1440, 1080));
    element.zoomOut(); // no zoom active: nothing
    QVERIFY(!surface->isZoomed());

    const int extent = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
    element.zoomFitWidth();
    QVERIFY(zoomedTo(QSize(1920 - extent, (1920 - extent) * 2400 / 3200)));
    element.zoomFitHeight(); // not larger than the fitted picture
    QVERIFY(!surface->isZoomed());

    element.deactivate();
    QCOMPARE(element.pixelBytes(), element.fittedImage().sizeInBytes());
}

// The current picture is prepared before the others: an element made earlier waits.
void tst_ImageElement::currentPictureFirst()
{
    TempFolder folder;
    for (const char *name : {"a.jpg", "b.jpg"})
        QVERIFY(writeFile(folder.filePath(name), encoded(halves(1600, 1200), "JPEG", 80)));
    FullScreenWindow window;
    window.setScreenSize(kScreen);
    ImageElement background(folder.filePath("a.jpg"), kScreen, &window);
    ImageElement current(folder.filePath("b.jpg"), kScreen, &window);
    QVERIFY(current.activate());
    QVERIFY(QTest::qWaitFor([&] { return current.state() == ImageElement::Done; }, 20000));
    // Not a step of it has run, not even the one already on its way when the current
    // picture came: it has read nothing yet.
    QCOMPARE(background.state(), ImageElement::Unloaded);
    QCOMPARE(background.pixelBytes(), 0);
    QVERIFY(waitPrepared(background));
    QCOMPARE(background.state(), ImageElement::Done);
}

// Fitted in the screen's device pixels and handed over with their ratio: a picture of
// one-pixel stripes as large as the screen's device pixels keeps every stripe on the
// screen. CTest runs this also with QT_SCALE_FACTOR 2 and 1.5.
void tst_ImageElement::everyStripeOnTheScreen()
{
    FullScreenWindow window;
    window.setScreenSize(kScreen);
    const qreal ratio = window.devicePixelRatioF();
    const QSize device = deviceScreenSize(kScreen, ratio);
    QImage stripes(device, QImage::Format_RGB32);
    for (int x = 0; x < device.width(); ++x) {
        for (int y = 0; y < device.height(); ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    TempFolder folder;
    QVERIFY(writeFile(folder.filePath("stripes.png"), encoded(stripes, "PNG")));
    ImageElement element(folder.filePath("stripes.png"), kScreen, &window);
    QVERIFY(element.activate());
    QVERIFY(waitPrepared(element));
    QCOMPARE(element.fittedImage().size(), device);
    QCOMPARE(element.fittedImage().devicePixelRatio(), ratio);
    QCOMPARE(window.surface()->pictureRatio(), ratio);

    // What the screen shows, in its device pixels: dark and light columns in turn.
    const QImage shown = window.surface()->grab(QRect(QPoint(0, 0), kScreen)).toImage();
    QCOMPARE(shown.size(), device);
    const int y = device.height() / 2;
    for (int x = device.width() / 2 - 200; x < device.width() / 2 + 200; ++x) {
        const int here = qGray(shown.pixel(x, y));
        const int next = qGray(shown.pixel(x + 1, y));
        QVERIFY2(qAbs(here - next) > 60, qPrintable(QStringLiteral("columns %1 and %2: %3 and %4 (ratio %5)")
                                                        .arg(x).arg(x + 1).arg(here).arg(next).arg(ratio)));
    }
}

QTEST_MAIN(tst_ImageElement)
#include "tst_imageelement.moc"
