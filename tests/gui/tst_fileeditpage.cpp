// The workspace page: its two lists, the selection rules, help menus and rename to date.
#include "workspace/fileeditpage.h"

#include "common/helppage.h"
#include "core/batchjournal.h"
#include "core/fileorder.h"
#include "core/settings.h"
#include "slideshow/imageselectionview.h"
#include "tests/support/exifwriter.h"
#include "tests/support/helprecorder.h"
#include "tests/support/modaldriver.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"
#include "tests/support/widgetlookups.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The folder is fixed when the test is built. initTestCase looks for one picture in it, and a
// failure there stops the run before any test can fail for lack of its input.
const QString samples = QStringLiteral(KESTRUNE_SAMPLES_DIR);

// The page with the seven actions a main window would hand it.
struct PageFixture
{
    QAction byFileDate{QStringLiteral("Rename to Date Format - File Date Modified...")};
    QAction byExifDate{QStringLiteral("Rename to Date Format - EXIF Date Picture Taken...")};
    QAction append{QStringLiteral("Append Text...")};
    QAction searchReplace{QStringLiteral("Search and Replace...")};
    QAction shift{QStringLiteral("Shift Time Name...")};
    QAction renameFile{QStringLiteral("Rename File...")};
    QAction slideshow{QStringLiteral("Slideshow")};
    QAction byCaptureOrFileDate{QStringLiteral("Rename to Date Format - Capture Date, else File Date...")};
    // Declared after the actions on purpose: members are built in this order and destroyed in
    // reverse, so the page, which is handed their addresses, is gone before they are.
    std::unique_ptr<FileEditPage> page;

    // The page reads its folder while it is being constructed, so files and settings have to be in
    // place before the fixture is made, and a dialog shown on opening appears inside this
    // constructor.
    explicit PageFixture(const QString &folder, const QString &startFile = {})
        : page(std::make_unique<FileEditPage>(folder, startFile, nullptr, &byFileDate, &byExifDate,
                                              &append, &searchReplace, &shift, &renameFile,
                                              &slideshow))
    {
        // This action is not a constructor argument. It is handed over afterwards, so the page has
        // to bring it up to date from then on.
        page->setRenameByCaptureOrFileDateAction(&byCaptureOrFileDate);
    }

    // Finds a widget by its object name and type, at any depth below the page, and gives null when
    // there is none. The names used in the tests are therefore part of what the page has to keep.
    template<typename T = QWidget>
    T *child(const QString &name) const { return page->findChild<T *>(name); }
    QListWidget *unrenamed() const { return child<QListWidget>(QStringLiteral("unrenamedList")); }
    QListWidget *work() const { return child<QListWidget>(QStringLiteral("workList")); }
    ImageSelectionView *thumbnails() const
    {
        return child<ImageSelectionView>(QStringLiteral("imageSelectionView"));
    }

    // Picks a grouping entry the way a user does, which activates it.
    void setGrouping(int mode) const
    {
        // Sends one arrow key for each step between the entries, so going from 0 to 2 takes two
        // presses of Down. Setting the index directly would not emit activated(). The mode must be
        // an entry the box has, or the loop would not end.
        auto *box = child<QComboBox>(QStringLiteral("groupingBox"));
        while (box->currentIndex() > mode)
            QTest::keyClick(box, Qt::Key_Up);
        while (box->currentIndex() < mode)
            QTest::keyClick(box, Qt::Key_Down);
    }

    // The button of each control and its partner action; the slideshow has no button.
    QList<std::tuple<QString, QPushButton *, QAction *>> controls() const
    {
        // The order of this list is the order in which enabledControls() names the controls, and
        // the expected lists in the tables rely on it. The function is const, which makes the
        // members const here, hence the casts. The capture-or-file-date action is not in the list;
        // captureDateEnabling checks it by itself.
        return {
            {"dateModified", child<QPushButton>("dateModifiedButton"), const_cast<QAction *>(&byFileDate)},
            {"datePictureTaken", child<QPushButton>("datePictureTakenButton"), const_cast<QAction *>(&byExifDate)},
            {"append", child<QPushButton>("appendButton"), const_cast<QAction *>(&append)},
            {"searchReplace", child<QPushButton>("searchReplaceButton"), const_cast<QAction *>(&searchReplace)},
            {"shift", child<QPushButton>("shiftButton"), const_cast<QAction *>(&shift)},
            {"renameFile", child<QPushButton>("renameFileButton"), const_cast<QAction *>(&renameFile)},
            {"slideshow", nullptr, const_cast<QAction *>(&slideshow)},
        };
    }

    // The names of the enabled controls; a button and its action that disagree show as
    // "name?" so the comparison fails.
    QStringList enabledControls() const
    {
        // An append button that is enabled while its action is disabled gives "append?", which no
        // expected list contains. The state of the action decides for the slideshow, which has no
        // button to compare.
        QStringList names;
        for (const auto &[name, button, action] : controls()) {
            if (button && button->isEnabled() != action->isEnabled())
                names << name + QLatin1Char('?');
            else if (action->isEnabled())
                names << name;
        }
        return names;
    }
};

QStringList toolTips(const QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->toolTip();
    return result;
}

QList<QStringList> groups(const QListWidget *list)
{
    // Each item carries the names of its files in Qt::UserRole. They are taken from there because
    // the shown text joins them with colons, and a colon may also be part of a name, as in
    // "a:b.jpg".
    QList<QStringList> result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->data(Qt::UserRole).toStringList();
    return result;
}

// A step for a message box: records its text and whether it stands alone with one OK button.
DialogStep answerMessage(QString &text, bool &plainBox)
{
    // The step runs later, while the box is open, and writes through the captured references. Both
    // variables therefore have to live until runWithDialogs() has returned.
    return [&text, &plainBox](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box) {
            // Another dialog in place of the message box is cancelled so that the modal loop ends.
            // Its title goes into the text, where the caller's comparison fails and shows which
            // dialog it was.
            text = QStringLiteral("<not a message box: %1>").arg(dialog->windowTitle());
            clickButton(dialog, "cancelButton");
            return;
        }
        text = box->text();
        plainBox = !box->parentWidget() && box->buttons().size() == 1
            && box->button(QMessageBox::Ok);
        // A box without an OK button is rejected, since leaving it open would block the test.
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    };
}

QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Selects the items whose heads are named, alone.
void selectHeads(QListWidget *list, const QStringList &heads)
{
    // The earlier selection goes first, which also lets the page's handlers run for the cleared
    // state. A head that matches no item is passed over in silence, so a caller that needs all of
    // them has to compare the number selected.
    list->clearSelection();
    for (int row = 0; row < list->count(); ++row) {
        if (heads.contains(list->item(row)->data(Qt::UserRole).toStringList().value(0)))
            list->item(row)->setSelected(true);
    }
}

// A folder of a photographer's day, grouped by exact matching: a JPEG with its raw file,
// a raw file alone, a phone video, an undated TIFF scan and a PNG (no capture-date reader).
void addCameraDay(const TempFolder &folder)
{
    using namespace ExifWriter;
    // Makes a block that holds a capture date and nothing else, to be wrapped as a JPEG head or
    // written as a TIFF block for the raw files.
    auto dated = [](const char *text) {
        Block b;
        b.exif = {ascii(kDateTimeOriginal, z(text))};
        return b;
    };
    QVERIFY(folder.add("IMG_2.JPG", {}, jpegHead(dated("2021:06:05 07:08:09"))));
    QVERIFY(folder.add("IMG_2.NEF", {}, tiff(dated("2021:06:05 07:08:09"))));
    QVERIFY(folder.add("DSC_3.NEF", {}, tiff(dated("2021:06:05 07:08:10"))));
    // The block is empty, so there is no capture date to find and the file time given here is the
    // one date this file has. The same goes for the PNG below, whose content is no picture at all.
    QVERIFY(folder.add("scan.tif", at("2020-01-02 03:04:05"), tiff(Block{})));
    QVERIFY(folder.add("j.png", at("2020-01-02 03:04:06"), "not read"));
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    QVERIFY2(!ffmpeg.isEmpty(), "the video is made with ffmpeg (scripts/deps.sh --test)");
    // A tenth of a second at ten frames a second makes a single frame. The date is written with an
    // offset of two hours, and the tests expect 18.30.12 in the new name, which is the local time
    // as recorded and not the 16.30.12 it would be in UTC.
    QCOMPARE(QProcess::execute(ffmpeg, {"-loglevel", "error", "-f", "lavfi", "-i", "color=c=blue:s=32x32:r=10",
                                        "-t", "0.1", "-movflags", "use_metadata_tags", "-metadata",
                                        "com.apple.quicktime.creationdate=2019-07-04T18:30:12+0200",
                                        folder.filePath("clip.mov")}),
             0);
}

} // namespace

// Runs the real page on temporary folders, each filled before the page opens it, and compares
// lists, enabled controls and the files on disk. Most files hold a text that tells them apart, so
// a rename can be checked by content and not just by name. Actions that open dialogs go through
// runWithDialogs(), which takes the trigger and the steps that answer the dialogs, because the
// trigger does not return while a modal dialog is open. Settings and recorded help pages start
// afresh for each data row.
class tst_FileEditPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyFolder_data();
    void emptyFolder();
    void listContents_data();
    void listContents();
    void rebuilds_data();
    void rebuilds();
    void scrollPositionKept();
    void longNameNotCut();
    void listsGetTheRoom_data();
    void listsGetTheRoom();
    void panesMovedByUserStay();
    void selectionRules_data();
    void selectionRules();
    void selectFile_data();
    void selectFile();
    void startFile_data();
    void startFile();
    void helpMenus_data();
    void helpMenus();

    void renameByExifDate_data();
    void renameByExifDate();
    void renameByFileDate_data();
    void renameByFileDate();
    void renameOnButtonPress();
    void renameFilesBatch_data();
    void renameFilesBatch();
    void renameTickedRowsOnly_data();
    void renameTickedRowsOnly();
    void renameConflict();
    void dateNotFound_data();
    void dateNotFound();
    void failureReport_data();
    void failureReport();
    void thumbnailsFollowRename();
    void recoveryOnOpen_data();
    void recoveryOnOpen();
    void undoLastBatch_data();
    void undoLastBatch();
    void captureDateEnabling_data();
    void captureDateEnabling();
    void renameByCaptureDates();
    void captureOrFileDate();
};

