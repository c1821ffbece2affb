// The thumbnail list: placeholders, thumbnails made on the workers and placed on the GUI
// thread, the cache, its bound and its renames.
#include "slideshow/imageselectionview.h"

#include "common/thumbnailpool.h"
#include "core/appdir.h"
#include "core/filepath.h"
#include "core/settings.h"
#include "tests/support/placeholdericons.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testpictures.h"
#include "tests/support/testsettings.h"

#include <QScopeGuard>
#include <QThread>
#include <QTest>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace TestPictures;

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
                                 {90, 40, 160}, {0, 120, 0}, {130, 90, 40}, {0, 0, 140}};

QImage iconImage(const QListWidgetItem *item)
{
    const QIcon icon = item->icon();
    const QList<QSize> sizes = icon.availableSizes();
    return sizes.isEmpty() ? QImage() : icon.pixmap(sizes.first()).toImage();
}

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
            if (!solid(photoColours.at(i % photoColours.size())).save(folder.filePath(names.last()), "JPEG", 95))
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
    void init();

    void placeholdersFirstThenEveryThumbnailOnce();
    void reselectionComesFromCache();
    void newContentDropsOldTasks_data();
    void newContentDropsOldTasks();
    void placeholderByKind_data();
    void placeholderByKind();
    void missingIconGivesGray();
    void cameraPhotoUpright();
    void renameThumbnails_data();
    void renameThumbnails();
    void resetIcons();
    void destroyedWhileWorking_data();
    void destroyedWhileWorking();
    void largePhotoGetsThumbnail();
    void nameByExactBytes();
    void cacheStaysWithinBudget();

private:
    PlaceholderIcons::Folder m_icons;
};

void tst_ImageSelectionView::initTestCase()
{
    isolateSettings();
    QVERIFY(m_icons.install());
}

void tst_ImageSelectionView::init()
{
    clearSettings();
}

// Every item's thumbnail is placed once, by the GUI thread, whichever worker made it and
// in whatever order the workers finish.
void tst_ImageSelectionView::placeholdersFirstThenEveryThumbnailOnce()
{
    PhotoFolder photos(5);
    ImageSelectionView view(photos.dir);
    QList<int> changedRows;
    bool offGuiThread = false;
    connect(view.model(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &topLeft, const QModelIndex &, const QList<int> &roles) {
                offGuiThread |= QThread::currentThread() != view.thread();
                if (roles.contains(Qt::DecorationRole))
                    changedRows.append(topLeft.row());
            });
    connect(view.pool(), &ThumbnailPool::thumbnailReady, this,
            [&] { offGuiThread |= QThread::currentThread() != view.thread(); });

    view.setFiles(photos.names);
    QCOMPARE(view.count(), 5);
    for (int row = 0; row < 5; ++row) {
        const QRgb shown = centreOf(iconImage(view.item(row)));
        QVERIFY2(isNear(shown, dimmed(imageIconColour)), colourText(shown));
    }

    QTRY_VERIFY(view.isIdle());
    QVERIFY(!offGuiThread);
    std::sort(changedRows.begin(), changedRows.end());
    QCOMPARE(changedRows, (QList<int>{0, 1, 2, 3, 4}));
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
    // More photos than the pool keeps in flight, so that the pool is full when the change
    // comes, as it is on a machine with few cores.
    PhotoFolder photos(2 * QThread::idealThreadCount() + 2);
    ImageSelectionView view(photos.dir);
    QVERIFY(photos.names.size() > view.pool()->capacity());
    view.setFiles({photos.names.first()});
    QTRY_VERIFY(view.isIdle());

    // The view's own queued call hands the work out; the workers' results are queued to
    // the pool and wait until the event loop runs, so the change below finds them all
    // still in the making, however fast the workers are.
    view.setFiles(photos.names);
    QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
    QVERIFY(view.pool()->inFlight() > 0);
    const QStringList other{QStringLiteral("sound.mp3")};
    switch (interruption) {
    case Interruption::SetFiles: view.setFiles(other); break;
    case Interruption::ClearThenSetFiles: view.clear(); view.setFiles(other); break;
    case Interruption::ClearOnly: view.clear(); break;
    case Interruption::ResetIcons: view.resetIcons(); break;
    }
    QTRY_VERIFY(view.isIdle());
    QCOMPARE(view.count(), items);
    QCOMPARE(!view.cachedThumbnail(photos.names.first()).isNull(), firstStaysCached);
    for (int i = 1; i < photos.names.size(); ++i)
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

    // A cleared size field stores 0; the view keeps to the dialog's smallest size.
    writeImageIconSize(0);
    view.resetIcons();
    QCOMPARE(view.iconSize(), QSize(minImageIconSize, minImageIconSize));
}

