// Media kinds: the three extension tables and the suffix tests over them.
#include "core/mediakinds.h"

#include <QTest>

class tst_MediaKinds : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void tables();
    void everyEntryNamesItsOwnKind();
};

void tst_MediaKinds::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("audio");

    QTest::newRow("camera jpeg in capitals") << "IMG_0001.JPG" << true << false << false;
    QTest::newRow("video in capitals") << "clip.MOV" << false << true << false;
    QTest::newRow("audio in mixed case") << "song.Mp3" << false << false << true;
    QTest::newRow("text file") << "notes.txt" << false << false << false;
    QTest::newRow("R3D as listed") << "scan.R3D" << true << false << false;
    QTest::newRow("R3D in lower case") << "scan.r3d" << true << false << false;
    QTest::newRow("two-dot extension") << "archive.drf.eip" << true << false << false;
    QTest::newRow("second half of it alone") << "x.eip" << false << false << false;
    QTest::newRow("jpeg in its own right") << "x.jpeg" << true << false << false;
    QTest::newRow("ra only at the very end") << "a.ram" << false << false << false;
    QTest::newRow("ra at the end") << "a.ra" << false << false << true;
    QTest::newRow("rm is video") << "a.rm" << false << true << false;
    QTest::newRow("extension alone") << ".jpg" << true << false << false;
    QTest::newRow("no dot") << "jpg" << false << false << false;
    QTest::newRow("empty") << "" << false << false << false;
    QTest::newRow("extension in the middle") << "photo.jpg.txt" << false << false << false;
    QTest::newRow("a path") << "/home/u/Trip 2021/IMG_1.jpg" << true << false << false;
    QTest::newRow("folder that looks like an image") << "/home/u/x.jpg/notes" << false << false
                                                     << false;
    QTest::newRow("phone heic in capitals") << "IMG_0001.HEIC" << true << false << false;
    QTest::newRow("canon cr3") << "IMG_0001.CR3" << true << false << false;
    QTest::newRow("wmv is video") << "a.WMV" << false << true << false;
    QTest::newRow("AVCHD stream") << "00001.MTS" << false << true << false;
    QTest::newRow("Blu-ray stream") << "00001.m2ts" << false << true << false;
    QTest::newRow("HDV stream") << "clip.M2T" << false << true << false;
    QTest::newRow("wma is audio") << "a.wma" << false << false << true;
}

void tst_MediaKinds::kinds()
{
    QFETCH(QString, name);
    QFETCH(bool, image);
    QFETCH(bool, video);
    QFETCH(bool, audio);
    QCOMPARE(isImageFile(name), image);
    QCOMPARE(isVideoFile(name), video);
    QCOMPARE(isAudioFile(name), audio);
}

void tst_MediaKinds::tables()
{
    const QStringList &images = imageExtensions();
    QCOMPARE(images.size(), 50);
    QCOMPARE(videoExtensions().size(), 16);
    QCOMPARE(audioExtensions().size(), 6);

    // Spellings and places other parts rely on when they list the entries.
    QCOMPARE(images.first(), QStringLiteral(".3fr"));
    QCOMPARE(images.last(), QStringLiteral(".x3f"));
    QVERIFY(images.contains(".R3D"));
    QVERIFY(!images.contains(".r3d"));
    QVERIFY(images.contains(".drf.eip"));
    QVERIFY(images.indexOf(".jpg") < images.indexOf(".jpeg"));
    QCOMPARE(images.indexOf(".cap"), images.indexOf(".crw") + 1);

    // No entry of one table may end another table's entry, or a name could be of two kinds.
    const QList<const QStringList *> tables{&imageExtensions(), &videoExtensions(),
                                            &audioExtensions()};
    for (const QStringList *table : tables) {
        QCOMPARE(QSet<QString>(table->begin(), table->end()).size(), table->size());
        for (const QStringList *other : tables) {
            if (other == table)
                continue;
            for (const QString &entry : *table) {
                QVERIFY2(entry.startsWith('.'), qPrintable(entry));
                for (const QString &otherEntry : *other)
                    QVERIFY2(!otherEntry.endsWith(entry, Qt::CaseInsensitive),
                             qPrintable(entry + " ends " + otherEntry));
            }
        }
    }
}

void tst_MediaKinds::everyEntryNamesItsOwnKind()
{
    using Test = bool (*)(QStringView);
    const struct
    {
        const QStringList &table;
        Test own;
        Test others[2];
    } kinds[] = {
        {imageExtensions(), isImageFile, {isVideoFile, isAudioFile}},
        {videoExtensions(), isVideoFile, {isImageFile, isAudioFile}},
        {audioExtensions(), isAudioFile, {isImageFile, isVideoFile}},
    };
    for (const auto &kind : kinds) {
        for (const QString &entry : kind.table) {
            for (const QString &name : {"x" + entry, "x" + entry.toUpper(), "x" + entry.toLower()}) {
                QVERIFY2(kind.own(name), qPrintable(name));
                QVERIFY2(!kind.others[0](name) && !kind.others[1](name), qPrintable(name));
            }
        }
    }
}

QTEST_GUILESS_MAIN(tst_MediaKinds)
#include "tst_mediakinds.moc"