void tst_FileEditPage::initTestCase()
{
    isolateSettings();
    // Runs once before all tests. The message gives the folder that was looked in, which is what
    // has to be set right when the samples are not found.
    QVERIFY2(QFileInfo::exists(samples + "/Nikon D40.jpg"), qPrintable(samples));
}

void tst_FileEditPage::init()
{
    clearSettings();
    // Menus and opened pages are recorded from here on, so what helpMenus compares belongs to its
    // own row.
    HelpRecorder::start();
}

void tst_FileEditPage::cleanup()
{
    // Runs after each data row, when the fixture of the test is already destroyed. A window that
    // is still visible now is a dialog or page that escaped its test and could take the focus or
    // the clicks of the next one.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        QVERIFY2(!window->isVisible(), qPrintable(window->metaObject()->className()));
}

void tst_FileEditPage::emptyFolder_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("empty folder") << true;
    QTest::newRow("missing folder") << false;
}

// A folder that does not exist must behave like an empty one: no items, no enabled control and no
// message box, which would block the constructor.
void tst_FileEditPage::emptyFolder()
{
    QFETCH(bool, exists);
    TempFolder folder;
    PageFixture f(exists ? folder.path() : folder.filePath("missing"));
    QCOMPARE(f.unrenamed()->count(), 0);
    QCOMPARE(f.work()->count(), 0);
    QCOMPARE(f.enabledControls(), QStringList());
    // A change of grouping rebuilds or regroups lists that have no items. It must not enable
    // anything either.
    f.setGrouping(1);
    QCOMPARE(f.enabledControls(), QStringList());
}

void tst_FileEditPage::listContents_data()
{
    using L = QStringList;
    using G = QList<QStringList>;
    QTest::addColumn<L>("files");
    QTest::addColumn<int>("mode");
    QTest::addColumn<G>("unrenamed");
    QTest::addColumn<L>("work");

    // The same three files are listed twice. Ungrouped, the sound file comes before the picture;
    // grouped by exact matching, the JPEG becomes the head although it sorts later.
    const L img1{"IMG_1.JPG", "IMG_1.wav", "IMG_1.mov"};
    QTest::newRow("file order") << img1 << 0 << G{{"IMG_1.wav"}, {"IMG_1.JPG"}, {"IMG_1.mov"}} << L{};
    QTest::newRow("exact matching") << img1 << 1 << G{{"IMG_1.JPG", "IMG_1.wav", "IMG_1.mov"}} << L{};
    // The number 0042 brings together two names that share nothing else, and again the JPEG is the
    // head. The PNG has no number and stays alone.
    QTest::newRow("number matching")
        << L{"x.png", "IMG0042.wav", "DSC_0042.jpg"} << 2
        << G{{"DSC_0042.jpg", "IMG0042.wav"}, {"x.png"}} << L{};
    QTest::newRow("exact does not match numbers")
        << L{"IMG0042.wav", "DSC_0042.jpg"} << 1 << G{{"DSC_0042.jpg"}, {"IMG0042.wav"}} << L{};
    QTest::newRow("no JPEG head") << L{"a.png", "a.wav"} << 1 << G{{"a.wav"}, {"a.png"}} << L{};
    // Names that fit the date pattern go to the work list whatever their extension. The hidden
    // file must appear in neither list.
    QTest::newRow("work files apart, hidden left out")
        << L{"2014.11.29-13.05.07.jpg", "IMG_2.jpg", "2014.11.29-13.05.07.wav", ".hidden.jpg"} << 0
        << G{{"IMG_2.jpg"}} << L{"2014.11.29-13.05.07.wav", "2014.11.29-13.05.07.jpg"};
    // The shown text of this group is "a:b.jpg:a:b.wav", which cannot be split back into its two
    // names. The groups have to come from the item data.
    QTest::newRow("colon in names, grouped")
        << L{"a:b.jpg", "a:b.wav"} << 1 << G{{"a:b.jpg", "a:b.wav"}} << L{};
    QTest::newRow("colon in names, ungrouped")
        << L{"a:b.jpg", "a:b.wav"} << 0 << G{{"a:b.wav"}, {"a:b.jpg"}} << L{};
}

// Takes one folder through the page's whole view of it: groups, shown texts, tooltips, counts, and
// the actions after everything unrenamed is selected. The expected texts, tips and counts are
// derived from the groups in the row, so a new row needs no more than the files and the two lists.
void tst_FileEditPage::listContents()
{
    QFETCH(QStringList, files);
    QFETCH(int, mode);
    QFETCH(QList<QStringList>, unrenamed);
    QFETCH(QStringList, work);
    TempFolder folder;
    for (const QString &name : files)
        QVERIFY(folder.add(name));

    PageFixture f(folder.path());
    f.setGrouping(mode);
    QCOMPARE(groups(f.unrenamed()), unrenamed);
    // An item shows the names of its group joined with colons; a file that stands alone shows just
    // its name.
    QStringList shown;
    for (const QStringList &group : unrenamed)
        shown << group.join(QLatin1Char(':'));
    QCOMPARE(texts(f.unrenamed()), shown);
    QCOMPARE(texts(f.work()), work);

    // Every item shows its whole text as tooltip, a group one name a line; and the counts
    // a status line shows.
    QStringList tips;
    int fileCount = 0;
    int groupCount = 0;
    for (const QStringList &group : unrenamed) {
        tips << group.join(QLatin1Char('\n'));
        fileCount += int(group.size());
        // Files are counted one by one, but a group counts only from two files on. The three files
        // under exact matching give three files and one group, and ungrouped they give three files
        // and no group.
        groupCount += group.size() > 1 ? 1 : 0;
    }
    QCOMPARE(toolTips(f.unrenamed()), tips);
    QCOMPARE(toolTips(f.work()), work);
    FileListCounts counts = f.page->listCounts();
    QCOMPARE(counts.unrenamedFiles, fileCount);
    QCOMPARE(counts.unrenamedGroups, groupCount);
    QCOMPARE(counts.workFiles, int(work.size()));
    QCOMPARE(counts.unrenamedSelected + counts.workSelected, 0);

    // The heads are read from the groups, never from the shown texts.
    bool allJpeg = !unrenamed.isEmpty();
    // Holds for the rows of this table only. Raw files and videos have a capture date reader as
    // well, as captureDateEnabling shows, so a row with nothing but such heads would need another
    // rule. It starts from whether there are groups at all, because an empty selection enables
    // nothing.
    for (const QStringList &group : unrenamed)
        allJpeg = allJpeg && group.first().endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    // Made after the lists were filled, so it sees the signals of the selection alone.
    QSignalSpy countsChanged(f.page.get(), &FileEditPage::listCountsChanged);
    selectAll(f.unrenamed());
    QCOMPARE(f.byExifDate.isEnabled(), allJpeg);
    QCOMPARE(f.byFileDate.isEnabled(), !unrenamed.isEmpty());
    // With nothing to select, the selection does not change and no signal may come.
    QCOMPARE(countsChanged.isEmpty(), unrenamed.isEmpty());
    counts = f.page->listCounts();
    QCOMPARE(counts.unrenamedSelected, int(unrenamed.size()));
    QCOMPARE(counts.workSelected, 0);
}

// Every operation that rebuilds the lists sees a file added behind the page's back, and
// the pattern as it is now.
void tst_FileEditPage::rebuilds_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("fileRefresh") << 0;
    QTest::newRow("reloadImageIconSize") << 1;
    QTest::newRow("reloadFirstAndLastImageSize") << 2;
    QTest::newRow("setFolder") << 3;
}

// Changes the folder and the date pattern behind an open page and then calls one operation. Each
// of them has to end in the same lists, so the checks at the end do not depend on which one ran.
void tst_FileEditPage::rebuilds()
{
    QFETCH(int, operation);
    TempFolder folder;
    TempFolder other;
    QVERIFY(folder.add("20141129_130507.jpg"));
    // For setFolder the page starts on another, empty folder, which shows that the lists then come
    // from the new one. The other operations start with one file that is selected, so there is a
    // selection to lose.
    PageFixture f(operation == 3 ? other.path() : folder.path());
    if (operation == 3) {
        QCOMPARE(f.unrenamed()->count(), 0);
    } else {
        QCOMPARE(texts(f.unrenamed()), QStringList{"20141129_130507.jpg"});
        selectAll(f.unrenamed());
        QVERIFY(f.byFileDate.isEnabled());
    }

    QVERIFY(folder.add("IMG_1.jpg"));
    addDatePattern(QStringLiteral("YYYYMMDD_hhmmss"));
    // Index 1 is the pattern just added, after the one that is there with cleared settings. The
    // name made of digits fits it, so this file has to change from the unrenamed to the work list
    // while IMG_1.jpg appears as unrenamed.
    writeSelectedDatePatternIndex(1);
    QSignalSpy countsChanged(f.page.get(), &FileEditPage::listCountsChanged);
    switch (operation) {
    case 0: f.page->fileRefresh(); break;
    case 1: f.page->reloadImageIconSize(); break;
    case 2: f.page->reloadFirstAndLastImageSize(); break;
    case 3: f.page->setFolder(folder.path()); break;
    }
    // Compared as absolute paths, since the page may hold its folder in another form than the one
    // it was given.
    QCOMPARE(f.page->folder().absolutePath(), QDir(folder.path()).absolutePath());
    QVERIFY(!countsChanged.isEmpty());
    QCOMPARE(f.page->listCounts().unrenamedFiles, 1);
    QCOMPARE(f.page->listCounts().workFiles, 1);
    QCOMPARE(texts(f.unrenamed()), QStringList{"IMG_1.jpg"});
    QCOMPARE(texts(f.work()), QStringList{"20141129_130507.jpg"});
    // The rebuilt lists start with nothing selected, and the controls have to follow at once;
    // otherwise an action could stay enabled for an item that is gone.
    QCOMPARE(f.unrenamed()->selectedItems().size(), 0);
    QCOMPARE(f.enabledControls(), QStringList());
}

