// The slideshow's fit, zoom and overlay arithmetic.
#include "core/slideshowgeometry.h"

#include <QTest>

Q_DECLARE_METATYPE(ZoomView)

class tst_SlideshowGeometry : public QObject
{
    Q_OBJECT

private slots:
    void fit_data();
    void fit();
    void deviceScreen_data();
    void deviceScreen();
    void blockSize_data();
    void blockSize();
    void zoomSteps_data();
    void zoomSteps();
    void overlay();
};

void tst_SlideshowGeometry::fit_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("fitted");
    QTest::addColumn<QPoint>("offset");
    // On a 1920 x 1080 screen.
    QTest::newRow("4000 x 3000, narrower than the screen") << QSize(4000, 3000) << QSize(1440, 1080) << QPoint(240, 0);
    QTest::newRow("800 x 600 is enlarged") << QSize(800, 600) << QSize(1440, 1080) << QPoint(240, 0);
    QTest::newRow("6000 x 4000") << QSize(6000, 4000) << QSize(1620, 1080) << QPoint(150, 0);
    QTest::newRow("panorama, wider") << QSize(8000, 2000) << QSize(1920, 480) << QPoint(0, 300);
    QTest::newRow("the screen's shape") << QSize(3840, 2160) << QSize(1920, 1080) << QPoint(0, 0);
    QTest::newRow("turned, 3000 x 4000") << QSize(3000, 4000) << QSize(810, 1080) << QPoint(555, 0);
    QTest::newRow("1 x 2000 keeps a pixel") << QSize(1, 2000) << QSize(1, 1080) << QPoint(959, 0);
    QTest::newRow("5000 x 1 keeps a pixel") << QSize(5000, 1) << QSize(1920, 1) << QPoint(0, 539);
    // w * H alone is 65535 * 1080 * ...: products beyond 32 bits.
    QTest::newRow("65535 x 65535") << QSize(65535, 65535) << QSize(1080, 1080) << QPoint(420, 0);
    QTest::newRow("2000000000 x 3") << QSize(2000000000, 3) << QSize(1920, 1) << QPoint(0, 539);
    QTest::newRow("empty picture") << QSize(0, 100) << QSize(1, 1) << QPoint(0, 0);
}

void tst_SlideshowGeometry::fit()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, fitted);
    QFETCH(QPoint, offset);
    const FittedPicture got = fitPicture(picture, QSize(1920, 1080));
    QCOMPARE(got.size, fitted);
    QCOMPARE(got.offset, offset);
}

void tst_SlideshowGeometry::deviceScreen_data()
{
    QTest::addColumn<QSize>("logical");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("device");
    QTest::newRow("100 %") << QSize(1920, 1080) << 1.0 << QSize(1920, 1080);
    QTest::newRow("200 %") << QSize(1920, 1080) << 2.0 << QSize(3840, 2160);
    QTest::newRow("150 %") << QSize(1920, 1080) << 1.5 << QSize(2880, 1620);
    QTest::newRow("125 %, rounded") << QSize(1366, 768) << 1.25 << QSize(1708, 960);
    QTest::newRow("no ratio counts as 1") << QSize(1920, 1080) << 0.0 << QSize(1920, 1080);
    QTest::newRow("an empty screen keeps a pixel") << QSize(0, 0) << 2.0 << QSize(1, 1);
}

void tst_SlideshowGeometry::deviceScreen()
{
    QFETCH(QSize, logical);
    QFETCH(double, ratio);
    QFETCH(QSize, device);
    QCOMPARE(deviceScreenSize(logical, ratio), device);
}

void tst_SlideshowGeometry::blockSize_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("fitted");
    QTest::addColumn<int>("block");
    QTest::newRow("4000 to 1440, rounded up") << 4000 << 1440 << 3;
    QTest::newRow("800 to 1440") << 800 << 1440 << 1;
    QTest::newRow("3000 to 1500, exact") << 3000 << 1500 << 2;
    QTest::newRow("fitted width 0") << 3000 << 0 << 1;
}

