// File names as exact bytes: the lossless text form and opening files by it.
#include "core/filepath.h"
#include "tests/support/tempfolder.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class tst_FilePath : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void namesThatShowAlikeStayApart();
    void typedTextEncodesAsUtf8();
    void opensByExactBytes();
    void refusesWhatIsNoPlainFile();
};

void tst_FilePath::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("IMG_0001.jpg") << QStringLiteral("IMG_0001.jpg");
    QTest::newRow("utf-8") << QByteArray("Olympus \xce\xbc.JPG") << QString::fromUtf8("Olympus \xce\xbc.JPG");
    QTest::newRow("four-byte utf-8") << QByteArray("\xf0\x9f\x93\xb7.jpg") << QString::fromUtf8("\xf0\x9f\x93\xb7.jpg");
    QTest::newRow("latin-1") << QByteArray("Urlaub_M\xfcnchen.jpg")
                             << QStringLiteral("Urlaub_M") + QChar(0xDCFC) + QStringLiteral("nchen.jpg");
    QTest::newRow("two stray bytes") << QByteArray("bad\xff\xfe.jpg")
                                     << QStringLiteral("bad") + QChar(0xDCFF) + QChar(0xDCFE) + QStringLiteral(".jpg");
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << QStringLiteral("a") + QChar(0xDCC0) + QChar(0xDCAF);
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80")
                                       << QString() + QChar(0xDCED) + QChar(0xDCA0) + QChar(0xDC80);
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80")
                                    << QString() + QChar(0xDCF4) + QChar(0xDC90) + QChar(0xDC80) + QChar(0xDC80);
    QTest::newRow("cut sequence at the end") << QByteArray("x\xe2\x82")
                                             << QStringLiteral("x") + QChar(0xDCE2) + QChar(0xDC82);
    QTest::newRow("valid after invalid") << QByteArray("\xff\xc3\xa9")
                                         << QString() + QChar(0xDCFF) + QChar(0x00E9);
}

void tst_FilePath::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeFileName(bytes), text);
    QCOMPARE(encodeFileName(text), bytes);
}

void tst_FilePath::namesThatShowAlikeStayApart()
{
    // Qt's own decoding turns both into the same text; here they stay two names.
    const QString stray = decodeFileName(QByteArray("bad\xff\xfe.jpg"));
    const QString real = decodeFileName(QByteArray("bad\xef\xbf\xbd\xef\xbf\xbd.jpg"));
    QVERIFY(stray != real);
    QCOMPARE(QFile::decodeName(QByteArray("bad\xff\xfe.jpg")), real); // the fault avoided
}

void tst_FilePath::typedTextEncodesAsUtf8()
{
    // A lone surrogate that no decoded name holds (a high one) is no byte of a name.
    QCOMPARE(encodeFileName(QString() + QChar(0xD800) + QStringLiteral("a")), QByteArray("\xef\xbf\xbd" "a"));
    const QString typed = QString::fromUtf8("Br\xc3\xbc" "cke-\xe6\x9d\xb1\xe4\xba\xac.jpg");
    QCOMPARE(encodeFileName(typed), typed.toUtf8());
}

void tst_FilePath::opensByExactBytes()
{
    TempFolder folder;
    const QByteArray latin1 = QFile::encodeName(folder.path()) + "/Urlaub_M\xfcnchen.jpg";
    const QByteArray twin = QFile::encodeName(folder.path()) + "/Urlaub_M\xef\xbf\xbdnchen.jpg";
    for (const auto &[path, content] : {std::pair{latin1, QByteArray("latin-1")}, std::pair{twin, QByteArray("twin")}}) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
        ::close(fd);
    }
    QFile file;
    QVERIFY(openForReading(file, decodeFileName(latin1)));
    QCOMPARE(file.readAll(), QByteArray("latin-1"));
    QVERIFY(openForReading(file, decodeFileName(twin)));
    QCOMPARE(file.readAll(), QByteArray("twin"));
    QVERIFY(!openForReading(file, folder.filePath(QStringLiteral("missing.jpg"))));
    QVERIFY(!file.isOpen());
}

void tst_FilePath::refusesWhatIsNoPlainFile()
{
    TempFolder folder;
    const QString fifo = folder.filePath(QStringLiteral("pipe.jpg"));
    QCOMPARE(::mkfifo(encodeFileName(fifo).constData(), 0600), 0);
    // Without O_NONBLOCK this would block for ever, and the test's time limit would end it.
    QCOMPARE(openForReadingFd(fifo), -1);
    QCOMPARE(openForReadingFd(folder.path()), -1);
}

QTEST_GUILESS_MAIN(tst_FilePath)
#include "tst_filepath.moc"