// Three hundred files go into each list, far more than the low window can show, and both lists are
// scrolled before a refresh. The dated names run from 00.00 to 04.59 in minutes and seconds, so
// none occurs twice.
void tst_FileEditPage::scrollPositionKept()
{
    TempFolder folder;
    for (int i = 0; i < 300; ++i) {
        QVERIFY(folder.add(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
        QVERIFY(folder.add(QStringLiteral("2020.01.01-00.%1.%2.jpg")
                               .arg(i / 60, 2, 10, QLatin1Char('0'))
                               .arg(i % 60, 2, 10, QLatin1Char('0'))));
    }
    PageFixture f(folder.path());
    f.page->resize(1000, 300);
    f.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));

    QList<int> positions;
    for (QListWidget *list : {f.unrenamed(), f.work()}) {
        QScrollBar *bar = list->verticalScrollBar();
        QVERIFY(bar->maximum() > 100);
        // The middle is chosen because a list that jumped to its start or its end after the
        // refresh would be noticed there.
        bar->setValue(bar->maximum() / 2);
        positions << bar->value();
    }
    QVERIFY(folder.add("IMG_0000a.jpg")); // the lists change a little, as after a rename
    f.page->fileRefresh();
    // Makes sure that the list really was rebuilt with the new file; a refresh that did nothing
    // would keep the positions too.
    QCOMPARE(f.unrenamed()->count(), 301);
    QCOMPARE(f.unrenamed()->verticalScrollBar()->value(), positions.at(0));
    QCOMPARE(f.work()->verticalScrollBar()->value(), positions.at(1));
    f.page->hide();
}

// The lists measure one item for all; a long name in the middle still gets its width.
void tst_FileEditPage::longNameNotCut()
{
    TempFolder folder;
    const QString longName = QStringLiteral("b") + QString(150, QLatin1Char('x')) + ".jpg";
    for (const QString &name : {QStringLiteral("a.jpg"), longName, QStringLiteral("c.jpg")})
        QVERIFY(folder.add(name));
    PageFixture f(folder.path());
    f.page->resize(800, 400);
    f.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
    QListWidget *list = f.unrenamed();
    // The long name has to be neither first nor last here. Measured by its first item alone, the
    // list would give it the width of "a.jpg".
    QCOMPARE(list->item(1)->text(), longName);
    QVERIFY(list->visualItemRect(list->item(1)).width()
            > list->fontMetrics().horizontalAdvance(longName));
    // The name is wider than the list, so there has to be something to scroll to reach its end.
    QVERIFY(list->horizontalScrollBar()->maximum() > 0);
    f.page->hide();
}

void tst_FileEditPage::listsGetTheRoom_data()
{
    using L = QStringList;
    QTest::addColumn<L>("files");
    QTest::addColumn<int>("mode"); // chosen after the page is shown
    QTest::addColumn<bool>("unrenamedWhole");
    QTest::addColumn<bool>("workWhole");

    // Two work files of ordinary length, and a group whose text is two long names joined. The
    // group becomes that long only when the grouping is switched on after the page is shown.
    const L dates{"2021.05.01-10.15.00.jpg", "2021.05.01-10.15.07.jpg"};
    const L group{"IMG_0412_final_version_2.jpg", "IMG_0412_final_version_2.wav"};
    QTest::newRow("long group") << dates + group << 1 << true << true;
    QTest::newRow("long work names")
        << L{"IMG_0001.jpg", "2021.05.01-10.15.00_Lisbon, tram 28 below the cathedral at dusk.jpg"}
        << 0 << true << true;
    QTest::newRow("both long, the unrenamed whole")
        << L{"Holiday in Lisbon - tram 28 below the cathedral.jpg",
             "2021.05.02-09.00.00_harbour from the castle, panorama.jpg"}
        << 0 << true << false;
    QTest::newRow("both too long for the room")
        << L{"IMG_0412_final_version_2_" + QString(60, u'x') + ".jpg",
             "2021.05.01-10.15.00_" + QString(80, u'y') + ".jpg"}
        << 0 << false << false;
}

// At the width of a 1366-pixel screen the panes beside the lists take their smallest
// widths, and each list gets what its longest text needs when both fit. When they do not,
// the unrenamed list is read whole if the work list keeps two fifths of the room. A
// grouping that makes longer items shares the room again.
void tst_FileEditPage::listsGetTheRoom()
{
    QFETCH(QStringList, files);
    QFETCH(int, mode);
    QFETCH(bool, unrenamedWhole);
    QFETCH(bool, workWhole);
    TempFolder folder;
    for (const QString &name : files)
        QVERIFY(folder.add(name));
    PageFixture f(folder.path());
    f.page->resize(1366, 600);
    f.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
    // The widths are shared out once the event loop runs, hence the wait. Panes 0 and 2 hold the
    // unrenamed and the work list, pane 1 the rename buttons, and pane 3 is the other one that
    // gives up room to the lists.
    QTRY_COMPARE(f.page->sizes().at(3), f.page->widget(3)->minimumSizeHint().width());
    // Called only after the first sharing is done. In the row with mode 1 the items grow now, so
    // the widths have to be worked out a second time; with mode 0 nothing changes.
    f.setGrouping(mode);

    // A list can be read whole when its visible area is at least as wide as its widest item.
    const auto whole = [](const QListWidget *list) {
        int needed = 0;
        for (int row = 0; row < list->count(); ++row)
            needed = qMax(needed, list->visualItemRect(list->item(row)).width());
        return list->viewport()->width() >= needed;
    };
    QCOMPARE(f.page->sizes().at(1), f.page->widget(1)->minimumSizeHint().width());
    QCOMPARE(whole(f.unrenamed()), unrenamedWhole);
    QCOMPARE(whole(f.work()), workWhole);
    // The room is what the two lists have together. With 900 pixels the work list must keep 360,
    // and the one pixel taken off below allows for rounding. When both lists are whole, the work
    // list may be narrower than that, because its names need no more.
    const int room = f.page->sizes().at(0) + f.page->sizes().at(2);
    QVERIFY(f.page->sizes().at(2) >= room * 2 / 5 - 1 || (unrenamedWhole && workWhole));
    f.page->hide();
}

// A handle the user dragged is left where it is when the window changes size.
void tst_FileEditPage::panesMovedByUserStay()
{
    TempFolder folder;
    QVERIFY(folder.add("IMG_0412_final_version_2.jpg"));
    PageFixture f(folder.path());
    f.page->resize(1366, 600);
    f.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
    // The pane starts at its smallest width, so any width above it after the drag is the user's
    // doing.
    const int narrowest = f.page->widget(1)->minimumSizeHint().width();
    QTRY_COMPARE(f.page->sizes().at(1), narrowest);

    // Drags the handle left of the rename buttons 80 pixels to the left.
    QWidget *handle = f.page->handle(1);
    // The positions are relative to the handle, so the drag is the difference between the two
    // points and does not depend on where the handle stands.
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(80, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(80, 0));
    const int dragged = f.page->sizes().at(1);
    // The left edge of the pane moved 80 pixels to the left and its right edge stayed, so the pane
    // is wider by just that.
    QCOMPARE(dragged, narrowest + 80);

    // The window loses 66 pixels. They have to come from other panes; sharing the room anew would
    // bring this one back to its smallest width.
    f.page->resize(1300, 600);
    QTRY_COMPARE(f.page->width(), 1300);
    // Only posted events can undo the user's widths here; nothing else is waited for.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(f.page->sizes().at(1), dragged);
    f.page->hide();
}

void tst_FileEditPage::selectionRules_data()
{
    using L = QStringList;
    QTest::addColumn<int>("mode");
    // Steps applied in order: "work 0-2" or "unrenamed 1-1" selects that range.
    QTest::addColumn<L>("steps");
    QTest::addColumn<L>("enabled");
    QTest::addColumn<L>("selectedUnrenamed");
    QTest::addColumn<int>("selectedWork");
    QTest::addColumn<int>("thumbnails");

    // Unrenamed, no grouping: b.jpg, IMG_1.wav, IMG_1.JPG, j.png
    // Unrenamed, exact matching: b.jpg, IMG_1.JPG:IMG_1.wav, j.png
    // Work: three dated JPEGs.
    const L dates{"dateModified", "datePictureTaken"};
    // The three sets are put together in the order of controls(): dates, edits, then the rest. A
    // row that joins them in another order fails even if the right controls are enabled.
    const L edits{"append", "searchReplace", "shift"};
    const L single{"renameFile", "slideshow"};
    QTest::newRow("nothing") << 0 << L{} << L{} << L{} << 0 << 0;
    QTest::newRow("one JPEG") << 0 << L{"unrenamed 0-0"} << dates + single << L{"b.jpg"} << 0 << 1;
    // Under exact matching a single unrenamed file loses "Rename File" and keeps the slideshow.
    // Ungrouped, as in the row above, it has both.
    QTest::newRow("one JPEG, exact matching")
        << 1 << L{"unrenamed 0-0"} << dates + L{"slideshow"} << L{"b.jpg"} << 0 << 1;
    // A sound file has no capture date to read, so of the two date renames just the one by file
    // date is left.
    QTest::newRow("one sound file")
        << 0 << L{"unrenamed 1-1"} << L{"dateModified"} + single << L{"IMG_1.wav"} << 0 << 1;
    // Thumbnails are counted by item and not by file: the two items stand for three files and give
    // two thumbnails.
    QTest::newRow("JPEG and group") << 1 << L{"unrenamed 0-1"} << dates
                                    << L{"b.jpg", "IMG_1.JPG:IMG_1.wav"} << 0 << 2;
    QTest::newRow("group and PNG") << 1 << L{"unrenamed 1-2"} << L{"dateModified"}
                                   << L{"IMG_1.JPG:IMG_1.wav", "j.png"} << 0 << 2;
    QTest::newRow("three work files") << 0 << L{"work 0-2"} << edits << L{} << 3 << 3;
    // The grouping does not restrict a work file, which keeps "Rename File" under exact matching
    // too.
    QTest::newRow("one work file, exact matching")
        << 1 << L{"work 1-1"} << edits + single << L{} << 1 << 1;
    // A selection in one list clears the other, so after the second step none of the three work
    // files is selected and the controls follow the single PNG.
    QTest::newRow("three work files, then one unrenamed")
        << 0 << L{"work 0-2", "unrenamed 3-3"} << L{"dateModified"} + single << L{"j.png"} << 0 << 1;
    QTest::newRow("one unrenamed, then two work files")
        << 0 << L{"unrenamed 0-0", "work 1-2"} << edits << L{} << 2 << 2;
    QTest::newRow("one work file, then two unrenamed")
        << 0 << L{"work 0-0", "unrenamed 2-3"} << L{"dateModified"} << L{"IMG_1.JPG", "j.png"} << 0 << 2;
}

