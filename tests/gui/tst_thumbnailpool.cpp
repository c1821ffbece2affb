// Thumbnails on the workers: each result delivered once on the GUI thread, cancelled ones
// dropped; and the desktop's shared cache, read only while it belongs to the file,
// written whole and private, with a fail record for a file that is no picture.
#include "common/thumbnailpool.h"

#include "core/filepath.h"
#include "core/sharedthumbnails.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testpictures.h"
#include "tests/support/testsettings.h"

#include <QImageReader>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace TestPictures;

namespace {

const QSize box(75, 75);

QImage solid(const QColor &colour, int width = 400, int height = 300)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

ino_t inodeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool setModificationTime(const QString &path, time_t seconds)
{
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

} // namespace

class tst_ThumbnailPool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyResultOnceCancelledDropped();
    void sharedEntryReadOnlyWhileItMatches_data();
    void sharedEntryReadOnlyWhileItMatches();
    void entryWrittenWholeAndPrivate();
    void undecodableGoesToFail();
    void unreadableIsNoLastingFailure();
    void nameThatIsNotUtf8();
};

void tst_ThumbnailPool::initTestCase()
{
    isolateSettings();
}

// The results reach the GUI thread as queued calls, so none of those below is delivered
// before the event loop runs: the first three are cancelled however fast the workers are.
void tst_ThumbnailPool::everyResultOnceCancelledDropped()
{
    TempFolder folder;
    QTemporaryDir cache;
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << folder.filePath(QStringLiteral("p%1.jpg").arg(i));
        QVERIFY(solid(QColor(40 * i, 0, 0)).save(paths.last(), "JPEG", 95));
    }
    ThumbnailPool pool(2);
    pool.setSharedCache(SharedThumbnailCache(cache.path()));
    QList<quint64> delivered;
    bool offGuiThread = false;
    int pictures = 0;
    connect(&pool, &ThumbnailPool::thumbnailReady, this, [&](quint64 ticket, const QImage &image) {
        offGuiThread |= QThread::currentThread() != thread();
        delivered << ticket;
        pictures += !image.isNull();
    });
    for (int i = 0; i < 3; ++i)
        pool.request(quint64(i + 1), paths.at(i), box);
    pool.cancelAll();
    for (int i = 3; i < 6; ++i)
        pool.request(quint64(i + 1), paths.at(i), box);
    QCOMPARE(pool.inFlight(), 6);
    QTRY_COMPARE(pool.inFlight(), 0);
    QCoreApplication::sendPostedEvents();
    std::sort(delivered.begin(), delivered.end());
    QCOMPARE(delivered, (QList<quint64>{4, 5, 6}));
    QCOMPARE(pictures, 3);
    QVERIFY(!offGuiThread);
}

enum class Change { None, FileTouched, EntryOfAnotherFile };

void tst_ThumbnailPool::sharedEntryReadOnlyWhileItMatches_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("fromShared");
    QTest::newRow("as written") << Change::None << true;
    QTest::newRow("file changed since") << Change::FileTouched << false;
    QTest::newRow("entry says another file") << Change::EntryOfAnotherFile << false;
}

// A blue entry stands in for a red photo, so what is shown tells where it came from.
void tst_ThumbnailPool::sharedEntryReadOnlyWhileItMatches()
{
    QFETCH(Change, change);
    QFETCH(bool, fromShared);
    TempFolder folder;
    QTemporaryDir root;
    const SharedThumbnailCache cache(root.path());
    const QString photo = folder.filePath(QStringLiteral("red.jpg"));
    QVERIFY(solid(Qt::red).save(photo, "JPEG", 95));
    QVERIFY(setModificationTime(photo, 1600000000));

    SharedThumbnailCache::Source source = SharedThumbnailCache::sourceOf(photo);
    QVERIFY(source.valid);
    QCOMPARE(source.mtime, 1600000000);
    if (change == Change::EntryOfAnotherFile) {
        // Under this file's name, but keyed to another: a clash or a hand-made file.
        SharedThumbnailCache::Source other = source;
        other.uri += "x";
        const QString otherName = SharedThumbnails::thumbnailFileName(other.uri);
        QVERIFY(cache.write(other, solid(Qt::blue, 128, 96), 75));
        QVERIFY(QFile::rename(root.filePath(QStringLiteral("normal/") + otherName),
                              root.filePath(QStringLiteral("normal/") + SharedThumbnails::thumbnailFileName(source.uri))));
    } else {
        QVERIFY(cache.write(source, solid(Qt::blue, 128, 96), 75));
    }
    if (change == Change::FileTouched)
        QVERIFY(setModificationTime(photo, 1600000001));

    const ThumbnailPool::Result result = ThumbnailPool::make(photo, box, cache);
    QCOMPARE(result.fromSharedCache, fromShared);
    QCOMPARE(result.image.size(), QSize(75, 56));
    const QRgb shown = centreOf(result.image);
    QVERIFY2(isNear(shown, fromShared ? QColor(Qt::blue) : QColor(Qt::red)), colourText(shown));
    if (!fromShared) {
        // The stale entry is replaced by one of the file as it is now.
        const QImage entry(root.filePath(QStringLiteral("normal/") + SharedThumbnails::thumbnailFileName(source.uri)));
        QVERIFY(isNear(centreOf(entry), Qt::red));
        QVERIFY(ThumbnailPool::make(photo, box, cache).fromSharedCache);
    }
}

