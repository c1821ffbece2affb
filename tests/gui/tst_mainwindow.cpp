// The main window: its menus and toolbar, the pictures beside the program, help, the
// about box, the main GUI settings and changing the folder.
#include "app/mainwindow.h"

#include "commands/slideshowexecute.h"

#include "common/helppage.h"
#include "core/appdir.h"
#include "core/settings.h"
#include "slideshow/firstandlastimageview.h"
#include "slideshow/imageselectionview.h"
#include "slideshow/slideshow.h"
#include "slideshow/fullscreenwindow.h"
#include "tests/support/helprecorder.h"
#include "tests/support/modaldriver.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testpictures.h"
#include "tests/support/testsettings.h"
#include "tests/support/widgetlookups.h"
#include "workspace/fileeditpage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// The picture files of the source tree, which toolbarPictures copies from here. The build has to
// define the macro as a string literal, since QStringLiteral takes nothing else.
const QString resources = QStringLiteral(KESTRUNE_RESOURCES_DIR);


// A menu's entries as texts, "-" for a separator.
QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Searches the whole tree below the parent, not just its direct children, and gives null when
// nothing of that type bears the name. Without a template argument it looks for a QAction, so
// child(window, "aboutAction") needs no type.
template<typename T = QAction>
T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1StringView(name));
}

} // namespace

// Drives a real MainWindow through its actions, keys and dialogs and checks what the user would
// see. Qt Test runs init() and cleanup() around every data row, so a row starts with cleared
// settings and two new folders. A test first puts its files and settings in place and only then
// calls makeWindow(), because the window picks them up as it is built. Dialogs and pop-up menus
// block the call that opens them, so whatever answers them, a ModalDriver or a timer, has to be
// set up before the action is triggered.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void window();
    void menus_data();
    void menus();
    void toolbarPictures_data();
    void toolbarPictures();
    void slideshowDisabledAtStart();
    void helpMenu_data();
    void helpMenu();
    void toolbarHelpMenu_data();
    void toolbarHelpMenu();
    void aboutBox();
    void mainGuiSettingsReloads_data();
    void mainGuiSettingsReloads();
    void changeDir_data();
    void changeDir();
    void refresh();
    void statusBar_data();
    void statusBar();
    void statusBarLongFolder();
    void desktopKeys();
    void startSize_data();
    void startSize();
    void sizeLeftIsKept();
    void commandKeepsItsKeyInSlideshow();

private:
    std::unique_ptr<MainWindow> makeWindow();

    std::unique_ptr<TempFolder> m_pictures; // the folder the program file would lie in
    std::unique_ptr<TempFolder> m_folder;   // the folder the window opens on
};

void tst_MainWindow::initTestCase()
{
    isolateSettings();
    // changeDir() reaches into the file dialog for its line edit and its button box. A native
    // dialog has no such child widgets, so Qt's own has to be used.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void tst_MainWindow::init()
{
    // A window size stored by one row, as startSize() does, would otherwise decide how large the
    // next row's window opens.
    clearSettings();
    HelpRecorder::start(true); // the toolbar's menu is answered as a pop-up
    m_pictures = std::make_unique<TempFolder>();
    m_folder = std::make_unique<TempFolder>();
    // Has to come before makeWindow() and before a test calls helpPageUrl(), as the toolbar's
    // pictures and the addresses of the help pages both depend on this folder.
    setAppDirForTesting(m_pictures->path());
}

void tst_MainWindow::cleanup()
{
    setAppDirForTesting({});
    // Runs after a failed test too. The test's own window is a local and is gone by now, so a
    // widget still visible here is a dialog, menu or slideshow that was left open; its class name
    // goes into the failure message.
    for (const QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), w->metaObject()->className());
}

// The caller owns the window and keeps it in a local, so it is destroyed when the test returns,
// before cleanup() runs and before the next init() replaces the folder it has open.
std::unique_ptr<MainWindow> tst_MainWindow::makeWindow()
{
    auto window = std::make_unique<MainWindow>(m_folder->path(), QString());
    window->show();
    return window;
}