// Plays the steps of a row one after the other, as a user clicking in the two lists would, and
// looks at the page only at the end. What counts is that the last step wins, whichever list it was
// made in.
void tst_FileEditPage::selectionRules()
{
    QFETCH(int, mode);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, selectedUnrenamed);
    QFETCH(int, selectedWork);
    QFETCH(int, thumbnails);
    TempFolder folder;
    for (const char *name : {"IMG_1.JPG", "IMG_1.wav", "j.png", "b.jpg", "2020.01.01-00.00.01.jpg",
                             "2020.01.01-00.00.02.jpg", "2020.01.01-00.00.03.jpg"})
        QVERIFY(folder.add(QLatin1String(name)));
    PageFixture f(folder.path());
    f.setGrouping(mode);

    for (const QString &step : steps) {
        // "work 0-2" gives the name of the list and the range, and the range gives the first and
        // the last row, both included.
        const QStringList parts = step.split(QLatin1Char(' '));
        const QStringList range = parts.at(1).split(QLatin1Char('-'));
        selectRows(parts.at(0) == QLatin1String("work") ? f.work() : f.unrenamed(),
                   range.at(0).toInt(), range.at(1).toInt());
    }
    QCOMPARE(f.enabledControls(), enabled);
    QCOMPARE(selectedTexts(f.unrenamed()), selectedUnrenamed);
    QCOMPARE(f.work()->selectedItems().size(), selectedWork);
    // The thumbnails follow whichever list has the selection at the end.
    QCOMPARE(f.thumbnails()->count(), thumbnails);
}

void tst_FileEditPage::selectFile_data()
{
    using L = QStringList;
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<L>("unrenamed");
    QTest::addColumn<L>("work");
    QTest::newRow("unrenamed file") << 0 << "j.png" << L{"j.png"} << L{};
    QTest::newRow("work file") << 0 << "2020.01.01-00.00.01.jpg" << L{} << L{"2020.01.01-00.00.01.jpg"};
    QTest::newRow("file with colon") << 0 << "a:b.jpg" << L{"a:b.jpg"} << L{};
    // An item that stands for several files is found neither by the name of its head nor by its
    // shown text. In both rows nothing is selected at the end.
    QTest::newRow("group head") << 1 << "IMG_1.JPG" << L{} << L{};
    QTest::newRow("group text") << 1 << "IMG_1.JPG:IMG_1.wav" << L{} << L{};
    // Names are compared with their letter case, since the file system may hold both spellings.
    QTest::newRow("letter case differs") << 0 << "J.PNG" << L{} << L{};
    QTest::newRow("not there") << 0 << "none.jpg" << L{} << L{};
}

// Starts from a selection in the work list and then names a file. The file is looked for in both
// lists, and at most one item ends up selected.
void tst_FileEditPage::selectFile()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QStringList, unrenamed);
    QFETCH(QStringList, work);
    TempFolder folder;
    for (const char *file : {"IMG_1.JPG", "IMG_1.wav", "j.png", "a:b.jpg", "2020.01.01-00.00.01.jpg",
                             "2020.01.01-00.00.02.jpg"})
        QVERIFY(folder.add(QString::fromUtf8(file)));
    PageFixture f(folder.path());
    f.setGrouping(mode);
    selectRows(f.work(), 1, 1); // an earlier selection goes in any case

    f.page->selectFile(name);
    QCOMPARE(selectedTexts(f.unrenamed()), unrenamed);
    QCOMPARE(selectedTexts(f.work()), work);
    // The handlers ran as for a user's selection.
    QCOMPARE(f.slideshow.isEnabled(), unrenamed.size() + work.size() == 1);
    // One thumbnail for the selected item, or none when the name was not found, so no thumbnail of
    // the earlier selection is left over.
    QCOMPARE(f.thumbnails()->count(), unrenamed.size() + work.size());
}

void tst_FileEditPage::startFile_data()
{
    QTest::addColumn<QString>("startFile");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("listed") << "b.jpg" << QStringList{"b.jpg"};
    QTest::newRow("hidden") << ".hidden.jpg" << QStringList{};
}

// The start file is selected by the constructor itself, without a call from the test. A hidden
// file is in no list, and naming it must leave the page usable with nothing selected.
void tst_FileEditPage::startFile()
{
    QFETCH(QString, startFile);
    QFETCH(QStringList, selected);
    TempFolder folder;
    for (const char *name : {"a.jpg", "b.jpg", ".hidden.jpg"})
        QVERIFY(folder.add(QLatin1String(name)));
    PageFixture f(folder.path(), startFile);
    QCOMPARE(selectedTexts(f.unrenamed()), selected);
    QCOMPARE(f.slideshow.isEnabled(), !selected.isEmpty());
}

void tst_FileEditPage::helpMenus_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("select"); // makes the widget enabled; a disabled one gets no menu
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("subPage");
    QTest::addColumn<bool>("choose");
    const QString jpeg = QStringLiteral("IMG_1.jpg");
    const QString dated = QStringLiteral("2020.01.01-00.00.01.jpg");
    // The work list has no help menu of its own, so the click reaches the page, whose entry leads
    // to the main page and no part of it. That is why the sub page is empty here.
    QTest::newRow("page, through the work list")
        << "workList" << "" << "Help - Working with the files" << "" << true;
    QTest::newRow("page, dismissed") << "workList" << "" << "Help - Working with the files" << ""
                                     << false;
    QTest::newRow("grouping box") << "groupingBox" << "" << "Help - Grouping files together"
                                  << "grouping" << true;
    QTest::newRow("unrenamed list") << "unrenamedList" << "" << "Help - Rename to Date Format"
                                    << "rename-to-date-format" << true;
    QTest::newRow("rename to date box") << "renameToDateBox" << "" << "Help - Rename to Date Format"
                                        << "rename-to-date-format" << true;
    // The two date buttons need an unrenamed file selected, the buttons below them a work file,
    // which is why the selected name changes from row to row.
    QTest::newRow("date modified") << "dateModifiedButton" << jpeg << "Help - Date Modified"
                                   << "date-modified" << true;
    QTest::newRow("date picture taken") << "datePictureTakenButton" << jpeg
                                        << "Help - Date Picture Taken" << "date-picture-taken" << true;
    QTest::newRow("append") << "appendButton" << dated << "Help - Append Text" << "append-text" << true;
    QTest::newRow("search and replace") << "searchReplaceButton" << dated
                                        << "Help - Search and Replace" << "search-replace" << true;
    QTest::newRow("shift") << "shiftButton" << dated << "Help - Shift Time Name" << "shift-time-name"
                           << true;
    QTest::newRow("rename file") << "renameFileButton" << dated << "Help - Rename File"
                                 << "rename-file" << true;
}

// Sends a right click to one widget and compares the menu text and the page that was opened. The
// dismissed row shows that a menu alone opens nothing.
void tst_FileEditPage::helpMenus()
{
    QFETCH(QString, widget);
    QFETCH(QString, select);
    QFETCH(QString, entry);
    QFETCH(QString, subPage);
    QFETCH(bool, choose);
    TempFolder folder;
    QVERIFY(folder.add("IMG_1.jpg"));
    QVERIFY(folder.add("2020.01.01-00.00.01.jpg"));
    PageFixture f(folder.path());
    if (!select.isEmpty())
        f.page->selectFile(select);
    // The menu is answered by the recorder: 0 chooses its first entry, and -1 stands for a menu
    // closed without a choice.
    HelpRecorder::chosenEntry = choose ? 0 : -1;

    QWidget *target = f.child(widget);
    QVERIFY(target);
    // The mouse is over the viewport of a list and not over the list widget itself, so that is
    // where a real click would arrive.
    if (auto *list = qobject_cast<QListWidget *>(target))
        target = list->viewport();
    // Checked first because a disabled button gets no menu, and the failure should then point at
    // the selection and not at the menu.
    QVERIFY(target->isEnabled());
    // A right click, delivered as the application delivers it (passed up to the parents of
    // a widget that has no menu of its own).
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(target, &event);

    // Exactly one menu with one entry. If the event had been handled by the button and then again
    // by the page, a second text would be here.
    QCOMPARE(HelpRecorder::menuTexts, QStringList{entry});
    const QList<QUrl> expected{helpPageUrl(QStringLiteral("working-with-the-files"), subPage)};
    QCOMPARE(HelpRecorder::openedPages, choose ? expected : QList<QUrl>());
}

void tst_FileEditPage::renameByExifDate_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

