// Thumbnails and the first-and-last pictures on a high-density screen: made at the screen's
// own pixels (the logical size times the device pixel ratio) and marked with that ratio, so
// that each of their pixels lands on one of the screen's. CTest runs this at the ratios 2
// and 1.5 (QT_SCALE_FACTOR); a picture made at the logical size would be enlarged by the
// painter and look soft.
#include "slideshow/firstandlastimageview.h"
#include "slideshow/imageselectionview.h"

#include "tests/support/placeholdericons.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"

#include <QLabel>
#include <QTest>

namespace {

// Black and white stripes, 4:3: a picture with detail for the view to fit.
QImage stripes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        const QRgb colour = (x / 8) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, colour);
    }
    return image;
}

} // namespace

class tst_ThumbnailsDensity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void thumbnailAtDevicePixels();
    void firstAndLastAtDevicePixels();

private:
    PlaceholderIcons::Folder m_icons;
    qreal m_ratio = 1;
};

void tst_ThumbnailsDensity::initTestCase()
{
    isolateSettings();
    QVERIFY(m_icons.install());
    QWidget probe;
    probe.show();
    m_ratio = probe.devicePixelRatioF();
    QVERIFY2(m_ratio > 1, "run with QT_SCALE_FACTOR above 1");
}

void tst_ThumbnailsDensity::thumbnailAtDevicePixels()
{
    TempFolder folder;
    QVERIFY(stripes(1200, 900).save(folder.filePath(QStringLiteral("stripes.jpg")), "JPEG", 95));
    QDir dir(folder.path());
    ImageSelectionView view(dir);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFiles({QStringLiteral("stripes.jpg")});
    QTRY_VERIFY(view.isIdle());

    const QPixmap thumbnail = view.cachedThumbnail(QStringLiteral("stripes.jpg"));
    const int side = qRound(75 * m_ratio);
    QCOMPARE(thumbnail.size(), QSize(side, side * 3 / 4));
    QCOMPARE(thumbnail.devicePixelRatio(), m_ratio);
    // The memory budget counts the larger image.
    QVERIFY(view.cachedBytes() >= qint64(side) * (side * 3 / 4) * 4);
}

void tst_ThumbnailsDensity::firstAndLastAtDevicePixels()
{
    TempFolder folder;
    QVERIFY(stripes(1200, 900).save(folder.filePath(QStringLiteral("stripes.jpg")), "JPEG", 95));
    QDir dir(folder.path());
    FirstAndLastImageView view(dir);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.showFirst(QStringLiteral("stripes.jpg"));
    const QPixmap shown = view.findChild<QLabel *>(QStringLiteral("firstImageLabel"))->pixmap();
    const int side = qRound(200 * m_ratio);
    QCOMPARE(shown.size(), QSize(side, side * 3 / 4));
    QCOMPARE(shown.devicePixelRatio(), m_ratio);
    QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(200, 150));
}

QTEST_MAIN(tst_ThumbnailsDensity)
#include "tst_thumbnailsdensity.moc"