void tst_ThumbnailPool::entryWrittenWholeAndPrivate()
{
    TempFolder folder;
    QTemporaryDir root;
    const SharedThumbnailCache cache(root.filePath(QStringLiteral("new/thumbnails")));
    const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(gradient(3000, 2000).save(photo, "JPEG", 90));

    const ThumbnailPool::Result first = ThumbnailPool::make(photo, box, cache);
    QVERIFY(!first.fromSharedCache);
    const SharedThumbnailCache::Source source = SharedThumbnailCache::sourceOf(photo);
    const QString entry = cache.root() + QStringLiteral("/normal/") + SharedThumbnails::thumbnailFileName(source.uri);
    QCOMPARE(QImageReader(entry).size(), QSize(128, 85)); // the folder's size, not the icon's
    const SharedThumbnails::StoredKeys keys = SharedThumbnails::readPngKeys(readAll(entry));
    QCOMPARE(keys.uri, QString::fromUtf8(source.uri));
    QCOMPARE(keys.mtime, QString::number(source.mtime));
    QCOMPARE(modeOf(entry), mode_t(0600));
    for (const QString &made : {root.filePath(QStringLiteral("new")), cache.root(), cache.root() + QStringLiteral("/normal")})
        QCOMPARE(modeOf(made), mode_t(0700));

    // A reader holding the old entry keeps it whole: the new one comes by a rename, never
    // by writing into the file in place; no temporary file stays behind.
    const QString witness = root.filePath(QStringLiteral("witness.png"));
    QVERIFY(::link(QFile::encodeName(entry).constData(), QFile::encodeName(witness).constData()) == 0);
    const QByteArray before = readAll(witness);
    QVERIFY(cache.write(source, solid(Qt::green, 128, 85), 75));
    QVERIFY(inodeOf(entry) != inodeOf(witness));
    QFile kept(witness);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
    QVERIFY(isNear(centreOf(QImage(entry)), Qt::green));
    QCOMPARE(QDir(cache.root() + QStringLiteral("/normal")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void tst_ThumbnailPool::undecodableGoesToFail()
{
    TempFolder folder;
    QTemporaryDir root;
    const SharedThumbnailCache cache(root.path());
    const QString broken = folder.filePath(QStringLiteral("broken.jpg"));
    QVERIFY(writeFile(broken, "not a picture at all"));
    QVERIFY(setModificationTime(broken, 1600000000));
    const SharedThumbnailCache::Source source = SharedThumbnailCache::sourceOf(broken);

    QVERIFY(ThumbnailPool::make(broken, box, cache).image.isNull());
    const QString record = root.filePath(QStringLiteral("fail/kestrune-1.0.0/") + SharedThumbnails::thumbnailFileName(source.uri));
    QVERIFY(QFile::exists(record));
    QCOMPARE(SharedThumbnails::readPngKeys(readAll(record)).uri, QString::fromUtf8(source.uri));
    QVERIFY(cache.hasFailed(source));
    QVERIFY(QDir(root.filePath(QStringLiteral("normal"))).isEmpty());

    // Mended, it is a picture again: the record no longer holds.
    QVERIFY(writeFile(broken, encoded(solid(Qt::red))));
    QVERIFY(setModificationTime(broken, 1600000100));
    const ThumbnailPool::Result mended = ThumbnailPool::make(broken, box, cache);
    QVERIFY(isNear(centreOf(mended.image), Qt::red));
}

// A file the program may not read may become readable without changing (chmod leaves the
// modification time): no record that would outlive that.
void tst_ThumbnailPool::unreadableIsNoLastingFailure()
{
    TempFolder folder;
    QTemporaryDir root;
    const SharedThumbnailCache cache(root.path());
    const QString locked = folder.filePath(QStringLiteral("locked.jpg"));
    QVERIFY(writeFile(locked, encoded(solid(Qt::red))));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    if (QFile(locked).open(QIODevice::ReadOnly))
        QSKIP("running with the right to read every file");
    QVERIFY(ThumbnailPool::make(locked, box, cache).image.isNull());
    QVERIFY(!cache.hasFailed(SharedThumbnailCache::sourceOf(locked)));
}

// The file is found and keyed by its bytes: the URI holds %FC where the name has 0xFC.
void tst_ThumbnailPool::nameThatIsNotUtf8()
{
    TempFolder folder;
    QTemporaryDir root;
    const SharedThumbnailCache cache(root.path());
    const QString name = decodeFileName(QByteArray("M\xfcnchen.jpg"));
    QVERIFY(folder.add(name, {}, encoded(solid(Qt::red))));
    const QString path = folder.filePath(name);
    const SharedThumbnailCache::Source source = SharedThumbnailCache::sourceOf(path);
    QVERIFY(source.valid);
    QVERIFY(source.uri.endsWith("/M%FCnchen.jpg"));
    QVERIFY(!ThumbnailPool::make(path, box, cache).fromSharedCache);
    QVERIFY(ThumbnailPool::make(path, box, cache).fromSharedCache);
}

QTEST_MAIN(tst_ThumbnailPool)
#include "tst_thumbnailpool.moc"