// Takes two real pictures through the rename by capture date, once accepted and once cancelled,
// with a dated file beside them that is no part of the batch.
void tst_FileEditPage::renameByExifDate()
{
    QFETCH(bool, accept);
    TempFolder folder;
    QVERIFY(folder.copyIn(samples + "/Nikon D40.jpg"));
    QVERIFY(folder.copyIn(samples + "/Pentax.jpg"));
    QVERIFY(folder.add("2000.01.01-00.00.00.jpg"));
    const QStringList before = folder.names();
    PageFixture f(folder.path());
    selectAll(f.unrenamed());
    QVERIFY(f.byExifDate.isEnabled());

    QStringList preview;
    QSize previewSize;
    // The trigger comes back only after the preview has been answered, so all that follows sees
    // the finished rename or the untouched folder.
    const DialogRun run = runWithDialogs([&] { f.byExifDate.trigger(); },
        {[&](QWidget *dialog) {
             // The size is taken before the ready-made step is called, because that step closes
             // the dialog.
             previewSize = dialog->size();
             answerPreview(preview, accept ? "okButton" : "cancelButton")(dialog);
         }});
    QCOMPARE(run.answered(), 1);
    QCOMPARE(run.unexpected(), QStringList());
    QCOMPARE(preview, (QStringList{"Nikon D40.jpg -> 2006.12.16-12.42.05.jpg",
                                   "Pentax.jpg -> 2008.03.02-12.01.23.jpg"}));
    QCOMPARE(previewSize, QSize(700, 500));
    if (accept) {
        const QStringList renamed{"2000.01.01-00.00.00.jpg", "2006.12.16-12.42.05.jpg",
                                  "2008.03.02-12.01.23.jpg"};
        QCOMPARE(folder.names(), renamed);
        QCOMPARE(texts(f.unrenamed()), QStringList());
        QCOMPARE(texts(f.work()), renamed);
        // All files are in the work list now and the rebuilt lists have no selection, so no
        // control is enabled.
        QCOMPARE(f.enabledControls(), QStringList());
    } else {
        QCOMPARE(folder.names(), before);
        QCOMPARE(texts(f.unrenamed()), (QStringList{"Nikon D40.jpg", "Pentax.jpg"}));
        // After Cancel the selection is still there, and with it both date renames, so the user
        // can start again without selecting anew.
        QCOMPARE(selectedTexts(f.unrenamed()), (QStringList{"Nikon D40.jpg", "Pentax.jpg"}));
        QCOMPARE(texts(f.work()), QStringList{"2000.01.01-00.00.00.jpg"});
        QCOMPARE(f.enabledControls(), (QStringList{"dateModified", "datePictureTaken"}));
    }
}

void tst_FileEditPage::renameByFileDate_data()
{
    using L = QStringList;
    QTest::addColumn<L>("files"); // "name@yyyy-MM-dd hh:mm:ss"
    QTest::addColumn<int>("mode");
    QTest::addColumn<L>("preview");

    // The sound file is from another day by its own time, but it takes 14.00.00 from its head, so
    // the two stay together under their new names. The extensions become small letters.
    QTest::newRow("group takes the head's date")
        << L{"IMG_0003.JPG@2014-11-29 14:00:00", "IMG_0003.WAV@2014-11-30 09:00:00"} << 1
        << L{"IMG_0003.JPG -> 2014.11.29-14.00.00.jpg", "IMG_0003.WAV -> 2014.11.29-14.00.00.wav"};
    // The two files of second 07 get a and b. The third, one second later, has its name to itself
    // and gets no letter.
    QTest::newRow("equal seconds get letters")
        << L{"IMG_0001.JPG@2014-11-29 13:05:07", "IMG_0002.JPG@2014-11-29 13:05:07",
             "IMG_0004.JPG@2014-11-29 13:05:08"} << 0
        << L{"IMG_0001.JPG -> 2014.11.29-13.05.07a.jpg", "IMG_0002.JPG -> 2014.11.29-13.05.07b.jpg",
             "IMG_0004.JPG -> 2014.11.29-13.05.08.jpg"};
    // Ungrouped, the files are renamed in list order and each by its own time, although their
    // names differ in the extension alone.
    QTest::newRow("colon in name, alone")
        << L{"a:b.jpg@2014-11-29 13:05:07", "a:b.wav@2014-11-30 10:00:00"} << 0
        << L{"a:b.wav -> 2014.11.30-10.00.00.wav", "a:b.jpg -> 2014.11.29-13.05.07.jpg"};
    QTest::newRow("colon in name, grouped")
        << L{"a:b.jpg@2014-11-29 13:05:07", "a:b.wav@2014-11-30 10:00:00"} << 1
        << L{"a:b.jpg -> 2014.11.29-13.05.07.jpg", "a:b.wav -> 2014.11.29-13.05.07.wav"};
    // Without an extension there is none to carry over, and the new name must not end in a dot.
    QTest::newRow("no extension") << L{"notes@2014-11-29 13:05:07"} << 0
                                  << L{"notes -> 2014.11.29-13.05.07"};
}

// Renames files with known times and compares the preview, the folder and the work list. The
// expected folder is taken from the lines of the expected preview, so what was announced and what
// was done cannot differ unnoticed.
void tst_FileEditPage::renameByFileDate()
{
    QFETCH(QStringList, files);
    QFETCH(int, mode);
    QFETCH(QStringList, preview);
    TempFolder folder;
    for (const QString &file : files) {
        const QStringList parts = file.split(QLatin1Char('@'));
        // Each file holds its own old name as its content. After the rename the content tells
        // which file it was.
        QVERIFY(folder.add(parts.at(0), at(parts.at(1)), parts.at(0).toUtf8()));
    }
    PageFixture f(folder.path());
    f.setGrouping(mode);
    selectAll(f.unrenamed());

    QStringList shown;
    const DialogRun run = runWithDialogs([&] { f.byFileDate.trigger(); },
                                         {answerPreview(shown, "okButton")});
    QCOMPARE(run.unexpected(), QStringList());
    QCOMPARE(shown, preview);
    QStringList renamed;
    for (const QString &line : preview) {
        const QStringList pair = line.split(QStringLiteral(" -> "));
        renamed << pair.at(1);
        QCOMPARE(folder.contents(pair.at(1)), pair.at(0).toUtf8()); // the right file got it
    }
    // Two orders are needed: the folder is compared with plainly sorted names, the work list with
    // the page's own file order, which the next sort applies.
    renamed.sort();
    QCOMPARE(folder.names(), renamed);
    sortFileNames(renamed);
    QCOMPARE(texts(f.work()), renamed);
    QCOMPARE(f.unrenamed()->count(), 0);
}

// The page's buttons act when the mouse button goes down, not when it is released.
void tst_FileEditPage::renameOnButtonPress()
{
    TempFolder folder;
    QVERIFY(folder.copyIn(samples + "/Nikon D40.jpg"));
    PageFixture f(folder.path());
    f.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
    f.page->selectFile(QStringLiteral("Nikon D40.jpg"));
    auto *button = f.child<QPushButton>(QStringLiteral("datePictureTakenButton"));
    QVERIFY(button->isEnabled());

    QStringList preview;
    // Only the press is sent. The preview opens, is accepted and the file is renamed before any
    // release, so a button acting on release would leave this run without a dialog.
    const DialogRun run = runWithDialogs([&] { QTest::mousePress(button, Qt::LeftButton); },
                                         {answerPreview(preview, "okButton")});
    QCOMPARE(run.answered(), 1);
    QCOMPARE(run.unexpected(), QStringList());
    QCOMPARE(folder.names(), QStringList{"2006.12.16-12.42.05.jpg"});
    // The checks are done by now; this just ends the click that was begun above.
    QTest::mouseRelease(button, Qt::LeftButton);
    f.page->hide();
}

// The transaction as the other name edits call it.
void tst_FileEditPage::renameFilesBatch_data()
{
    using L = QStringList;
    QTest::addColumn<L>("oldNames");
    QTest::addColumn<L>("newNames");
    QTest::addColumn<QString>("message"); // empty: the preview comes up and is accepted
    QTest::addColumn<L>("after");
    const L files{"a.jpg", "b.jpg", "c.wav"};
    // Neither file can take its new name while the other still has it, so both have to step aside
    // first. The folder lists the same names afterwards, and the contents alone show that the swap
    // took place.
    QTest::newRow("swap") << L{"a.jpg", "b.jpg"} << L{"b.jpg", "a.jpg"} << "" << files;
    // A file that keeps its name is no conflict with itself. It has its line in the preview all
    // the same.
    QTest::newRow("unchanged name") << L{"a.jpg", "c.wav"} << L{"a.jpg", "d.wav"} << ""
                                    << L{"a.jpg", "b.jpg", "d.wav"};
    // An empty batch still shows a preview, with no lines, and counts as done once accepted.
    QTest::newRow("empty batch") << L{} << L{} << "" << files;
    // a.jpg exists and is not being renamed away, which sets this apart from the swap. The message
    // box comes in place of the preview.
    QTest::newRow("taken outside the batch")
        << L{"b.jpg"} << L{"a.jpg"} << "Rename conflict: can't rename \"b.jpg\" to \"a.jpg\"" << files;
}

// Calls renameFiles() directly with the lists of a row. An empty message stands for a batch that
// goes through; otherwise the same call has to be refused before any file is touched.
void tst_FileEditPage::renameFilesBatch()
{
    QFETCH(QStringList, oldNames);
    QFETCH(QStringList, newNames);
    QFETCH(QString, message);
    QFETCH(QStringList, after);
    TempFolder folder;
    for (const char *name : {"a.jpg", "b.jpg", "c.wav"})
        QVERIFY(folder.add(QLatin1String(name), {}, name));
    PageFixture f(folder.path());

    QStringList preview;
    QString shownMessage;
    bool plainBox = false;
    bool result = false;
    const DialogRun run = runWithDialogs(
        [&] { result = f.page->renameFiles(oldNames, newNames); },
        {message.isEmpty() ? answerPreview(preview, "okButton") : answerMessage(shownMessage, plainBox)});
    QCOMPARE(run.answered(), 1);
    QCOMPARE(run.unexpected(), QStringList());
    // The call returns true when the batch was carried out and false when the conflict stopped it.
    QCOMPARE(result, message.isEmpty());
    QCOMPARE(shownMessage, message);
    QCOMPARE(preview.size(), message.isEmpty() ? oldNames.size() : 0);
    QCOMPARE(folder.names(), after);
    // The contents are looked at only after a batch that went through; a refused one has nothing
    // under the new names.
    for (qsizetype i = 0; i < oldNames.size() && message.isEmpty(); ++i)
        QCOMPARE(folder.contents(newNames.at(i)), oldNames.at(i).toUtf8());
    // None of these names fits the date pattern, so the whole folder is in the unrenamed list. It
    // is sorted here because the page has an order of its own.
    QStringList listed = texts(f.unrenamed());
    listed.sort();
    QCOMPARE(listed, after);
}

