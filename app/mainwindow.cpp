#include "app/mainwindow.h"

#include "app/aboutdialog.h"
#include "common/helppage.h"
#include "app/mainguisettingsdialog.h"
#include "commands/slideshowexecutesettingsdialog.h"
#include "core/appdir.h"
#include "core/constants.h"
#include "core/renameplan.h"
#include "core/settings.h"
#include "workspace/changepatterndialog.h"
#include "workspace/datepatternssettingsdialog.h"
#include "workspace/fileeditpage.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

// A label that shortens its text in the middle to the width it gets, so that a deep folder
// keeps its own name in view and never makes the window wider than the screen. The whole
// text is its tooltip.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(QWidget *parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
    }

    void setFullText(const QString &text)
    {
        m_fullText = text;
        setToolTip(text);
        updateGeometry();
        elide();
    }

    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_fullText), QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide()
    {
        setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, contentsRect().width()));
    }

    QString m_fullText;
};

namespace {

// A picture beside the program file; a missing or unreadable one leaves the pixmap null,
// so the action it belongs to shows its text alone.
QPixmap loadPicture(const QDir &folder, const QString &fileName)
{
    QPixmap pixmap;
    pixmap.load(folder.absolutePath() + u'/' + fileName);
    return pixmap;
}

QAction *addMenuEntry(QMenu *menu, const QString &text, const char *name)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1StringView(name));
    return action;
}

QString filesText(int files)
{
    return files == 1 ? MainWindow::tr("1 file") : MainWindow::tr("%1 files").arg(files);
}

// "Unrenamed: 12 files (3 groups), 2 selected"; the groups and the selection only when
// there are any.
QString unrenamedCountText(const FileListCounts &counts)
{
    QString text = MainWindow::tr("Unrenamed: %1").arg(filesText(counts.unrenamedFiles));
    if (counts.unrenamedGroups == 1)
        text += MainWindow::tr(" (1 group)");
    else if (counts.unrenamedGroups > 1)
        text += MainWindow::tr(" (%1 groups)").arg(counts.unrenamedGroups);
    if (counts.unrenamedSelected > 0)
        text += MainWindow::tr(", %1 selected").arg(counts.unrenamedSelected);
    return text;
}

// "Named by date: 40 files, 5 selected".
QString workCountText(const FileListCounts &counts)
{
    QString text = MainWindow::tr("Named by date: %1").arg(filesText(counts.workFiles));
    if (counts.workSelected > 0)
        text += MainWindow::tr(", %1 selected").arg(counts.workSelected);
    return text;
}

} // namespace

