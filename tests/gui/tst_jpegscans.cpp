// Counting a JPEG's scans from its markers: as many as a decoder meets, from bytes and
// from a file alike, and a walk that stops early where it can.
#include "core/jpegscans.h"

#include "tests/support/tempfolder.h"
#include "tests/support/testpictures.h"

#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace TestPictures;

class tst_JpegScans : public QObject
{
    Q_OBJECT

private slots:
    void counted_data();
    void counted();
};

void tst_JpegScans::counted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("scans");
    const QByteArray baseline = encoded(gradient(64, 48));
    const QByteArray progressive = progressiveJpeg(gradient(64, 48));
    QImage gray(64, 48, QImage::Format_Grayscale8);
    gray.fill(100);
    QTest::newRow("baseline") << baseline << 1;
    // libjpeg's progressive script: 10 scans for colour, 6 for gray.
    QTest::newRow("progressive") << progressive << 10;
    QTest::newRow("progressive gray") << progressiveJpeg(gray) << 6;
    QTest::newRow("last scan 5 times more") << scanBomb(progressive, 5) << 15;
    // The count stops past the limit.
    QTest::newRow("last scan 5000 times more") << scanBomb(progressive, 5000) << kMaximumJpegScans + 1;
    // Restart markers, fill bytes and stuffed bytes are data, not scans.
    QByteArray filled = progressive;
    filled.insert(filled.indexOf(QByteArray::fromHex("ffda")), QByteArray::fromHex("ffffff"));
    QTest::newRow("fill bytes before a marker") << filled << 10;
    QTest::newRow("cut in its third scan") << progressive.left(progressive.indexOf(QByteArray::fromHex("ffda"),
        progressive.indexOf(QByteArray::fromHex("ffda"), progressive.indexOf(QByteArray::fromHex("ffda")) + 2) + 2) + 6)
                                           << 3;
    QTest::newRow("no JPEG") << QByteArray("GIF89a....") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("segment length below 2") << QByteArray::fromHex("ffd8ffe00001ffda") << 0;
}

void tst_JpegScans::counted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, scans);
    QCOMPARE(jpegScanCount(bytes), scans);
    QCOMPARE(hasTooManyJpegScans(bytes), scans > kMaximumJpegScans);

    TempFolder folder;
    QVERIFY(writeFile(folder.filePath("scans.jpg"), bytes));
    const int fd = ::open(QFile::encodeName(folder.filePath("scans.jpg")).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(jpegScanCount(fd), scans);
    QCOMPARE(::lseek(fd, 0, SEEK_CUR), off_t(0)); // the reader that follows starts at the beginning
    ::close(fd);

    // The same JPEG inside a larger file (a raw's preview), counted as a file of its own.
    QVERIFY(writeFile(folder.filePath("inside.raw"), QByteArray(100, '\xFF') + bytes + QByteArray::fromHex("ffdaffda")));
    const int inside = ::open(QFile::encodeName(folder.filePath("inside.raw")).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(inside >= 0);
    QCOMPARE(jpegScanCount(inside, 100, quint64(bytes.size())), scans);
    ::close(inside);
}

QTEST_MAIN(tst_JpegScans)
#include "tst_jpegscans.moc"