void tst_FileEditPage::renameTickedRowsOnly_data()
{
    using L = QStringList;
    QTest::addColumn<L>("untick"); // old names of the rows unticked in the preview, in turn
    QTest::addColumn<L>("preview"); // the lines then
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<L>("after");  // the folder after Ok (or after Cancel when disabled)

    // The text a preview row shows in place of the arrow and the new name while its box is not
    // ticked.
    const QString keeps = QStringLiteral("  (keeps its name)");
    QTest::newRow("all ticked")
        << L{}
        << L{"IMG_1.JPG -> 2014.11.29-13.05.07a.jpg", "IMG_1.WAV -> 2014.11.29-13.05.07a.wav",
             "IMG_2.JPG -> 2014.11.29-13.05.07b.jpg", "IMG_3.JPG -> 2014.11.29-13.05.07c.jpg",
             "IMG_4.JPG -> 2014.11.29-13.05.08.jpg", "IMG_5.JPG -> 2014.11.29-13.05.09.jpg"}
        << true
        << L{"2014.11.29-13.05.07a.jpg", "2014.11.29-13.05.07a.wav", "2014.11.29-13.05.07b.jpg",
             "2014.11.29-13.05.07c.jpg", "2014.11.29-13.05.08.jpg", "2014.11.29-13.05.09.jpg"};
    // Unticking the head takes IMG_1.WAV out with it. Two files are left in second 07, so IMG_2
    // moves up from b to a and IMG_3 from c to b, as if the first had never been selected.
    QTest::newRow("a group head and a single file unticked")
        << L{"IMG_1.JPG", "IMG_4.JPG"}
        << L{"IMG_1.JPG" + keeps, "IMG_1.WAV" + keeps, "IMG_2.JPG -> 2014.11.29-13.05.07a.jpg",
             "IMG_3.JPG -> 2014.11.29-13.05.07b.jpg", "IMG_4.JPG" + keeps,
             "IMG_5.JPG -> 2014.11.29-13.05.09.jpg"}
        << true
        << L{"2014.11.29-13.05.07a.jpg", "2014.11.29-13.05.07b.jpg", "2014.11.29-13.05.09.jpg",
             "IMG_1.JPG", "IMG_1.WAV", "IMG_4.JPG"};
    // A companion's box follows its head and cannot be unticked alone.
    QTest::newRow("companion alone stays ticked")
        << L{"IMG_1.WAV", "IMG_2.JPG", "IMG_3.JPG"}
        << L{"IMG_1.JPG -> 2014.11.29-13.05.07.jpg", "IMG_1.WAV -> 2014.11.29-13.05.07.wav",
             "IMG_2.JPG" + keeps, "IMG_3.JPG" + keeps, "IMG_4.JPG -> 2014.11.29-13.05.08.jpg",
             "IMG_5.JPG -> 2014.11.29-13.05.09.jpg"}
        << true
        << L{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07.wav", "2014.11.29-13.05.08.jpg",
             "2014.11.29-13.05.09.jpg", "IMG_2.JPG", "IMG_3.JPG"};
    // With nothing to rename, Ok is disabled, and the dialog can only be left by Cancel. The
    // folder must be as it was.
    QTest::newRow("none ticked")
        << L{"IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG", "IMG_4.JPG", "IMG_5.JPG"}
        << L{"IMG_1.JPG" + keeps, "IMG_1.WAV" + keeps, "IMG_2.JPG" + keeps, "IMG_3.JPG" + keeps,
             "IMG_4.JPG" + keeps, "IMG_5.JPG" + keeps}
        << false << L{"IMG_1.JPG", "IMG_1.WAV", "IMG_2.JPG", "IMG_3.JPG", "IMG_4.JPG", "IMG_5.JPG"};
}

// Rows unticked in the preview keep their names; the rest are lettered as if planned alone.
void tst_FileEditPage::renameTickedRowsOnly()
{
    QFETCH(QStringList, untick);
    QFETCH(QStringList, preview);
    QFETCH(bool, okEnabled);
    QFETCH(QStringList, after);
    TempFolder folder;
    for (const auto &[name, date] : {std::pair{"IMG_1.JPG", "2014-11-29 13:05:07"}, {"IMG_1.WAV", "2014-11-30 09:00:00"},
                                     {"IMG_2.JPG", "2014-11-29 13:05:07"}, {"IMG_3.JPG", "2014-11-29 13:05:07"},
                                     {"IMG_4.JPG", "2014-11-29 13:05:08"}, {"IMG_5.JPG", "2014-11-29 13:05:09"}})
        QVERIFY(folder.add(QLatin1String(name), at(QLatin1String(date)), name));
    PageFixture f(folder.path());
    f.setGrouping(1);
    selectAll(f.unrenamed());

    QStringList shown;
    bool okWasEnabled = false;
    const DialogRun run = runWithDialogs([&] { f.byFileDate.trigger(); }, {[&](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("previewList"));
        for (const QString &name : untick) {
            // The user's way: the row made current, its box toggled with the space bar.
            const QList<QListWidgetItem *> rows = list->findItems(name + QLatin1Char(' '), Qt::MatchStartsWith);
            // The blank after the name makes the search fit one row in either state, since both
            // the arrow and the note that the name is kept begin with a blank.
            QCOMPARE(rows.size(), 1);
            list->setCurrentItem(rows.first());
            QTest::keyClick(list, Qt::Key_Space);
        }
        // Read after all the boxes were toggled, because each change gives the remaining rows of
        // the same second new letters.
        shown = texts(list);
        // Every box shows whether its row runs: a companion's follows its head's.
        for (int row = 0; row < list->count(); ++row) {
            // A ticked row must not say that it keeps its name, and an unticked one must say it.
            // The two conditions being equal is therefore the wrong case, and the mark added to
            // the line makes the comparison with the expected preview fail.
            if ((list->item(row)->checkState() == Qt::Checked) == shown.at(row).endsWith(QLatin1String("(keeps its name)")))
                shown[row] += QStringLiteral(" <box wrong>");
        }
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
        okWasEnabled = ok->isEnabled();
        // A disabled Ok would not close the dialog, so Cancel is used then and the run can end.
        clickButton(dialog, okWasEnabled ? "okButton" : "cancelButton");
    }});
    QCOMPARE(run.answered(), 1);
    QCOMPARE(run.unexpected(), QStringList());
    QCOMPARE(shown, preview);
    QCOMPARE(okWasEnabled, okEnabled);
    QCOMPARE(folder.names(), after);
    // The right files got the new names.
    for (const QString &line : preview) {
        const QStringList pair = line.split(QStringLiteral(" -> "));
        // A row that keeps its name has no arrow and gives a single part. There is no new file to
        // look at for it.
        if (pair.size() == 2)
            QCOMPARE(folder.contents(pair.at(1)), pair.at(0).toUtf8());
    }
}

// The new name is already taken by a file that is not in the batch. The conflict has to be found
// before the preview, and it must cost neither the file nor the selection.
void tst_FileEditPage::renameConflict()
{
    TempFolder folder;
    QVERIFY(folder.copyIn(samples + "/Nikon D40.jpg"));
    QVERIFY(folder.add("2006.12.16-12.42.05.jpg"));
    const QStringList before = folder.names();
    PageFixture f(folder.path());
    f.page->selectFile(QStringLiteral("Nikon D40.jpg"));

    QString message;
    bool plainBox = false;
    const DialogRun run = runWithDialogs([&] { f.byExifDate.trigger(); },
                                         {answerMessage(message, plainBox)});
    QCOMPARE(run.unexpected(), QStringList()); // no preview after the conflict
    QCOMPARE(message, QStringLiteral(
        "Rename conflict: can't rename \"Nikon D40.jpg\" to \"2006.12.16-12.42.05.jpg\""));
    QVERIFY(plainBox);
    QCOMPARE(folder.names(), before);
    QCOMPARE(selectedTexts(f.unrenamed()), QStringList{"Nikon D40.jpg"});
}

void tst_FileEditPage::dateNotFound_data()
{
    QTest::addColumn<QString>("sample");
    QTest::newRow("blank date") << "FujiFilm DX-5.jpg";
    QTest::newRow("no EXIF at all") << "Casio QV-7000SX.jpg";
    QTest::newRow("all-zero date") << "Issue 609.jpg";
}

// Of three heads the second has no date: nothing is renamed, not even the first.
void tst_FileEditPage::dateNotFound()
{
    QFETCH(QString, sample);
    TempFolder folder;
    // The samples are copied under short names so that their order is known and the picture
    // without a date is the second of the three.
    QVERIFY(folder.copyIn(samples + "/Nikon D40.jpg", "A.jpg"));
    QVERIFY(folder.copyIn(samples + QLatin1Char('/') + sample, "B.jpg"));
    QVERIFY(folder.copyIn(samples + "/Pentax.jpg", "C.jpg"));
    const QStringList before = folder.names();
    PageFixture f(folder.path());
    selectAll(f.unrenamed());

    QString message;
    bool plainBox = false;
    const DialogRun run = runWithDialogs([&] { f.byExifDate.trigger(); },
                                         {answerMessage(message, plainBox)});
    QCOMPARE(run.unexpected(), QStringList());
    // The message names the file without a date and no other, so the user knows which one to leave
    // out.
    QCOMPARE(message, QStringLiteral("Date not found for B.jpg"));
    QVERIFY(plainBox);
    QCOMPARE(folder.names(), before);
    QCOMPARE(texts(f.unrenamed()), before);
    QCOMPARE(selectedTexts(f.unrenamed()), before);
}

void tst_FileEditPage::failureReport_data()
{
    QTest::addColumn<QString>("intrusion");
    QTest::newRow("file removed behind the preview") << "remove B.jpg";
    QTest::newRow("new name taken behind the preview") << "add 2014.11.29-13.05.07.jpg";
}