MainWindow::MainWindow(const QString &folderPath, const QString &fileName)
    : QMainWindow(nullptr)
    , m_appDir(appDir())
{
    const QPixmap folderPixmap = loadPicture(m_appDir, QStringLiteral("icon-folder.tif"));
    const QPixmap refreshPixmap = loadPicture(m_appDir, QStringLiteral("icon-refresh.tif"));
    const QIcon folderIcon = folderPixmap.isNull() ? QIcon() : QIcon(folderPixmap);
    const QIcon refreshIcon = refreshPixmap.isNull() ? QIcon() : QIcon(refreshPixmap);

    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName("fileMenu");
    QAction *changeDirAction = addMenuEntry(fileMenu, tr("Change Dir..."), "changeDirAction");
    changeDirAction->setIcon(folderIcon);
    connect(changeDirAction, &QAction::triggered, this, &MainWindow::changeDir);
    QAction *refreshAction = addMenuEntry(fileMenu, tr("Refresh"), "refreshAction");
    refreshAction->setIcon(refreshIcon);
    connect(refreshAction, &QAction::triggered, this, &MainWindow::refresh);
    fileMenu->addSeparator();
    QAction *quitAction = addMenuEntry(fileMenu, tr("Quit"), "quitAction");
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction->setMenuRole(QAction::QuitRole);
    connect(quitAction, &QAction::triggered, this, &QWidget::close);

    QMenu *editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->setObjectName("editMenu");
    // A greyed entry tells why on hover; the page sets the reasons.
    editMenu->setToolTipsVisible(true);
    QAction *renameByFileDateAction = addMenuEntry(
        editMenu, tr("Rename to Date Format - File Date Modified..."), "renameByFileDateAction");
    QAction *renameByExifDateAction = addMenuEntry(
        editMenu, tr("Rename to Date Format - EXIF Date Picture Taken..."), "renameByExifDateAction");
    QAction *renameByCaptureOrFileDateAction =
        addMenuEntry(editMenu, tr("Rename to Date Format - Capture Date, else File Date..."),
                     "renameByCaptureOrFileDateAction");
    editMenu->addSeparator();
    QAction *changePatternAction =
        addMenuEntry(editMenu, tr("Convert Files Date Pattern..."), "changePatternAction");
    connect(changePatternAction, &QAction::triggered, this, &MainWindow::changePattern);
    editMenu->addSeparator();
    QAction *appendAction = addMenuEntry(editMenu, tr("Append Text..."), "appendTextAction");
    QAction *searchReplaceAction =
        addMenuEntry(editMenu, tr("Search and Replace..."), "searchReplaceAction");
    QAction *shiftAction = addMenuEntry(editMenu, tr("Shift Time Name..."), "shiftTimeNameAction");
    QAction *renameFileAction = addMenuEntry(editMenu, tr("Rename File..."), "renameFileAction");
    // The desktop's key for renaming. The slideshow is a window of its own, so a
    // user-defined command on F2 (or Ctrl+Q) keeps its key there.
    renameFileAction->setShortcut(QKeySequence(Qt::Key_F2));
    editMenu->addSeparator();
    QAction *undoBatchAction = addMenuEntry(editMenu, tr("Undo last batch"), "undoBatchAction");
    undoBatchAction->setShortcut(QKeySequence::Undo);

    QMenu *settingsMenu = menuBar()->addMenu(tr("&Settings"));
    settingsMenu->setObjectName("settingsMenu");
    connect(addMenuEntry(settingsMenu, tr("Main GUI..."), "mainGuiSettingsAction"),
            &QAction::triggered, this, &MainWindow::mainGuiSettings);
    settingsMenu->addSeparator();
    connect(addMenuEntry(settingsMenu, tr("Date Pattern..."), "datePatternSettingsAction"),
            &QAction::triggered, this, &MainWindow::datePatternSettings);
    settingsMenu->addSeparator();
    connect(addMenuEntry(settingsMenu, tr("Slideshow - User defined commands..."),
                      "userDefinedCommandSettingsAction"),
            &QAction::triggered, this, &MainWindow::slideshowUserDefinedCommandSettings);
    connect(addMenuEntry(settingsMenu, tr("Slideshow - User defined viewer..."),
                      "userDefinedViewerSettingsAction"),
            &QAction::triggered, this, &MainWindow::slideshowUserDefinedViewerSettings);

    QMenu *helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->setObjectName("helpMenu");
    connect(addMenuEntry(helpMenu, tr("Genelal information"), "helpGeneralInfoAction"),
            &QAction::triggered, this, &MainWindow::helpGeneralInfo);
    connect(addMenuEntry(helpMenu, tr("Working with the files"), "helpWorkingWithTheFilesAction"),
            &QAction::triggered, this, &MainWindow::helpWorkingWithTheFiles);
    connect(addMenuEntry(helpMenu, tr("Slideshow"), "helpSlideshowAction"), &QAction::triggered, this,
            &MainWindow::helpSlideshow);
    helpMenu->addSeparator();
    connect(addMenuEntry(helpMenu, tr("About"), "aboutAction"), &QAction::triggered, this,
            &MainWindow::about);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName("toolBar");
    m_toolBar->setMovable(false);
    m_toolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_toolBar, &QWidget::customContextMenuRequested, this, &MainWindow::ShowContextToolBar);
    // The toolbar's actions are its own, apart from the menu entries; one without its
    // picture shows its text.
    QAction *toolChangeDirAction = m_toolBar->addAction(tr("Change Dir"));
    toolChangeDirAction->setObjectName("toolChangeDirAction");
    if (!folderPixmap.isNull())
        toolChangeDirAction->setIcon(folderIcon);
    connect(toolChangeDirAction, &QAction::triggered, this, &MainWindow::changeDir);
    QAction *toolRefreshAction = m_toolBar->addAction(tr("Refresh"));
    toolRefreshAction->setObjectName("toolRefreshAction");
    if (!refreshPixmap.isNull())
        toolRefreshAction->setIcon(refreshIcon);
    connect(toolRefreshAction, &QAction::triggered, this, &MainWindow::refresh);
    QAction *slideshowAction = m_toolBar->addAction(tr("Slideshow"));
    slideshowAction->setObjectName("slideshowAction");
    const QPixmap slideshowPixmap = loadPicture(m_appDir, QStringLiteral("icon-slideshow.tif"));
    if (!slideshowPixmap.isNull())
        slideshowAction->setIcon(QIcon(slideshowPixmap));
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    // The page wires the actions to its own operations and keeps them enabled only while
    // its selection allows them.
    m_page = new FileEditPage(folderPath, fileName, this, renameByFileDateAction,
                              renameByExifDateAction, appendAction, searchReplaceAction,
                              shiftAction, renameFileAction, slideshowAction);
    m_page->setRenameByCaptureOrFileDateAction(renameByCaptureOrFileDateAction);
    setCentralWidget(m_page);
    m_page->setUndoBatchAction(undoBatchAction);
    setWindowTitle(Kestrune::displayName);

    m_folderLabel = new ElidedLabel(this);
    m_folderLabel->setObjectName("folderLabel");
    m_unrenamedCountLabel = new QLabel(this);
    m_unrenamedCountLabel->setObjectName("unrenamedCountLabel");
    m_workCountLabel = new QLabel(this);
    m_workCountLabel->setObjectName("workCountLabel");
    // Room between the two counts, which the status bar sets close together.
    for (QLabel *label : {m_unrenamedCountLabel, m_workCountLabel})
        label->setContentsMargins(8, 0, 8, 0);
    statusBar()->addWidget(m_folderLabel, 1);
    statusBar()->addPermanentWidget(m_unrenamedCountLabel);
    statusBar()->addPermanentWidget(m_workCountLabel);
    // The page tells of every rebuild (a new folder included) and selection change.
    connect(m_page, &FileEditPage::listCountsChanged, this, &MainWindow::showListCounts);
    showListCounts();
    applyStartSize();
}