void tst_ImageSelectionView::destroyedWhileWorking_data()
{
    QTest::addColumn<int>("thumbnailsMade");
    QTest::newRow("before any work began") << 0;
    QTest::newRow("after the first thumbnail") << 1;
}

// What this catches is a crash: a worker's result reaching a destroyed view is a use
// after free, and workers left running into a destroyed pool abort the process.
void tst_ImageSelectionView::destroyedWhileWorking()
{
    QFETCH(int, thumbnailsMade);
    PhotoFolder photos(5);
    auto view = std::make_unique<ImageSelectionView>(photos.dir);
    QObject context;
    int placed = 0;  // icons placed, counted as they change
    int atEnd = -1;  // icons placed when the view went
    connect(view->model(), &QAbstractItemModel::dataChanged, &context,
            [&](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                if (roles.contains(Qt::DecorationRole))
                    ++placed;
            });
    afterEachIcon(*view, &context, [&] {
        if (view && placed >= thumbnailsMade) {
            atEnd = placed;
            view.reset();
        }
    });
    view->setFiles(photos.names);
    if (thumbnailsMade == 0) {
        QVERIFY(!view->isIdle());
        atEnd = placed;
        view.reset();
    }
    QTRY_VERIFY(!view);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(placed, atEnd);
    QVERIFY(atEnd >= thumbnailsMade);
}

void tst_ImageSelectionView::largePhotoGetsThumbnail()
{
    TempFolder folder;
    QVERIFY(gradient(8000, 6000).save(folder.filePath(QStringLiteral("large.jpg")), "JPEG", 80));
    QDir dir(folder.path());
    ImageSelectionView view(dir);
    view.setFiles({QStringLiteral("large.jpg")});
    QTRY_VERIFY(view.isIdle());
    QCOMPARE(view.cachedThumbnail(QStringLiteral("large.jpg")).size(), QSize(75, 56));
}

// The page lists a name that is not UTF-8 as text holding lone surrogates; the view hands
// it on unchanged, so the file is found by its bytes.
void tst_ImageSelectionView::nameByExactBytes()
{
    TempFolder folder;
    const QByteArray bytes = QFile::encodeName(folder.path()) + "/Urlaub_M\xfcnchen.jpg";
    const QByteArray content = encoded(solid(photoColours.at(0)));
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
    const QString name = decodeFileName(bytes).section(u'/', -1);
    QVERIFY(name.contains(QChar(0xDCFC)));

    QDir dir(folder.path());
    ImageSelectionView view(dir);
    view.setFiles({name});
    QTRY_VERIFY(view.isIdle());
    const QRgb shown = centreOf(iconImage(view.item(0)));
    QVERIFY2(isNear(shown, photoColours.at(0)), colourText(shown));
}

// A cache of room for three thumbnails: the first three of a selection are made at once,
// the others when they come on screen, pushing out the least recently shown; whatever
// the screen shows, the cache stays within its budget and the view comes to rest.
void tst_ImageSelectionView::cacheStaysWithinBudget()
{
    PhotoFolder photos(8);
    ImageSelectionView view(photos.dir);
    view.setCacheBudget(qint64(3.5 * 75 * 56 * 4));
    view.setFiles(photos.names);
    QTRY_VERIFY(view.isIdle());
    QStringList cached;
    auto cachedNames = [&] {
        cached.clear();
        for (const QString &name : std::as_const(photos.names)) {
            if (!view.cachedThumbnail(name).isNull())
                cached << name;
        }
        return cached;
    };
    QCOMPARE(cachedNames(), photos.names.mid(0, 3));

    // About one item on screen at a time.
    view.resize(110, 110);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.scrollToItem(view.item(7));
    QTRY_VERIFY(!view.cachedThumbnail(photos.names.at(7)).isNull());
    QTRY_VERIFY(view.isIdle());
    QVERIFY(view.cachedBytes() <= view.cacheBudget());
    QVERIFY2(cachedNames().size() <= 3, qPrintable(cached.join(' ')));
    const QRgb shown = centreOf(iconImage(view.item(7)));
    QVERIFY2(isNear(shown, photoColours.at(7)), colourText(shown));

    // One pushed out is made again when it comes back on screen.
    int gone = 0;
    while (gone < 3 && cached.contains(photos.names.at(gone)))
        ++gone;
    QVERIFY2(gone < 3, qPrintable(cached.join(' ')));
    view.scrollToItem(view.item(gone));
    QTRY_VERIFY(!view.cachedThumbnail(photos.names.at(gone)).isNull());
    QVERIFY(view.cachedBytes() <= view.cacheBudget());

    // A screen showing more than the cache holds: no end of making and pushing out.
    view.resize(1000, 1000);
    QTRY_VERIFY(view.isIdle());
    QVERIFY(view.cachedBytes() <= view.cacheBudget());
}

QTEST_MAIN(tst_ImageSelectionView)
#include "tst_imageselectionview.moc"