void tst_SlideshowGeometry::blockSize()
{
    QFETCH(int, source);
    QFETCH(int, fitted);
    QFETCH(int, block);
    QCOMPARE(averagingBlockSize(source, fitted), block);
}

// A sequence of commands on a 4000 x 3000 picture fitted to 1440 x 1080, each row with
// the view it calls for and the zoom size after it.
void tst_SlideshowGeometry::zoomSteps_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QList<ZoomView>>("views");
    QTest::addColumn<QList<QSize>>("sizes");
    using V = QList<ZoomView>;
    using S = QList<QSize>;
    const ZoomView Z = ZoomView::Zoomed, F = ZoomView::Fitted, U = ZoomView::Unchanged;
    QTest::newRow("in, in, out, out") << QSize(4000, 3000) << "iioo" << V{Z, Z, Z, F}
                                      << S{{2160, 1620}, {3240, 2430}, {2160, 1620}, {1440, 1080}};
    QTest::newRow("out without a zoom") << QSize(4000, 3000) << "o" << V{U} << S{{}};
    QTest::newRow("fit width, wider than fitted") << QSize(4000, 3000) << "w" << V{Z} << S{{1900, 1425}};
    QTest::newRow("fit height, not larger") << QSize(4000, 3000) << "h" << V{F} << S{{1413, 1060}};
    QTest::newRow("in after fit height starts from the fitted size") << QSize(4000, 3000) << "hi" << V{F, Z}
                                                                     << S{{1413, 1060}, {2160, 1620}};
    // The fifth step would be 10935 x 8200, beyond 50 megapixels: refused, the fourth stays.
    QTest::newRow("ceiling") << QSize(4000, 3000) << "iiiii" << V{Z, Z, Z, Z, U}
                             << S{{2160, 1620}, {3240, 2430}, {4860, 3645}, {7290, 5467}, {7290, 5467}};
    QTest::newRow("strip fit width past the ceiling") << QSize(1, 5000) << "w" << V{U} << S{{}};
    QTest::newRow("line fit width keeps a pixel") << QSize(5000, 1) << "w" << V{F} << S{{1900, 1}};
}

void tst_SlideshowGeometry::zoomSteps()
{
    QFETCH(QSize, picture);
    QFETCH(QString, commands);
    QFETCH(QList<ZoomView>, views);
    QFETCH(QList<QSize>, sizes);
    const QSize fitted = fitPicture(picture, QSize(1920, 1080)).size;
    ZoomState state;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        ZoomView view = ZoomView::Unchanged;
        switch (commands.at(i).toLatin1()) {
        case 'i': view = zoomIn(state, fitted); break;
        case 'o': view = zoomOut(state, fitted); break;
        case 'w': view = zoomFitWidth(state, fitted, picture, 1900); break;
        case 'h': view = zoomFitHeight(state, fitted, picture, 1060); break;
        }
        QCOMPARE(view, views.at(i));
        QCOMPARE(state.size, sizes.at(i));
        if (view != ZoomView::Unchanged)
            QCOMPARE(state.active, view == ZoomView::Zoomed);
    }
}

void tst_SlideshowGeometry::overlay()
{
    const OverlayLayout layout = overlayLayout(1920, 1080);
    QCOMPARE(layout.fontPixelSize, 1920 / 30 + 5);
    QCOMPARE(layout.fileNamePixelSize, 1920 / 57 + 5);
    QCOMPARE(layout.outlineOuter, 5);
    QCOMPARE(layout.outlineInner, 3);
    QCOMPARE(layout.datePosition, QPoint(13, 180));
    QCOMPARE(layout.descriptionPosition, QPoint(13, 900));
    QCOMPARE(layout.fileNamePosition, QPoint(13, 945));
    QCOMPARE(layout.outlineOffsets.size(), 16);
    QCOMPARE(layout.fileNameOffsets.size(), 8);
    QVERIFY(!layout.fileNameOffsets.contains(QPoint(0, 0)));
    QVERIFY(layout.outlineOffsets.contains(QPoint(-3, 5)) && layout.outlineOffsets.contains(QPoint(5, 0)));
}

QTEST_GUILESS_MAIN(tst_SlideshowGeometry)
#include "tst_slideshowgeometry.moc"