void MainWindow::applyStartSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QSize size = readMainWindowSize();
    if (!size.isValid())
        size = available.size() * 2 / 3;
    // A size left on a larger screen (or typed into the store) still fits this one.
    size = size.boundedTo(available.size()).expandedTo(minimumSizeHint().boundedTo(available.size()));
    resize(size);
    move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A maximized or full-screen window keeps the size it would go back to.
    writeMainWindowSize(isMaximized() || isFullScreen() ? normalGeometry().size() : size());
    QMainWindow::closeEvent(event);
}

MainWindow::~MainWindow() = default;

void MainWindow::showListCounts()
{
    m_folderLabel->setFullText(
        tr("Folder: %1").arg(QDir::toNativeSeparators(m_page->folder().absolutePath())));
    const FileListCounts counts = m_page->listCounts();
    m_unrenamedCountLabel->setText(unrenamedCountText(counts));
    m_workCountLabel->setText(workCountText(counts));
}

void MainWindow::changeDir()
{
    const QString path =
        QFileDialog::getExistingDirectory(this, tr("Open dir"), m_page->folder().absolutePath(),
                                          QFileDialog::ReadOnly);
    if (!path.isEmpty())
        m_page->setFolder(path);
}

void MainWindow::refresh()
{
    m_page->fileRefresh();
}

void MainWindow::changePattern()
{
    QStringList names;
    int fromIndex = 0;
    int toIndex = 0;
    {
        ChangePatternDialog dialog(m_page->folder().absolutePath(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        names = dialog.selectedFiles();
        fromIndex = dialog.fromIndex();
        toIndex = dialog.toIndex();
    }
    const QStringList patterns = readDatePatterns();
    if (fromIndex < 0 || fromIndex >= patterns.size() || toIndex < 0 || toIndex >= patterns.size())
        return;
    m_page->renameByPlan(planConvertPattern(names, patterns.at(fromIndex), patterns.at(toIndex)));
}

void MainWindow::mainGuiSettings()
{
    MainGuiSettingsDialog dialog(this);
    dialog.exec();
    // The thumbnails first, then the first-and-last pictures; each only when its stored
    // size now differs from the one the dialog opened with.
    if (dialog.isImageIconSizeChanged())
        m_page->reloadImageIconSize();
    if (dialog.isFirstAndLastImageSizeChanged())
        m_page->reloadFirstAndLastImageSize();
}

void MainWindow::datePatternSettings()
{
    {
        DatePatternsSettingsDialog dialog(this);
        dialog.exec();
    }
    // Every change is stored as it happens, so the result says nothing; the lists follow
    // the pattern that is active now.
    m_page->fileRefresh();
}

void MainWindow::slideshowUserDefinedCommandSettings()
{
    SlideshowUserDefinedCommandSettingsDialog dialog(m_page->folder(), this);
    dialog.exec();
}

void MainWindow::slideshowUserDefinedViewerSettings()
{
    SlideshowUserDefinedViewerSettingsDialog dialog(m_page->folder(), this);
    dialog.exec();
}

void MainWindow::helpGeneralInfo()
{
    openHelpPage(QStringLiteral("general-info"));
}

void MainWindow::helpWorkingWithTheFiles()
{
    openHelpPage(QStringLiteral("working-with-the-files"));
}

void MainWindow::helpSlideshow()
{
    openHelpPage(QStringLiteral("slideshow"));
}

void MainWindow::about()
{
    AboutDialog dialog(this, m_appDir, false);
    dialog.exec();
}

void MainWindow::ShowContextToolBar(const QPoint &pos)
{
    showContextHelpMenu(m_toolBar, pos,
                        {{tr("Help - Working with the files"), QStringLiteral("working-with-the-files"), {}},
                         {tr("Help - Slideshow"), QStringLiteral("slideshow"), {}}});
}
