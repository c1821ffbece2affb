// The shared thumbnail cache's rules: the URI a file is keyed by, the folder a size is
// served from, and when a stored thumbnail still belongs to its file.
#include "core/sharedthumbnails.h"

#include <QTest>

using namespace SharedThumbnails;

// Qt Test runs a slot once per row of the slot with the same name plus _data, so the two names of
// a pair have to change together.
class tst_SharedThumbnails : public QObject
{
    Q_OBJECT

private slots:
    void fileUri_data();
    void fileUri();
    void thumbnailFileName();
    void sizeFolderFor_data();
    void sizeFolderFor();
    void validEntry_data();
    void validEntry();
    void cacheRoot();
};

void tst_SharedThumbnails::fileUri_data()
{
    // Bytes rather than QString, as one row holds bytes that are not UTF-8 and would not survive
    // the conversion.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("uri");
    // The desktop's own escaping (checked against GLib's g_filename_to_uri).
    QTest::newRow("plain") << QByteArray("/home/u/IMG_0001.JPG") << QByteArray("file:///home/u/IMG_0001.JPG");
    // Each byte is escaped by itself: Ü is C3 9C in UTF-8 and becomes %C3%9C. The percent sign is
    // escaped too, as %25, or it would read as the start of an escape.
    QTest::newRow("space and UTF-8")
        << QByteArray("/home/a b/\xc3\x9cn\xc3\xaf #%?.jpg")
        << QByteArray("file:///home/a%20b/%C3%9Cn%C3%AF%20%23%25%3F.jpg");
    QTest::newRow("bytes that are not UTF-8") << QByteArray("/a\xfc\xff b") << QByteArray("file:///a%FC%FF%20b");
    QTest::newRow("kept punctuation") << QByteArray("/!$&'()*+,-.:=@_~") << QByteArray("file:///!$&'()*+,-.:=@_~");
    QTest::newRow("escaped punctuation") << QByteArray("/\";<>[\\]^`{|}")
                                         << QByteArray("file:///%22%3B%3C%3E%5B%5C%5D%5E%60%7B%7C%7D");
}

void tst_SharedThumbnails::fileUri()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, uri);
    // The prefix is needed: inside the class the slot of the same name hides the function that the
    // using directive brings in.
    QCOMPARE(SharedThumbnails::fileUri(path), uri);
}

void tst_SharedThumbnails::thumbnailFileName()
{
    // The standard's own example.
    QCOMPARE(SharedThumbnails::thumbnailFileName("file:///home/jens/photos/me.png"),
             QStringLiteral("c6ee772d9e49320e97ec29a7eb5b1697.png"));
}

void tst_SharedThumbnails::sizeFolderFor_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QString>("folder"); // empty: none
    QTest::newRow("nothing") << 0 << QString();
    QTest::newRow("icon 75") << 75 << "normal";
    // The limit is inclusive: 128 is still "normal", while 150 no longer fits and goes to "large".
    QTest::newRow("128") << 128 << "normal";
    QTest::newRow("icon 75 at 200 %") << 150 << "large";
    QTest::newRow("first and last 200 at 200 %") << 400 << "x-large";
    QTest::newRow("1024") << 1024 << "xx-large";
    QTest::newRow("beyond every folder") << 1025 << QString();
}

void tst_SharedThumbnails::sizeFolderFor()
{
    QFETCH(int, pixels);
    QFETCH(QString, folder);
    const int index = SharedThumbnails::sizeFolderFor(pixels);
    // The sign is tested before the table is read, because a negative index stands for no folder.
    QCOMPARE(index < 0 ? QString() : QString::fromLatin1(kSizeFolders[index].name), folder);
}

void tst_SharedThumbnails::validEntry_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("mtime");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("valid");
    const QString uri = QStringLiteral("file:///p/a%20b.jpg");
    // The file compared with has time 1700000000 and size 12345. A missing size does not count
    // against the entry, a wrong one does.
    QTest::newRow("matching") << uri << "1700000000" << QString() << true;
    QTest::newRow("matching with size") << uri << "1700000000" << "12345" << true;
    QTest::newRow("other size") << uri << "1700000000" << "12346" << false;
    QTest::newRow("other time") << uri << "1700000001" << QString() << false;
    // Only plain whole seconds match, so this is refused although its whole part is the right
    // time.
    QTest::newRow("time with a fraction") << uri << "1700000000.5" << QString() << false;
    QTest::newRow("time with a sign") << uri << "+1700000000" << QString() << false;
    QTest::newRow("no time") << uri << QString() << QString() << false;
    // URIs are compared as text: the blank in place of %20 makes this another file.
    QTest::newRow("other file") << "file:///p/a b.jpg" << "1700000000" << QString() << false;
    QTest::newRow("no URI") << QString() << "1700000000" << QString() << false;
}

void tst_SharedThumbnails::validEntry()
{
    QFETCH(QString, uri);
    QFETCH(QString, mtime);
    QFETCH(QString, size);
    QFETCH(bool, valid);
    QCOMPARE(isValidEntry({uri, mtime, size}, "file:///p/a%20b.jpg", 1700000000, 12345), valid);
}

void tst_SharedThumbnails::cacheRoot()
{
    QCOMPARE(SharedThumbnails::cacheRoot("/x/cache", "/home/u"), QStringLiteral("/x/cache/thumbnails"));
    // A relative cache folder counts as unset, so the home folder's .cache is used; with no home
    // folder either, the root is empty.
    QCOMPARE(SharedThumbnails::cacheRoot("relative", "/home/u"), QStringLiteral("/home/u/.cache/thumbnails"));
    QCOMPARE(SharedThumbnails::cacheRoot({}, "/home/u"), QStringLiteral("/home/u/.cache/thumbnails"));
    QVERIFY(SharedThumbnails::cacheRoot({}, {}).isEmpty());
}

QTEST_APPLESS_MAIN(tst_SharedThumbnails)
#include "tst_sharedthumbnails.moc"