// A rename that fails between the preview and the renames: every file keeps either its
// old or its new name, and one message box names each file that did not get its new name.
void tst_FileEditPage::failureReport()
{
    QFETCH(QString, intrusion);
    TempFolder folder;
    QVERIFY(folder.add("A.jpg", at("2014-11-29 13:05:07"), "A"));
    QVERIFY(folder.add("B.jpg", at("2014-11-29 13:05:09"), "B"));
    QVERIFY(folder.add("C.jpg", at("2014-11-29 13:05:10"), "C"));
    PageFixture f(folder.path());
    selectAll(f.unrenamed());

    // A row is a verb and a file name; everything after the first space is the name.
    const QString intruded = intrusion.section(QLatin1Char(' '), 1);
    QStringList preview;
    QString message;
    bool plainBox = false;
    const DialogRun run = runWithDialogs([&] { f.byFileDate.trigger(); },
        {answerPreview(preview, "okButton",
                       [&] {
                           // Runs while the preview is open and before Ok is pressed. The names
                           // were planned and checked by then, so the change is first met by the
                           // rename itself.
                           if (intrusion.startsWith(QLatin1String("remove")))
                               QFile::remove(folder.filePath(intruded));
                           else
                               folder.add(intruded, {}, "intruder");
                       }),
         answerMessage(message, plainBox)});
    QCOMPARE(run.unexpected(), QStringList());
    // Two dialogs in all: the preview, and one message for the whole batch, however many files
    // failed.
    QCOMPARE(run.answered(), 2);
    QVERIFY(plainBox);
    QCOMPARE(preview.size(), 3);

    QStringList notRenamed;
    for (const QString &line : std::as_const(preview)) {
        const QStringList pair = line.split(QStringLiteral(" -> "));
        // Each file holds the first letter of its old name, so A.jpg is known by "A" wherever it
        // ends up.
        const QByteArray content = pair.at(0).left(1).toUtf8();
        // The removed file can be under neither name. It counts as not renamed, and the message
        // has to name it.
        if (intrusion.startsWith(QLatin1String("remove")) && pair.at(0) == intruded) {
            notRenamed << pair.at(0);
            continue;
        }
        // The content decides and not the mere presence of the name: after the second intrusion
        // the new name of A.jpg exists, but it holds "intruder".
        const bool renamed = folder.contents(pair.at(1)) == content;
        QVERIFY2(renamed || folder.contents(pair.at(0)) == content, qPrintable(line));
        if (!renamed)
            notRenamed << pair.at(0);
    }
    QVERIFY(!notRenamed.isEmpty());
    // Works in both directions: a file that kept its old name must be in the message, and a file
    // that was renamed must not be.
    for (const QString &name : {QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg")})
        QCOMPARE(message.contains(name), notRenamed.contains(name));
    // A rename that breaks off must not leave files under the temporary names used on the way.
    for (const QString &name : folder.names())
        QVERIFY2(!name.endsWith(QLatin1String(".KestruneTmp")), qPrintable(name));
    // The lists show the folder as it is now.
    QStringList listed = texts(f.unrenamed()) + texts(f.work());
    listed.sort();
    QCOMPARE(listed, folder.names());
}

// Checks that the thumbnail made for a file is kept under its new name. Otherwise the page would
// have to read the picture again after each rename.
void tst_FileEditPage::thumbnailsFollowRename()
{
    TempFolder folder;
    QVERIFY(folder.copyIn(samples + "/Nikon D40.jpg"));
    PageFixture f(folder.path());
    f.page->selectFile(QStringLiteral("Nikon D40.jpg"));
    ImageSelectionView *view = f.thumbnails();
    // The thumbnail is made some time after the selection, so the test waits for it. Without it
    // there would be nothing to carry over.
    QTRY_VERIFY(!view->cachedThumbnail(QStringLiteral("Nikon D40.jpg")).isNull());

    QStringList preview;
    const DialogRun run = runWithDialogs([&] { f.byExifDate.trigger(); },
                                         {answerPreview(preview, "okButton")});
    QCOMPARE(run.unexpected(), QStringList());
    QCOMPARE(folder.names(), QStringList{"2006.12.16-12.42.05.jpg"});
    // Asked without waiting, directly after the rename, so the picture has to have been moved in
    // the cache. The old name must be gone from it, or a later file of that name would show the
    // wrong picture.
    QVERIFY(!view->cachedThumbnail(QStringLiteral("2006.12.16-12.42.05.jpg")).isNull());
    QVERIFY(view->cachedThumbnail(QStringLiteral("Nikon D40.jpg")).isNull());
}

void tst_FileEditPage::recoveryOnOpen_data()
{
    using L = QStringList;
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QString>("button");
    QTest::addColumn<L>("after"); // "name:content"
    // The folder as the interruption left it, which is also what is expected whenever nothing is
    // done about it.
    const L leftovers{"2014.11.29-13.05.07.jpg.KestruneTmp:a", "2014.11.29-13.05.08.jpg.KestruneTmp:b",
                      "c.jpg:c", "other.jpg:other", "stray.jpg.KestruneTmp:stray"};
    // Finishing completes the swap: the content a ends up under the second name and b under the
    // first, and c.jpg becomes d.jpg. The stray file is not in the record, so all that can be done
    // is to take off the suffix.
    QTest::newRow("finish") << true << "finishButton"
                            << L{"2014.11.29-13.05.07.jpg:b", "2014.11.29-13.05.08.jpg:a", "d.jpg:c",
                                 "other.jpg:other", "stray.jpg:stray"};
    QTest::newRow("roll back") << true << "rollBackButton"
                               << L{"2014.11.29-13.05.07.jpg:a", "2014.11.29-13.05.08.jpg:b", "c.jpg:c",
                                    "other.jpg:other", "stray.jpg:stray"};
    QTest::newRow("leave") << true << "leaveButton" << leftovers;
    // A temporary name is the old name with a suffix, so rolling back works without a record.
    // Finishing does not, because the new names are written nowhere else.
    QTest::newRow("no record: roll back")
        << false << "rollBackButton"
        << L{"2014.11.29-13.05.07.jpg:a", "2014.11.29-13.05.08.jpg:b", "c.jpg:c", "other.jpg:other",
             "stray.jpg:stray"};
    QTest::newRow("no record: finish is not offered") << false << "finishButton" << leftovers;
}

// A batch that swapped two dated names and renamed c.jpg to d.jpg was cut short after its
// first phase: both dated files are under temporary names, c.jpg still has its own. Beside
// them a leftover the record does not know. Opening the folder asks first.
void tst_FileEditPage::recoveryOnOpen()
{
    QFETCH(bool, recorded);
    QFETCH(QString, button);
    QFETCH(QStringList, after);
    TempFolder folder;
    const QString a = QStringLiteral("2014.11.29-13.05.07.jpg");
    const QString b = QStringLiteral("2014.11.29-13.05.08.jpg");
    for (const QString &entry : {a + ".KestruneTmp:a", b + ".KestruneTmp:b", QStringLiteral("c.jpg:c"),
                                 QStringLiteral("other.jpg:other"), QStringLiteral("stray.jpg.KestruneTmp:stray")})
        QVERIFY(folder.add(entry.section(':', 0, 0), {}, entry.section(':', 1).toUtf8()));
    if (recorded) {
        // Each entry has the old, the temporary and the new name. The flag is true for the two
        // files already under their temporary names and false for c.jpg, which the first phase had
        // not reached, in agreement with the files made above.
        QVERIFY(writeRunningBatch({folder.path(),
                                   {{a, a + ".KestruneTmp", b, true, 0},
                                    {b, b + ".KestruneTmp", a, true, 0},
                                    {"c.jpg", "c.jpg.KestruneTmp", "d.jpg", false, 0}}}));
    }
    // Reads the folder anew at each call and pairs every name with its content, since after a swap
    // the names alone would look right.
    const auto state = [&] {
        QStringList list;
        for (const QString &name : folder.names())
            list << name + ':' + QString::fromUtf8(folder.contents(name));
        return list;
    };

    // A pointer, because the dialog is shown by the constructor of the page: the fixture has to be
    // made inside the run that answers it, and it is still needed afterwards.
    std::unique_ptr<PageFixture> f;
    QStringList lines;
    QString text;
    const DialogRun run = runWithDialogs([&] { f = std::make_unique<PageFixture>(folder.path()); },
                                         {[&](QWidget *dialog) {
                                              // The texts are collected before the button is
                                              // clicked, as the widgets may be gone once the
                                              // dialog closes.
                                              if (auto *list = dialog->findChild<QTreeWidget *>("recoveryList")) {
                                                  for (int row = 0; row < list->topLevelItemCount(); ++row) {
                                                      const QTreeWidgetItem *item = list->topLevelItem(row);
                                                      lines << item->text(0) + " | " + item->text(1) + " | "
                                                                   + item->text(2);
                                                  }
                                              }
                                              if (auto *label = dialog->findChild<QLabel *>("recoveryText"))
                                                  text = label->text();
                                              clickButton(dialog, qPrintable(button));
                                          }});
    QCOMPARE(run.dialogs, QStringList{"Interrupted rename"});
    // The dialog names every file, and without a record says what that allows.
    QCOMPARE(lines.size(), recorded ? 4 : 3);
    QVERIFY2(lines.join('\n').contains("stray.jpg.KestruneTmp"), qPrintable(lines.join('\n')));
    if (recorded)
        QCOMPARE(lines.first(), a + ".KestruneTmp | " + a + " | " + b);
    else
        QVERIFY2(text.contains("no record"), qPrintable(text));
    QVERIFY2(text.contains(folder.path()), qPrintable(text));
    QCOMPARE(state(), after);
    // Leftovers are in neither list.
    for (const QString &name : texts(f->unrenamed()) + texts(f->work()))
        QVERIFY2(!name.endsWith(".KestruneTmp"), qPrintable(name));
    // The record stays only if the user chose to leave things as they are, so that the question
    // can be asked again. After finishing or rolling back it would describe files that no longer
    // exist.
    QCOMPARE(bool(readRunningBatch(folder.path())), recorded && button == QLatin1String("leaveButton"));
}

void tst_FileEditPage::undoLastBatch_data()
{
    QTest::addColumn<QString>("change"); // made to the folder between the batch and its undo
    QTest::addColumn<bool>("restart");   // a new page, as after a restart, does the undo
    QTest::addColumn<QString>("message"); // empty: the preview comes up and the batch is undone
    QTest::newRow("undone") << "" << false << "";
    QTest::newRow("undone after a restart") << "" << true << "";
    QTest::newRow("file missing") << "remove d.jpg" << false
                                  << "The last batch rename can't be undone: \"d.jpg\" is no longer in the folder.";
    QTest::newRow("old name taken") << "add c.jpg" << true
                                    << "The last batch rename can't be undone: Rename conflict: can't rename "
                                       "\"d.jpg\" to \"c.jpg\"";
    QTest::newRow("nothing to undo") << "forget" << false << "There is no batch rename to undo in this folder.";
}

// Does two batches, changes the folder as the row says, and undoes the last one. A refused undo
// must leave the folder as it found it; a successful one is followed by a second undo, which
// reaches the batch before.
void tst_FileEditPage::undoLastBatch()
{
    QFETCH(QString, change);
    QFETCH(bool, restart);
    QFETCH(QString, message);
    TempFolder folder;
    // Each file holds its first name, so the contents show where it has come from after any number
    // of renames.
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "e.jpg"})
        QVERIFY(folder.add(QLatin1String(name), {}, name));
    auto f = std::make_unique<PageFixture>(folder.path());
    QAction undo; // as the Edit menu's: enabled while there is a batch to undo
    f->page->setUndoBatchAction(&undo);
    // Nothing was renamed in this folder yet, so handing over the action must disable it.
    QVERIFY(!undo.isEnabled());
    QStringList preview;
    // An earlier batch, then the one to undo: a swap and a plain rename.
    runWithDialogs([&] { f->page->renameFiles({"e.jpg"}, {"f.jpg"}); }, {answerPreview(preview, "okButton")});
    QVERIFY(undo.isEnabled());
    const DialogRun batch = runWithDialogs([&] { f->page->renameFiles({"a.jpg", "b.jpg", "c.jpg"}, {"b.jpg", "a.jpg", "d.jpg"}); },
                                           {answerPreview(preview, "okButton")});
    QCOMPARE(batch.unexpected(), QStringList());
    // The content of the former b.jpg is now under a.jpg, so the swap took place and there is
    // something to undo.
    QCOMPARE(folder.contents("a.jpg"), QByteArray("b.jpg"));
    if (change == QLatin1String("remove d.jpg"))
        QVERIFY(QFile::remove(folder.filePath("d.jpg")));
    else if (change == QLatin1String("add c.jpg"))
        QVERIFY(folder.add("c.jpg", {}, "new"));
    else if (change == QLatin1String("forget"))
        QVERIFY(dropLastCompletedBatch(folder.path()) && dropLastCompletedBatch(folder.path()));
    if (restart) {
        // The new page knows the batches only from what was stored on disk. The action has to be
        // handed over again, as it belonged to the first page.
        f = std::make_unique<PageFixture>(folder.path());
        f->page->setUndoBatchAction(&undo);
    }
    const QStringList before = folder.names();

    QString shown;
    bool plainBox = false;
    // Still holds the lines of the batches above, which must not be taken for those of the undo.
    preview.clear();
    const DialogRun run = runWithDialogs([&] { f->page->undoLastBatch(); },
                                         {message.isEmpty() ? answerPreview(preview, "okButton")
                                                            : answerMessage(shown, plainBox)});
    QCOMPARE(run.unexpected(), QStringList());
    QCOMPARE(shown, message);
    if (!message.isEmpty()) {
        // A single missing file or taken name stops the whole undo, including the swap that could
        // still have been reversed.
        QCOMPARE(folder.names(), before);
        return;
    }
    // The pairs of the batch are turned round, in the same order: a.jpg to b.jpg becomes b.jpg to
    // a.jpg.
    QCOMPARE(preview, (QStringList{"b.jpg -> a.jpg", "a.jpg -> b.jpg", "d.jpg -> c.jpg"}));
    // The swapped and the renamed files have their own contents back. f.jpg still holds "e.jpg",
    // because the earlier batch has not been undone yet, and the replacement accounts for that.
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "f.jpg"})
        QCOMPARE(folder.contents(QLatin1String(name)), QByteArray(name).replace("f.jpg", "e.jpg"));
    QCOMPARE(folder.names(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "f.jpg"}));
    // The next undo takes the batch before back.
    const DialogRun second = runWithDialogs([&] { f->page->undoLastBatch(); }, {answerPreview(preview, "okButton")});
    QCOMPARE(second.unexpected(), QStringList());
    // An undo is not itself a batch to undo. If it were, this call would bring the swap back.
    QCOMPARE(preview, QStringList{"f.jpg -> e.jpg"});
    QCOMPARE(folder.names(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "e.jpg"}));
    QVERIFY(!undo.isEnabled()); // nothing is left to undo
}

