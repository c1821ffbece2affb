// The slideshow's pixel passes as functions of images: sampling and averaging read a turned
// picture as upright, blocks stay inside the picture, the smoothing's weights and edges.
#include "slideshow/picturepasses.h"

#include <QTest>
#include <QTransform>

namespace {

// Every pixel different, so a pixel from the wrong place shows.
QImage numbered(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 20, y * 20, (x + y) * 10));
    }
    return image;
}

// A row of grays from a list.
QImage grays(const QList<int> &values, int height = 1)
{
    QImage image(int(values.size()), height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < int(values.size()); ++x)
            image.setPixel(x, y, qRgb(values[x], values[x], values[x]));
    }
    return image;
}

QList<int> redsOf(const QImage &image, int row)
{
    QList<int> reds;
    for (int x = 0; x < image.width(); ++x)
        reds << qRed(image.pixel(x, row));
    return reds;
}

} // namespace

class tst_PicturePasses : public QObject
{
    Q_OBJECT

private slots:
    void turnedReadUpright_data();
    void turnedReadUpright();
    void sampling_data();
    void sampling();
    void averaging_data();
    void averaging();
    void smoothing_data();
    void smoothing();
};

void tst_PicturePasses::turnedReadUpright_data()
{
    QTest::addColumn<int>("turn");
    for (int turn : {0, 90, 180, 270})
        QTest::addRow("%d", turn) << turn;
}

// At the upright size, sampling and averaging blocks of one give the picture turned.
void tst_PicturePasses::turnedReadUpright()
{
    QFETCH(int, turn);
    const QImage stored = numbered(5, 3);
    const QImage expected = stored.transformed(QTransform().rotate(turn));
    QImage sampled(expected.size(), QImage::Format_RGB32);
    sampleAll(stored, turn, sampled);
    QCOMPARE(sampled, expected);
    QImage averaged(expected.size(), QImage::Format_RGB32);
    averageColumns(stored, turn, 1, averaged, 0, averaged.width());
    QCOMPARE(averaged, expected);
}

void tst_PicturePasses::sampling_data()
{
    QTest::addColumn<QList<int>>("source");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("halved: every second pixel") << QList<int>{0, 10, 20, 30} << 2 << QList<int>{0, 20};
    QTest::newRow("doubled: each pixel twice") << QList<int>{0, 10} << 4 << QList<int>{0, 0, 10, 10};
    QTest::newRow("uneven: i * 5 / 3") << QList<int>{0, 10, 20, 30, 40} << 3 << QList<int>{0, 10, 30};
}

void tst_PicturePasses::sampling()
{
    QFETCH(QList<int>, source);
    QFETCH(int, width);
    QFETCH(QList<int>, expected);
    QImage target(width, 2, QImage::Format_RGB32);
    target.fill(Qt::red);
    const QImage picture = grays(source, 2);
    sampleRows(picture, 0, sampledColumns(picture.width(), width), target, 1, 5); // clipped to the target
    QCOMPARE(redsOf(target, 1), expected);
    QCOMPARE(target.pixel(0, 0), QColor(Qt::red).rgb()); // rows outside the range untouched
}

void tst_PicturePasses::averaging_data()
{
    QTest::addColumn<QImage>("source");
    QTest::addColumn<int>("block");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("expected"); // the target's first row
    QTest::newRow("blocks of two") << grays({0, 10, 20, 40}) << 2 << QSize(2, 1) << QList<int>{5, 30};
    QTest::newRow("blocks of three") << grays({0, 30, 60, 90, 120, 150}) << 3 << QSize(2, 1) << QList<int>{30, 120};
    // The last block would reach past the right edge: the pixels there are averaged.
    QTest::newRow("last block clipped") << grays({0, 30, 60, 90}) << 3 << QSize(2, 1) << QList<int>{30, 75};
    // Blocks reach below the last row: the rows there are averaged.
    QTest::newRow("clipped below") << grays({0, 100}, 2) << 3 << QSize(1, 1) << QList<int>{50};
}

void tst_PicturePasses::averaging()
{
    QFETCH(QImage, source);
    QFETCH(int, block);
    QFETCH(QSize, size);
    QFETCH(QList<int>, expected);
    QImage target(size, QImage::Format_RGB32);
    averageColumns(source, 0, block, target, 0, size.width());
    QCOMPARE(redsOf(target, 0), expected);
}

void tst_PicturePasses::smoothing_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<int>>("expected"); // the column, top to bottom
    QImage dot(3, 3, QImage::Format_RGB32);
    dot.fill(Qt::black);
    dot.setPixel(1, 1, qRgb(255, 255, 255));
    // 255 weighed 16, 4 and 1 of 36.
    QTest::newRow("centre column of a dot") << dot << 1 << QList<int>{28, 113, 28};
    QTest::newRow("edge column of a dot") << dot << 0 << QList<int>{7, 28, 7};
    // Edges repeated: a uniform picture stays as it is up to its corners.
    QImage uniform(2, 2, QImage::Format_RGB32);
    uniform.fill(qRgb(90, 90, 90));
    QTest::newRow("uniform, at the edge") << uniform << 1 << QList<int>{90, 90};
}

void tst_PicturePasses::smoothing()
{
    QFETCH(QImage, image);
    QFETCH(int, column);
    QFETCH(QList<int>, expected);
    std::vector<QRgb> out(size_t(image.height()));
    smoothedColumn(image, column, out.data());
    QList<int> reds;
    for (QRgb pixel : out)
        reds << qRed(pixel);
    QCOMPARE(reds, expected);
}

QTEST_MAIN(tst_PicturePasses)
#include "tst_picturepasses.moc"