void tst_MainWindow::window()
{
    const auto window = makeWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Kestrune"));
    QCOMPARE(window->centralWidget(), window->page());
    QCOMPARE(window->page()->folder().absolutePath(), m_folder->path());
    QVERIFY(!window->isMaximized() && !window->isFullScreen());

    QStringList titles;
    for (const QAction *menu : window->menuBar()->actions())
        titles << menu->text();
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Settings", "&Help"}));

    // The desktop's usual keys for undo, rename and quit; no other entry has one.
    const QHash<QString, QKeySequence> keys{{"undoBatchAction", QKeySequence(QKeySequence::Undo)},
                                            {"renameFileAction", QKeySequence(Qt::Key_F2)},
                                            {"quitAction", QKeySequence(Qt::CTRL | Qt::Key_Q)}};
    // Goes through all actions below the window, not just the three in the table. For a name that
    // is not in the table value() returns an empty key sequence, so an entry that gains a shortcut
    // without being listed fails here.
    for (const QAction *action : window->findChildren<QAction *>())
        QCOMPARE(action->shortcut(), keys.value(action->objectName()));
}

void tst_MainWindow::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("File") << "fileMenu" << QStringList{"Change Dir...", "Refresh", "-", "Quit"};
    QTest::newRow("Edit") << "editMenu"
                          << QStringList{"Rename to Date Format - File Date Modified...",
                                         "Rename to Date Format - EXIF Date Picture Taken...",
                                         "Rename to Date Format - Capture Date, else File Date...",
                                         "-",
                                         "Convert Files Date Pattern...",
                                         "-",
                                         "Append Text...",
                                         "Search and Replace...",
                                         "Shift Time Name...",
                                         "Rename File...",
                                         "-",
                                         "Undo last batch"};
    QTest::newRow("Settings") << "settingsMenu"
                              << QStringList{"Main GUI...", "-", "Date Pattern...", "-",
                                             "Slideshow - User defined commands...",
                                             "Slideshow - User defined viewer..."};
    QTest::newRow("Help") << "helpMenu"
                          << QStringList{"Genelal information", "Working with the files", "Slideshow",
                                         "-", "About"};
}

void tst_MainWindow::menus()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, entries);
    const auto window = makeWindow();
    const auto *found = window->findChild<QMenu *>(menu);
    QVERIFY(found);
    // The leading colons are needed: QFETCH has declared a local named entries, which hides the
    // helper function of the same name.
    QCOMPARE(::entries(found), entries);
}

void tst_MainWindow::toolbarPictures_data()
{
    QTest::addColumn<QStringList>("pictures"); // copied beside the "program"
    QTest::addColumn<bool>("unreadableFolderPicture");
    QTest::addColumn<QList<bool>>("toolbarIcons"); // Change Dir, Refresh, Slideshow

    using L = QList<bool>;
    const QString folder = QStringLiteral("icon-folder.tif");
    const QString refresh = QStringLiteral("icon-refresh.tif");
    const QString slideshow = QStringLiteral("icon-slideshow.tif");
    QTest::newRow("none") << QStringList{} << false << L{false, false, false};
    QTest::newRow("all") << QStringList{folder, refresh, slideshow} << false << L{true, true, true};
    QTest::newRow("slideshow missing") << QStringList{folder, refresh} << false << L{true, true, false};
    // The folder picture is left out of the list to copy, because the test writes a text file
    // under that name instead. A file that is there but cannot be read has to give the same result
    // as a missing one: no icon for Change Dir, and the other two unaffected.
    QTest::newRow("folder unreadable") << QStringList{refresh, slideshow} << true << L{false, true, true};
}