void tst_FileEditPage::captureDateEnabling_data()
{
    using L = QStringList;
    QTest::addColumn<L>("heads");
    QTest::addColumn<bool>("byCaptureDate");
    QTest::addColumn<bool>("byCaptureOrFileDate");
    QTest::newRow("nothing") << L{} << false << false;
    QTest::newRow("JPEG with raw, raw alone, video") << L{"IMG_2.JPG", "DSC_3.NEF", "clip.mov"} << true << true;
    // A reader that will find no date still enables: the rename then says so.
    QTest::newRow("undated scan") << L{"scan.tif"} << true << true;
    // A single head without a capture date reader, here the PNG, is enough to disable the rename
    // by capture date. The rename that can fall back on the file date stays enabled.
    QTest::newRow("raw and PNG") << L{"DSC_3.NEF", "j.png"} << false << true;
}

// "Date Picture Taken" is for heads that all have a capture-date reader; the capture-or-
// file-date rename for any heads, as the file-date rename.
void tst_FileEditPage::captureDateEnabling()
{
    QFETCH(QStringList, heads);
    QFETCH(bool, byCaptureDate);
    QFETCH(bool, byCaptureOrFileDate);
    TempFolder folder;
    addCameraDay(folder);
    PageFixture f(folder.path());
    f.setGrouping(1);
    selectHeads(f.unrenamed(), heads);
    // Makes sure that each head named in the row was found; a misspelt one would otherwise pass
    // for a smaller selection.
    QCOMPARE(selectedTexts(f.unrenamed()).size(), heads.size());
    QCOMPARE(f.byExifDate.isEnabled(), byCaptureDate);
    QCOMPARE(f.byCaptureOrFileDate.isEnabled(), byCaptureOrFileDate);
    // Both renames work for any heads, since every file has a file date, so the two actions must
    // agree in every row.
    QCOMPARE(f.byCaptureOrFileDate.isEnabled(), f.byFileDate.isEnabled());
}

// First a batch with an undated scan, which has to stop before the preview, then one with a
// picture, a raw file and a video, which goes through. Both run on the same page, so the second
// part also shows that the refusal left everything in place.
void tst_FileEditPage::renameByCaptureDates()
{
    TempFolder folder;
    addCameraDay(folder);
    PageFixture f(folder.path());
    f.setGrouping(1);

    // An undated head stops the whole batch, as with JPEGs.
    selectHeads(f.unrenamed(), {"DSC_3.NEF", "scan.tif"});
    QString message;
    bool plainBox = false;
    DialogRun run = runWithDialogs([&] { f.byExifDate.trigger(); }, {answerMessage(message, plainBox)});
    QCOMPARE(run.unexpected(), QStringList());
    QCOMPARE(message, QStringLiteral("Date not found for scan.tif"));

    // The heads are named in another order than the preview lists them; the rows follow the list
    // of the page and not the order of selection.
    selectHeads(f.unrenamed(), {"IMG_2.JPG", "DSC_3.NEF", "clip.mov"});
    QStringList preview;
    run = runWithDialogs([&] { f.byExifDate.trigger(); }, {answerPreview(preview, "okButton")});
    QCOMPARE(run.unexpected(), QStringList());
    QCOMPARE(preview, (QStringList{"clip.mov -> 2019.07.04-18.30.12.mov", "DSC_3.NEF -> 2021.06.05-07.08.10.nef",
                                   "IMG_2.JPG -> 2021.06.05-07.08.09.jpg", "IMG_2.NEF -> 2021.06.05-07.08.09.nef"}));
    // The raw file IMG_2.NEF was not selected by name but came along with its JPEG. The scan and
    // the PNG keep their names.
    QCOMPARE(folder.names(), (QStringList{"2019.07.04-18.30.12.mov", "2021.06.05-07.08.09.jpg", "2021.06.05-07.08.09.nef",
                                          "2021.06.05-07.08.10.nef", "j.png", "scan.tif"}));
}

// The capture date where there is one, else the file time, which the preview marks; the
// mark is no part of the new name.
void tst_FileEditPage::captureOrFileDate()
{
    TempFolder folder;
    addCameraDay(folder);
    PageFixture f(folder.path());
    f.setGrouping(1);
    selectAll(f.unrenamed());
    QStringList preview;
    const DialogRun run = runWithDialogs([&] { f.byCaptureOrFileDate.trigger(); },
                                         {answerPreview(preview, "okButton")});
    QCOMPARE(run.unexpected(), QStringList());
    // The two files without a capture date take their file times, 03.04.06 for the PNG and
    // 03.04.05 for the scan, and have the mark. The companion IMG_2.NEF has none, because its head
    // had a capture date.
    QCOMPARE(preview, (QStringList{"clip.mov -> 2019.07.04-18.30.12.mov", "DSC_3.NEF -> 2021.06.05-07.08.10.nef",
                                   "IMG_2.JPG -> 2021.06.05-07.08.09.jpg", "IMG_2.NEF -> 2021.06.05-07.08.09.nef",
                                   "j.png -> 2020.01.02-03.04.06.png  (file date)",
                                   "scan.tif -> 2020.01.02-03.04.05.tif  (file date)"}));
    QCOMPARE(folder.names(), (QStringList{"2019.07.04-18.30.12.mov", "2020.01.02-03.04.05.tif", "2020.01.02-03.04.06.png",
                                          "2021.06.05-07.08.09.jpg", "2021.06.05-07.08.09.nef", "2021.06.05-07.08.10.nef"}));
}

// Widgets need a full QApplication, which this macro creates before the first test runs.
QTEST_MAIN(tst_FileEditPage)

#include "tst_fileeditpage.moc"