// A picture that is missing or unreadable leaves its toolbar button with the text alone
// and its menu entry without icon.
void tst_MainWindow::toolbarPictures()
{
    QFETCH(QStringList, pictures);
    QFETCH(bool, unreadableFolderPicture);
    QFETCH(QList<bool>, toolbarIcons);
    // The pictures have to be in place before the window is built. QFile::copy refuses to
    // overwrite, which is no obstacle here because init() made the folder anew.
    for (const QString &name : pictures)
        QVERIFY(QFile::copy(resources + u'/' + name, m_pictures->filePath(name)));
    if (unreadableFolderPicture)
        QVERIFY(m_pictures->add(QStringLiteral("icon-folder.tif"), {}, "not a picture"));

    const auto window = makeWindow();
    auto *toolBar = child<QToolBar>(window.get(), "toolBar");
    QVERIFY(toolBar);
    QVERIFY(!toolBar->isMovable());
    QCOMPARE(window->toolBarArea(toolBar), Qt::TopToolBarArea);

    QStringList texts;
    QList<bool> icons;
    for (QAction *action : toolBar->actions()) {
        texts << action->text();
        icons << !action->icon().isNull();
        // What the button shows: its picture, or its text when it has none.
        auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(action));
        QVERIFY(button);
        // The icon list was just extended with this action's state, so its last value says whether
        // this very button should have a picture. The text is compared in both cases, as the
        // button keeps it beside the picture.
        QCOMPARE(button->icon().isNull(), !icons.last());
        QCOMPARE(button->text(), action->text());
    }
    QCOMPARE(texts, (QStringList{"Change Dir", "Refresh", "Slideshow"}));
    QCOMPARE(icons, toolbarIcons);

    // The File menu's entries share the toolbar's pictures; its texts keep their dots.
    const QMenu *fileMenu = child<QMenu>(window.get(), "fileMenu");
    // Positions 0 and 1 are "Change Dir..." and "Refresh", the order that menus_data() lists for
    // the File menu. The third toolbar picture, for the slideshow, has no entry there.
    QCOMPARE(fileMenu->actions().at(0)->icon().isNull(), !toolbarIcons.at(0));
    QCOMPARE(fileMenu->actions().at(1)->icon().isNull(), !toolbarIcons.at(1));
    for (const QAction *action : child<QMenu>(window.get(), "editMenu")->actions())
        QVERIFY(action->icon().isNull());
}

void tst_MainWindow::slideshowDisabledAtStart()
{
    // A picture in the folder is not enough to enable the slideshow, since nothing is selected
    // yet. commandKeepsItsKeyInSlideshow() selects its file first for that reason: triggering a
    // disabled action does nothing.
    QVERIFY(m_folder->add(QStringLiteral("IMG_0001.jpg")));
    const auto window = makeWindow();
    QAction *slideshow = child(window.get(), "slideshowAction");
    QVERIFY(slideshow);
    QVERIFY(!slideshow->isEnabled());
    QVERIFY(!child<QToolBar>(window.get(), "toolBar")->widgetForAction(slideshow)->isEnabled());
}

void tst_MainWindow::helpMenu_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("page");
    QTest::newRow("Genelal information") << "helpGeneralInfoAction" << "general-info";
    QTest::newRow("Working with the files") << "helpWorkingWithTheFilesAction" << "working-with-the-files";
    QTest::newRow("Slideshow") << "helpSlideshowAction" << "slideshow";
}

void tst_MainWindow::helpMenu()
{
    QFETCH(QString, action);
    QFETCH(QString, page);
    const auto window = makeWindow();
    window->findChild<QAction *>(action)->trigger();
    // Compares the whole list, so a page opened twice or a second page beside the right one fails
    // as well.
    QCOMPARE(HelpRecorder::openedPages, QList<QUrl>{helpPageUrl(page)}); // depends on appDir, set in init()
}

void tst_MainWindow::toolbarHelpMenu_data()
{
    QTest::addColumn<int>("entry"); // -1: dismissed with Escape
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("first entry") << 0 << QStringList{"working-with-the-files"};
    QTest::newRow("second entry") << 1 << QStringList{"slideshow"};
    QTest::newRow("dismissed") << -1 << QStringList{};
}

// The real pop-up menu, answered with the keyboard.
void tst_MainWindow::toolbarHelpMenu()
{
    QFETCH(int, entry);
    QFETCH(QStringList, pages);
    QList<QUrl> opened;
    for (const QString &page : pages)
        opened << helpPageUrl(page);
    const auto window = makeWindow();
    auto *toolBar = child<QToolBar>(window.get(), "toolBar");

    QStringList shown;
    QTimer driver;
    // The menu runs its own event loop inside sendEvent() below, so a timer has to answer it from
    // within. Ticks before the menu is up find no pop-up and do nothing, and once the entries are
    // noted further ticks are ignored, so the keys are sent a single time.
    driver.callOnTimeout([&] {
        QWidget *popup = QApplication::activePopupWidget();
        auto *menu = qobject_cast<QMenu *>(popup);
        if (!menu || !shown.isEmpty())
            return;
        shown = entries(menu);
        if (entry < 0) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        // A menu that has just popped up has no current entry, so the first Down lands on entry 0
        // and it takes entry + 1 presses to reach the wanted one. For entry 1 that is two presses,
        // then Return opens the slideshow page.
        for (int i = 0; i <= entry; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    driver.start(10);

    const QPoint pos(4, 4);
    QContextMenuEvent request(QContextMenuEvent::Mouse, pos, toolBar->mapToGlobal(pos));
    QApplication::sendEvent(toolBar, &request); // returns once the menu has closed
    QCOMPARE(shown, (QStringList{"Help - Working with the files", "Help - Slideshow"}));
    QCOMPARE(HelpRecorder::openedPages, opened);
    QVERIFY(!QApplication::activePopupWidget());
}

void tst_MainWindow::aboutBox()
{
    const auto window = makeWindow();
    QWidget *parent = nullptr;
    QString title;
    // Starts at the value the check below rejects, so the test cannot pass on a handler that did
    // not look at the box.
    bool checkBox = true;
    QStringList buttons;
    ModalDriver driver({[&](QWidget *d) {
        parent = d->parentWidget();
        title = d->windowTitle();
        checkBox = d->findChild<QCheckBox *>() != nullptr;
        // The captions have to be read before the click on Ok, which ends the dialog.
        for (const QPushButton *button : d->findChildren<QPushButton *>())
            buttons << button->text();
        d->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    }});
    child(window.get(), "aboutAction")->trigger();
    QVERIFY(driver.finished());
    QCOMPARE(parent, window.get());
    QCOMPARE(title, QStringLiteral("About"));
    QVERIFY(!checkBox);
    QCOMPARE(buttons.size(), 2); // the site button (its caption is the about box's test's)
    QCOMPARE(buttons.last(), QStringLiteral("Ok"));
}

void tst_MainWindow::mainGuiSettingsReloads_data()
{
    QTest::addColumn<QStringList>("typed"); // per field, typed over its whole text in turn
    QTest::addColumn<QStringList>("reloads");

    QTest::newRow("unchanged") << QStringList{} << QStringList{};
    QTest::newRow("thumbnails") << QStringList{"imageIconSizeEdit=120"} << QStringList{"thumbnails"};
    QTest::newRow("first and last") << QStringList{"firstAndLastImageSizeEdit=300"}
                                    << QStringList{"firstAndLast"};
    // Typed in the opposite order to the expected one: the order of the reloads comes from the
    // program, not from the order in which the fields were edited.
    QTest::newRow("both, thumbnails first")
        << QStringList{"firstAndLastImageSizeEdit=300", "imageIconSizeEdit=120"}
        << QStringList{"thumbnails", "firstAndLast"};
    // The sizes end where they began, 75 and 200 being the ones in force on cleared settings.
    // Since the dialog is confirmed once, at the end, the 120 and 300 in between leave no trace
    // and no reload is expected.
    QTest::newRow("changed back")
        << QStringList{"imageIconSizeEdit=120", "firstAndLastImageSizeEdit=300", "imageIconSizeEdit=75",
                       "firstAndLastImageSizeEdit=200"}
        << QStringList{};
}

// The page re-applies a size only when the stored one differs from the one the dialog
// opened with.
void tst_MainWindow::mainGuiSettingsReloads()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, reloads);
    const auto window = makeWindow();
    // A reload re-applies the stored size to its view and rebuilds the lists, which the
    // page tells of; the views' sizes at each rebuild show which reloads ran, in order.
    const auto *thumbnailView = window->findChild<ImageSelectionView *>();
    const auto *firstAndLastView = window->findChild<FirstAndLastImageView *>();
    QVERIFY(thumbnailView && firstAndLastView);
    // Taken after the window is built and before the signal is connected, so the rebuild on
    // opening the folder is not counted as a reload.
    int thumbnailSize = thumbnailView->iconSize().width();
    int firstAndLastSize = firstAndLastView->maximumHeight();
    QStringList got;
    connect(window->page(), &FileEditPage::listCountsChanged, this, [&] {
        if (thumbnailView->iconSize().width() != thumbnailSize)
            got << "thumbnails";
        if (firstAndLastView->maximumHeight() != firstAndLastSize)
            got << "firstAndLast";
        // Remembers the sizes for the next signal, so a change is noted at the first rebuild that
        // shows it and not again at later ones. With both sizes changed, an icon width of 120 adds
        // "thumbnails" once, even though it is still 120 when the first and last view is rebuilt.
        thumbnailSize = thumbnailView->iconSize().width();
        firstAndLastSize = firstAndLastView->maximumHeight();
    });

    QWidget *parent = nullptr;
    ModalDriver driver({[&](QWidget *d) {
        parent = d->parentWidget();
        for (const QString &entry : typed) {
            auto *field = d->findChild<QLineEdit *>(entry.section(u'=', 0, 0));
            // Typed keys replace the selection. Without it the digits would be inserted into the
            // old number: "120" has to become the field's whole text, not a part of it. The entry
            // "imageIconSizeEdit=120" is split at its first equals sign into the field's object
            // name and that text.
            field->selectAll();
            QTest::keyClicks(field, entry.section(u'=', 1));
        }
        d->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    }});
    child(window.get(), "mainGuiSettingsAction")->trigger();
    QVERIFY(driver.finished());
    QCOMPARE(parent, window.get());
    QCOMPARE(got, reloads);
    if (reloads.contains("thumbnails")) {
        const auto *thumbnails = window->findChild<ImageSelectionView *>();
        // Each row that expects a thumbnail reload types 120, so the size can stand here as a
        // fixed number.
        QCOMPARE(thumbnails->iconSize(), QSize(120, 120));
    }
}

void tst_MainWindow::changeDir_data()
{
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("fromToolbar");
    QTest::newRow("menu, chosen") << true << false;
    QTest::newRow("toolbar, chosen") << true << true;
    QTest::newRow("cancelled") << false << false;
}

void tst_MainWindow::changeDir()
{
    QFETCH(bool, choose);
    QFETCH(bool, fromToolbar);
    TempFolder other;
    QVERIFY(other.add(QStringLiteral("IMG_0002.jpg")));
    const auto window = makeWindow();

    QWidget *parent = nullptr;
    QString title;
    QString startFolder;
    // This flag and the next start at the values that fail the checks below, so both must really
    // have been read from the dialog.
    bool readOnly = false;
    bool dirsOnly = true;
    ModalDriver driver({[&](QWidget *d) {
        auto *dialog = qobject_cast<QFileDialog *>(d);
        // An unexpected dialog is closed so that the blocked trigger() can return. The test then
        // fails on the values that were not filled in, instead of hanging.
        if (!dialog) {
            d->close();
            return;
        }
        parent = dialog->parentWidget();
        title = dialog->windowTitle();
        startFolder = dialog->directory().absolutePath();
        readOnly = dialog->testOption(QFileDialog::ReadOnly);
        dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
        if (!choose) {
            dialog->reject();
            return;
        }
        // The folder is chosen by typing its full path and pressing Open, which does not depend on
        // what the dialog's list has loaded so far. The object name is the one Qt gives the name
        // field of its own dialog.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(other.path());
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
    }});
    child(window.get(), fromToolbar ? "toolChangeDirAction" : "changeDirAction")->trigger();
    QVERIFY(driver.finished());
    QCOMPARE(parent, window.get());
    QCOMPARE(title, QStringLiteral("Open dir"));
    QCOMPARE(startFolder, m_folder->path());
    QVERIFY(readOnly);
    QVERIFY(!dirsOnly); // files are listed beside the folders
    QCOMPARE(window->page()->folder().absolutePath(), choose ? other.path() : m_folder->path());
}

void tst_MainWindow::refresh()
{
    const auto window = makeWindow();
    auto *unrenamed = window->findChild<QListWidget *>(QStringLiteral("unrenamedList"));
    QVERIFY(unrenamed);
    QCOMPARE(unrenamed->count(), 0);
    QVERIFY(m_folder->add(QStringLiteral("IMG_0003.jpg")));
    // The menu and the toolbar have an action each, so both are tried, with one new file before
    // each: the count goes from 0 to 1 to 2. It is compared right after the trigger, so the list
    // has to be rebuilt before trigger() returns.
    child(window.get(), "refreshAction")->trigger();
    QCOMPARE(unrenamed->count(), 1);
    QVERIFY(m_folder->add(QStringLiteral("IMG_0004.jpg")));
    child(window.get(), "toolRefreshAction")->trigger();
    QCOMPARE(unrenamed->count(), 2);
}

void tst_MainWindow::statusBar_data()
{
    using L = QStringList;
    QTest::addColumn<L>("files");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("select"); // "unrenamed" or "work": every row of that list
    QTest::addColumn<QString>("unrenamed");
    QTest::addColumn<QString>("work");

    QTest::newRow("empty") << L{} << 0 << "" << "Unrenamed: 0 files" << "Named by date: 0 files";
    QTest::newRow("one each") << L{"IMG_1.jpg", "2020.01.01-00.00.01.jpg"} << 0 << ""
                              << "Unrenamed: 1 file" << "Named by date: 1 file";
    QTest::newRow("one group") << L{"IMG_1.jpg", "IMG_1.wav"} << 1 << ""
                               << "Unrenamed: 2 files (1 group)" << "Named by date: 0 files";
    // The two pairs and the lone a.png make 5 files but only 3 rows, as a pair shares one row. The
    // files are counted one by one while the selection is counted in rows, hence "3 selected";
    // a.png does not count as a group.
    QTest::newRow("groups selected")
        << L{"IMG_1.jpg", "IMG_1.wav", "IMG_2.jpg", "IMG_2.wav", "a.png"} << 1 << "unrenamed"
        << "Unrenamed: 5 files (2 groups), 3 selected" << "Named by date: 0 files";
    // A selection shows only in the label of its own list: the unrenamed one stays without a
    // selected part.
    QTest::newRow("work selected")
        << L{"2020.01.01-00.00.01.jpg", "2020.01.01-00.00.02.jpg", "IMG_1.jpg"} << 0 << "work"
        << "Unrenamed: 1 file" << "Named by date: 2 files, 2 selected";
}

// The status bar names the open folder and what the two lists hold, after every rebuild
// and selection change; the title stays the program's name.
void tst_MainWindow::statusBar()
{
    QFETCH(QStringList, files);
    QFETCH(int, mode);
    QFETCH(QString, select);
    QFETCH(QString, unrenamed);
    QFETCH(QString, work);
    for (const QString &name : files)
        QVERIFY(m_folder->add(name));
    const auto window = makeWindow();
    auto *folderLabel = child<QLabel>(window.get(), "folderLabel");
    auto *unrenamedLabel = child<QLabel>(window.get(), "unrenamedCountLabel");
    auto *workLabel = child<QLabel>(window.get(), "workCountLabel");
    QVERIFY(folderLabel && unrenamedLabel && workLabel);
    QCOMPARE(folderLabel->text(), "Folder: " + QDir::toNativeSeparators(m_folder->path()));
    QCOMPARE(folderLabel->toolTip(), folderLabel->text());

    auto *box = window->findChild<QComboBox *>(QStringLiteral("groupingBox"));
    // Changes the mode with the keyboard, as a user would. Mode 0 is where the box starts, so
    // those rows send no key.
    while (box->currentIndex() < mode)
        QTest::keyClick(box, Qt::Key_Down);
    if (!select.isEmpty()) {
        // The column holds the first part of the list's object name: "work" gives "workList" and
        // "unrenamed" gives "unrenamedList".
        auto *list = window->findChild<QListWidget *>(select + QStringLiteral("List"));
        list->selectAll();
    }
    QCOMPARE(unrenamedLabel->text(), unrenamed);
    QCOMPARE(workLabel->text(), work);
    QCOMPARE(window->windowTitle(), QStringLiteral("Kestrune"));

    // Another folder shows at once; its rebuild leaves nothing selected.
    TempFolder other;
    QVERIFY(other.add(QStringLiteral("IMG_9.jpg")));
    window->page()->setFolder(other.path());
    QCOMPARE(folderLabel->text(), "Folder: " + QDir::toNativeSeparators(other.path()));
    // Holds in the grouping mode too, because a single file is no group. The missing selected part
    // shows that the old selection went with the old folder.
    QCOMPARE(unrenamedLabel->text(), QStringLiteral("Unrenamed: 1 file"));
    QCOMPARE(workLabel->text(), QStringLiteral("Named by date: 0 files"));
}

// A deep folder is shortened in the middle, keeping its own name, and never makes the
// window wider than it would be anyway.
void tst_MainWindow::statusBarLongFolder()
{
    QString path = m_folder->path();
    for (int level = 0; level < 6; ++level) {
        // Each level is one letter 40 times over, from a to f, so the path grows by 6 times 41
        // characters, slashes included. The last folder's name is then easy to tell from the
        // others. mkdir() makes one level at a time, which is why the parents come first.
        path += u'/' + QString(40, QChar(u'a' + level));
        QVERIFY(QDir().mkdir(path));
    }
    const auto window = makeWindow();
    // Measured while the short folder is open, so the comparison after setFolder() shows that the
    // long path adds nothing to the smallest width.
    const int narrowest = window->minimumSizeHint().width();
    window->page()->setFolder(path);
    QCOMPARE(window->minimumSizeHint().width(), narrowest);
    window->resize(narrowest, 600);
    auto *folderLabel = child<QLabel>(window.get(), "folderLabel");
    // The label gets its new width and shortens its text only as events are processed, so this has
    // to wait. The tool tip below keeps the whole path.
    QTRY_VERIFY(folderLabel->width() < narrowest && folderLabel->text().size() < path.size());
    QVERIFY(folderLabel->text().endsWith(QString(40, u'f')));
    QCOMPARE(folderLabel->toolTip(), "Folder: " + QDir::toNativeSeparators(path));
}

void tst_MainWindow::startSize_data()
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<QSize>("size");
    // Evaluated from left to right: 1920 by 1080 is doubled and then divided by three, giving 1280
    // by 720. Putting 2 / 3 in brackets would make it an integer division with the result 0.
    QTest::newRow("first start: two thirds of the screen") << QVariant() << screen * 2 / 3;
    QTest::newRow("as left") << QVariant(QSize(1200, 640)) << QSize(1200, 640);
    QTest::newRow("left on a larger screen") << QVariant(QSize(99999, 99999)) << screen;
    QTest::newRow("hand-edited: not a size") << QVariant(QStringLiteral("banana")) << screen * 2 / 3;
    QTest::newRow("hand-edited: empty size") << QVariant(QSize(0, 0)) << screen * 2 / 3;
    // One bad side discards the whole size: the height of 400 is not kept, and the window opens as
    // on a first start.
    QTest::newRow("hand-edited: negative") << QVariant(QSize(-5, 400)) << screen * 2 / 3;
}

void tst_MainWindow::startSize()
{
    QFETCH(QVariant, stored);
    QFETCH(QSize, size);
    if (stored.isValid())
        settingsStore().setValue(QStringLiteral("mainGui/windowSize"), stored);
    const auto window = makeWindow();
    QCOMPARE(window->size(), size);
    // Centred on the screen it opens on.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::center() rounds to whole pixels, so an odd difference in width can shift the two
    // centres by one. Only the horizontal position is checked.
    QVERIFY(qAbs(window->geometry().center().x() - available.center().x()) <= 1);
    window->hide();
}

// The size the user leaves the window at is the one it opens at next time.
void tst_MainWindow::sizeLeftIsKept()
{
    {
        const auto window = makeWindow();
        // Not the size of a first start, 1280 by 720 on the screen that main() sets up, and small
        // enough to fit that screen, so the second window can get it only from the stored value.
        window->resize(1300, 700);
        QVERIFY(window->close());
    }
    QCOMPARE(readMainWindowSize(), QSize(1300, 700));
    {
        const auto window = makeWindow();
        QCOMPARE(window->size(), QSize(1300, 700));
        window->close();
    }
}

// F2 renames the selected work file and Ctrl+Q quits, from anywhere in the window.
void tst_MainWindow::desktopKeys()
{
    const QString name = QStringLiteral("2020.01.01-00.00.01.jpg");
    QVERIFY(m_folder->add(name));
    const auto window = makeWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // F2 needs a selected file to rename. The name is in the date format, which puts the file in
    // the work list.
    window->page()->selectFile(name);

    QString title;
    QString text;
    ModalDriver driver({[&](QWidget *dialog) {
        title = dialog->windowTitle();
        if (auto *field = dialog->findChild<QLineEdit *>())
            text = field->text();
        clickButton(dialog, "cancelButton");
    }});
    // Sent to the list and not to the window: the shortcut has to work with a child widget as the
    // target. The handler presses Cancel, so the file keeps its name.
    QTest::keyClick(window->findChild<QListWidget *>(QStringLiteral("workList")), Qt::Key_F2);
    QVERIFY(driver.finished());
    QCOMPARE(title, QStringLiteral("Rename File"));
    QCOMPARE(text, name);

    // The dialog took the activation, and shortcuts are matched only in the active window, so it
    // has to be won back before Ctrl+Q.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window->isVisible());
}

namespace {
QStringList commandRuns;
// Takes the place of starting a program: it notes the path in the order of the calls and starts
// nothing. Being a plain function it has no state of its own, so the list is at file level and the
// test clears it before use.
int recordCommand(const QString &program, const QStringList &)
{
    commandRuns << program;
    return 0;
}
} // namespace

// A user-defined command on one of the window's keys keeps it while the slideshow runs:
// the slideshow is a window of its own, and the main window is disabled meanwhile.
void tst_MainWindow::commandKeepsItsKeyInSlideshow()
{
    // F2 and Ctrl+Q are the main window's own keys for renaming and quitting, so a key that went
    // to the wrong window would show as a dialog or as a closed window.
    addUserDefinedCommand(QStringLiteral("Tag"), QStringLiteral("F2"), QStringLiteral("/bin/tag"), {});
    addUserDefinedCommand(QStringLiteral("Mail"), QStringLiteral("Ctrl+Q"), QStringLiteral("/bin/mail"), {});
    QVERIFY(TestPictures::writeFile(m_folder->filePath("a.jpg"), TestPictures::encoded(TestPictures::gradient(64, 48))));
    commandRuns.clear();
    setProgramRunnerForTesting(recordCommand);
    SlideshowSession session;
    const auto window = makeWindow();
    window->page()->selectFile(QStringLiteral("a.jpg"));
    QStringList dialogs; // none may come up: no rename, no question
    // A trap and not an answer: it records and cancels a dialog that should not come up, which
    // keeps the test from hanging. That is why finished() is not checked here, unlike in the other
    // tests.
    ModalDriver driver({[&](QWidget *dialog) {
        dialogs << dialog->windowTitle();
        clickButton(dialog, "cancelButton");
    }});
    // Unlike the actions that open a dialog, this one returns while the slideshow is still
    // running, so the test can go on and send keys.
    child(window.get(), "slideshowAction")->trigger();
    QVERIFY(isSlideshowRunning());
    // Commands run on a picture that is on the screen.
    QTRY_VERIFY_WITH_TIMEOUT(slideshowWindow()->surface()->hasPicture(), 20000);
    QTest::keyClick(slideshowWindow(), Qt::Key_F2);
    QTest::keyClick(slideshowWindow(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(commandRuns, (QStringList{"/bin/tag", "/bin/mail"}));
    QVERIFY(isSlideshowRunning());
    QCOMPARE(dialogs, QStringList());
    stopSlideshow();
    setProgramRunnerForTesting(nullptr);
    QVERIFY(window->isVisible()); // not quit
    window->close();
}

// The window's size follows the screen; the offscreen platform's default screen (800 by
// 800) is narrower than the window's own smallest width, so these tests get a desktop's.
int main(int argc, char **argv)
{
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/kestrune-screens-XXXXXX.json"));
    // The file is made only when the platform is exactly "offscreen"; another platform, or one
    // given with options, keeps its own screens. The QTemporaryFile lives until main() ends and
    // removes the file then.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,
                          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        // The platform plugin opens the file by its name, so text still in this object's buffer
        // would be missing from what it reads.
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    }
    // The platform is chosen and its screens are set up in this constructor, so the variable has
    // to be changed before it. QTEST_MAIN leaves no room for that, which is why main() is written
    // out here.
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_MainWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
