// The workspace page: the two lists, their selection rules, and every rename of their files.
#include "workspace/fileeditpage.h"

#include "common/helppage.h"
#include "common/screens.h"
#include "core/batchjournal.h"
#include "core/fileorder.h"
#include "core/settings.h"
#include "slideshow/firstandlastimageview.h"
#include "slideshow/imageselectionview.h"
#include "slideshow/slideshow.h"
#include "workspace/fileoperations.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString helpPage = QStringLiteral("working-with-the-files");

// The page's help entries, one per context-menu slot, in the order of the slots.
enum HelpSpot {
    HelpThis,
    HelpGrouping,
    HelpRenameToDateFormat1,
    HelpRenameToDateFormat2,
    HelpDateModified,
    HelpDatePictureTaken,
    HelpAppendText,
    HelpSearchReplace,
    HelpShiftTimeName,
    HelpRenameFile,
};
const struct
{
    const char *text;
    const char *subPage;
} helpSpots[] = {
    {QT_TRANSLATE_NOOP("FileEditPage", "Help - Working with the files"), ""},
    {QT_TRANSLATE_NOOP("FileEditPage", "Help - Grouping files together"), "grouping"},
    {QT_TRANSLATE_NOOP("FileEditPage", "Help - Rename to Date Format"), "rename-to-date-format"},
    {QT_TRANSLATE_NOOP("FileEditPage", "Help - Rename to Date Format"), "rename-to-date-format"},
    {QT_TRANSLATE_NOOP("FileEditPage", "Help - Date Modified"), "date-modified"},
    {QT_TRANSLATE_NOOP("FileEditPage", "Help - Date Picture Taken"), "date-picture-taken"},
    {QT_TRANSLATE_NOOP("FileEditPage", "Help - Append Text"), "append-text"},
    {QT_TRANSLATE_NOOP("FileEditPage", "Help - Search and Replace"), "search-replace"},
    {QT_TRANSLATE_NOOP("FileEditPage", "Help - Shift Time Name"), "shift-time-name"},
    {QT_TRANSLATE_NOOP("FileEditPage", "Help - Rename File"), "rename-file"},
};

// A disabled control says why, as tooltip and status tip, so that a greyed entry is not a
// riddle; an enabled one shows its usual tip again.
void setEnabledWith(QPushButton *button, QAction *action, bool enabled, const QString &why)
{
    const QString tip = enabled ? QString() : why;
    if (button) {
        button->setEnabled(enabled);
        button->setToolTip(tip);
        button->setStatusTip(tip);
    }
    if (action) {
        action->setEnabled(enabled);
        action->setToolTip(tip);
        action->setStatusTip(tip);
    }
}

// Refills a list in one bulk insert, with painting held back and without a selection
// signal per removed item, so that a folder of tens of thousands of files rebuilds at
// once. The vertical scroll position survives the rebuild. Every item shows its whole
// text as tooltip (a group one name a line), for names wider than the list. Returns the
// width the longest text needs.
int refillList(QListWidget *list, const QStringList &texts,
               const QList<QStringList> *groups = nullptr)
{
    QScrollBar *scrollBar = list->verticalScrollBar();
    const int position = scrollBar->value();
    list->setUpdatesEnabled(false);
    {
        const QSignalBlocker blocker(list);
        list->clear();
        list->addItems(texts);
        // Neither the group nor the tooltip is displayed, so the view needs no word of
        // them; one dataChanged per item would cost a layout pass each.
        const QSignalBlocker modelBlocker(list->model());
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem *item = list->item(row);
            if (groups) {
                item->setData(Qt::UserRole, groups->at(row));
                item->setToolTip(groups->at(row).join(QLatin1Char('\n')));
            } else {
                item->setToolTip(texts.at(row));
            }
        }
    }
    // With uniform sizes the view measures only the last item and gives every item its
    // size; a longer name elsewhere would be cut off without a horizontal scroll bar. The
    // last item therefore carries the size of the longest text.
    qsizetype longest = -1;
    for (qsizetype row = 0; row < texts.size(); ++row) {
        if (longest < 0 || texts.at(row).size() > texts.at(longest).size())
            longest = row;
    }
    int needed = 0;
    if (longest >= 0) {
        const QSize size = list->sizeHintForIndex(list->model()->index(int(longest), 0));
        needed = size.width();
        if (longest != texts.size() - 1) {
            QListWidgetItem *last = list->item(list->count() - 1);
            last->setSizeHint(size.expandedTo(list->sizeHintForIndex(list->indexFromItem(last))));
        }
    }
    // Lays the items out now, so the scroll bar has its new range before the position
    // is set back.
    list->doItemsLayout();
    scrollBar->setValue(position);
    list->setUpdatesEnabled(true);
    return needed;
}

QListWidget *newFileList(const QString &objectName)
{
    auto *list = new QListWidget;
    list->setObjectName(objectName);
    list->setSelectionMode(QAbstractItemView::ContiguousSelection);
    list->setUniformItemSizes(true);
    return list;
}

QPushButton *newButton(const QString &text, const QString &objectName)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    return button;
}

QWidget *newSpacer()
{
    auto *spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return spacer;
}

} // namespace

FileEditPage::FileEditPage(const QString &folderPath, const QString &startFileName,
                           QWidget *mainWindow, QAction *renameByFileDateAction,
                           QAction *renameByExifDateAction, QAction *appendAction,
                           QAction *searchReplaceAction, QAction *shiftAction,
                           QAction *renameFileAction, QAction *slideshowAction, QWidget *parent)
    : QSplitter(parent)
    , m_mainWindow(mainWindow)
    , m_renameByFileDateAction(renameByFileDateAction)
    , m_renameByExifDateAction(renameByExifDateAction)
    , m_appendAction(appendAction)
    , m_searchReplaceAction(searchReplaceAction)
    , m_shiftAction(shiftAction)
    , m_slideshowAction(slideshowAction)
    , m_renameFileAction(renameFileAction)
    , m_folder(folderPath)
{
    setObjectName(QStringLiteral("fileEditPage"));
    addWidget(buildUnrenamedPane());
    addWidget(buildRenameToDatePane());
    addWidget(buildWorkPane());
    addWidget(buildPreviewPane());
    // Space the window gains goes to the lists, whose names may be long; the panes
    // beside them only need their own size.
    setStretchFactor(0, 1);
    setStretchFactor(2, 1);
    connect(this, &QSplitter::splitterMoved, this, [this] { m_panesMovedByUser = true; });

    m_operations = new FileOperations(m_folder, m_imageSelectionView, this);
    connect(m_operations, &FileOperations::namesChanged, this, &FileEditPage::fileRefresh);
    connect(m_operations, &FileOperations::historyChanged, this, [this] {
        m_undoAvailable = hasCompletedBatch(m_folder.absolutePath());
        updateActions();
    });
    // The rebuild leaves no selection, so every operation starts disabled.
    refreshLists(NoGrouping);
    offerRecovery();
    connectOperations();
    setUpHelpMenus();

    if (!startFileName.isEmpty()) {
        selectFile(startFileName);
        slideShow();
    }
}

QWidget *FileEditPage::buildUnrenamedPane()
{
    m_groupingBox = new QComboBox;
    m_groupingBox->setObjectName(QStringLiteral("groupingBox"));
    m_groupingBox->addItems({tr("No Grouping"), tr("Exact Matching"), tr("Number Matching")});
    m_unrenamedList = newFileList(QStringLiteral("unrenamedList"));

    auto *pane = new QGroupBox(tr("Unrenamed files"));
    auto *layout = new QVBoxLayout(pane);
    layout->addWidget(m_groupingBox);
    layout->addWidget(m_unrenamedList);
    pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return pane;
}

QWidget *FileEditPage::buildRenameToDatePane()
{
    m_dateModifiedButton =
        newButton(tr("Date Modified...\n(File info)\n-->"), QStringLiteral("dateModifiedButton"));
    m_datePictureTakenButton = newButton(tr("Date Picture Taken...\n(EXIF-Metadata)\n-->"),
                                         QStringLiteral("datePictureTakenButton"));
    m_renameToDateBox = new QGroupBox(tr("Rename to Date Format"));
    m_renameToDateBox->setObjectName(QStringLiteral("renameToDateBox"));
    m_renameToDateBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    auto *boxLayout = new QVBoxLayout(m_renameToDateBox);
    boxLayout->addWidget(m_dateModifiedButton);
    boxLayout->addWidget(m_datePictureTakenButton);
    // The spacers keep the box vertically centred.
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->addWidget(newSpacer());
    layout->addWidget(m_renameToDateBox);
    layout->addWidget(newSpacer());
    return pane;
}

QWidget *FileEditPage::buildWorkPane()
{
    m_workList = newFileList(QStringLiteral("workList"));
    auto *pane = new QGroupBox(tr("Work files (named by date)"));
    auto *layout = new QVBoxLayout(pane);
    layout->addWidget(m_workList);
    pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return pane;
}

QWidget *FileEditPage::buildPreviewPane()
{
    m_firstAndLastView = new FirstAndLastImageView(m_folder);
    m_firstAndLastView->setObjectName(QStringLiteral("firstAndLastView"));
    m_imageSelectionView = new ImageSelectionView(m_folder);
    m_imageSelectionView->setObjectName(QStringLiteral("imageSelectionView"));
    m_appendButton = newButton(tr("Append Text..."), QStringLiteral("appendButton"));
    m_searchReplaceButton =
        newButton(tr("Search and Replace..."), QStringLiteral("searchReplaceButton"));
    m_shiftButton = newButton(tr("Shift Time Name..."), QStringLiteral("shiftButton"));
    m_renameFileButton = newButton(tr("Rename File..."), QStringLiteral("renameFileButton"));
    auto *buttonRow = new QWidget;
    buttonRow->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    auto *buttonRowLayout = new QHBoxLayout(buttonRow);
    for (QPushButton *button : {m_appendButton, m_searchReplaceButton, m_shiftButton, m_renameFileButton})
        buttonRowLayout->addWidget(button);
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->addWidget(m_firstAndLastView);
    layout->addWidget(m_imageSelectionView);
    layout->addWidget(buttonRow);
    return pane;
}

void FileEditPage::connectOperations()
{
    connect(m_groupingBox, &QComboBox::activated, this, &FileEditPage::fileRefresh);
    connect(m_unrenamedList, &QListWidget::itemSelectionChanged, this,
            &FileEditPage::unrenamedFilesChanged);
    connect(m_workList, &QListWidget::itemSelectionChanged, this, &FileEditPage::editFilesChanged);
    if (m_slideshowAction)
        connect(m_slideshowAction, &QAction::triggered, this, &FileEditPage::slideShow);
    // Enter and a double-click open the slideshow on the item, as the toolbar does on the
    // selection.
    for (QListWidget *list : {m_unrenamedList, m_workList}) {
        list->installEventFilter(this);
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, list](QListWidgetItem *item) { slideShowAt(fileOfItem(list, item)); });
    }
    connect(m_imageSelectionView, &ImageSelectionView::fileActivated, this, &FileEditPage::slideShowAt);
    connect(m_firstAndLastView, &FirstAndLastImageView::fileActivated, this, &FileEditPage::slideShowAt);
    // Buttons act when the mouse button goes down, actions when triggered.
    const struct
    {
        QPushButton *button;
        QAction *action;
        void (FileEditPage::*slot)();
    } operations[] = {
        {m_dateModifiedButton, m_renameByFileDateAction, &FileEditPage::renameToDateFile},
        {m_datePictureTakenButton, m_renameByExifDateAction, &FileEditPage::renameToDateMeta},
        {m_appendButton, m_appendAction, &FileEditPage::appendText},
        {m_searchReplaceButton, m_searchReplaceAction, &FileEditPage::replaceText},
        {m_shiftButton, m_shiftAction, &FileEditPage::shiftTimeName},
        {m_renameFileButton, m_renameFileAction, &FileEditPage::renameFile},
    };
    for (const auto &operation : operations) {
        connect(operation.button, &QPushButton::pressed, this, operation.slot);
        if (operation.action)
            connect(operation.action, &QAction::triggered, this, operation.slot);
    }
}

void FileEditPage::setUpHelpMenus()
{
    const struct
    {
        QWidget *widget;
        void (FileEditPage::*slot)(const QPoint &);
    } contextMenus[] = {
        {this, &FileEditPage::ShowContextThis},
        {m_groupingBox, &FileEditPage::ShowContextMenuGrouping},
        {m_unrenamedList, &FileEditPage::ShowContextRenameToDateFormat1},
        {m_renameToDateBox, &FileEditPage::ShowContextRenameToDateFormat2},
        {m_dateModifiedButton, &FileEditPage::ShowContextDateModified},
        {m_datePictureTakenButton, &FileEditPage::ShowContextDatePictureTaken},
        {m_appendButton, &FileEditPage::ShowContextAppendText},
        {m_searchReplaceButton, &FileEditPage::ShowContextSearchReplace},
        {m_shiftButton, &FileEditPage::ShowContextShiftTimeName},
        {m_renameFileButton, &FileEditPage::ShowContextRenameFile},
    };
    for (const auto &menu : contextMenus) {
        menu.widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(menu.widget, &QWidget::customContextMenuRequested, this, menu.slot);
    }
}

FileEditPage::~FileEditPage() = default;

QDir &FileEditPage::folder()
{
    return m_folder;
}

void FileEditPage::setFolder(const QString &path)
{
    m_folder.setPath(path);
    m_firstAndLastView->hideImages();
    m_imageSelectionView->setFiles({});
    m_firstAndLastView->setDirectory(m_folder);
    m_imageSelectionView->setDirectory(m_folder);
    fileRefresh();
    offerRecovery();
}

void FileEditPage::reloadFirstAndLastImageSize()
{
    m_firstAndLastView->resetSize();
    fileRefresh();
}

void FileEditPage::reloadImageIconSize()
{
    m_imageSelectionView->resetIcons();
    fileRefresh();
}

void FileEditPage::fileRefresh()
{
    refreshLists(m_groupingBox->currentIndex());
}

FileListCounts FileEditPage::listCounts() const
{
    FileListCounts counts;
    counts.unrenamedFiles = m_unrenamedFileCount;
    counts.unrenamedGroups = m_unrenamedGroupCount;
    counts.unrenamedSelected = int(m_unrenamedList->selectionModel()->selectedIndexes().size());
    counts.workFiles = int(m_workFiles.size());
    counts.workSelected = int(m_workList->selectionModel()->selectedIndexes().size());
    return counts;
}

void FileEditPage::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    // Shared once the panes have been laid out at the new width, since the room a list
    // pane takes beside its text is read from them.
    if (!m_panesMovedByUser && !m_roomSharePending) {
        m_roomSharePending = true;
        QTimer::singleShot(0, this, [this] {
            m_roomSharePending = false;
            shareRoomBetweenLists();
        });
    }
}

// Until the user drags a handle, the panes beside the lists keep their smallest widths and
// the lists share the rest: each gets what its longest name needs when both fit. When they
// do not, the unrenamed list comes first, as long as the work list keeps two fifths: its
// names are read to the end (a group's last member, the extension), while a work name
// that is cut still shows its date.
void FileEditPage::shareRoomBetweenLists()
{
    QList<int> widths = sizes();
    if (m_panesMovedByUser || !isVisible() || widths.size() != 4)
        return;
    const int total = widths.at(0) + widths.at(1) + widths.at(2) + widths.at(3);
    widths[1] = widget(1)->minimumSizeHint().width();
    widths[3] = widget(3)->minimumSizeHint().width();
    const int room = total - widths.at(1) - widths.at(3);
    if (room <= 0)
        return;
    const int unrenamedNeeds =
        m_unrenamedTextWidth + widget(0)->width() - m_unrenamedList->viewport()->width();
    const int workNeeds = m_workTextWidth + widget(2)->width() - m_workList->viewport()->width();
    const int unrenamed = unrenamedNeeds + workNeeds <= room
        ? unrenamedNeeds + (room - unrenamedNeeds - workNeeds) / 2
        : qMin(unrenamedNeeds, room * 3 / 5);
    widths[0] = unrenamed;
    widths[2] = room - unrenamed;
    if (widths != sizes())
        setSizes(widths);
}

void FileEditPage::refreshLists(int mode)
{
    // One look at the pattern per rebuild: every name of one rebuild is read alike.
    FolderLists lists =
        sortIntoLists(listFolderFiles(m_folder.absolutePath()), readSelectedDatePattern(), mode);
    m_unrenamedItems = std::move(lists.unrenamed);
    m_workFiles = std::move(lists.workFiles);

    QStringList texts;
    texts.reserve(m_unrenamedItems.size());
    for (const QStringList &group : std::as_const(m_unrenamedItems))
        texts.append(groupText(group));
    m_unrenamedTextWidth = refillList(m_unrenamedList, texts, &m_unrenamedItems);
    m_workTextWidth = refillList(m_workList, m_workFiles);
    m_unrenamedFileCount = 0;
    m_unrenamedGroupCount = 0;
    for (const QStringList &group : std::as_const(m_unrenamedItems)) {
        m_unrenamedFileCount += int(group.size());
        if (group.size() > 1)
            ++m_unrenamedGroupCount;
    }

    // Other names (a new folder, a grouping, a rename) may need other widths.
    shareRoomBetweenLists();
    // Another folder has other batches to undo.
    m_undoAvailable = hasCompletedBatch(m_folder.absolutePath());

    // The rebuild left no selection; the handlers were held back while the lists were
    // filled, so they see the empty selections now, once each.
    unrenamedFilesChanged();
    editFilesChanged();
}

QStringList FileEditPage::selectedWorkFiles() const
{
    QStringList names;
    const QList<QListWidgetItem *> items = m_workList->selectedItems();
    names.reserve(items.size());
    for (const QListWidgetItem *item : items)
        names.append(item->text());
    sortFileNames(names);
    return names;
}

void FileEditPage::selectedUnrenamedFiles(QStringList &heads, QMap<QString, QStringList> &groups,
                                          bool &allDated) const
{
    heads.clear();
    groups.clear();
    allDated = true;
    const QList<QListWidgetItem *> items = m_unrenamedList->selectedItems();
    heads.reserve(items.size());
    for (const QListWidgetItem *item : items) {
        const QStringList group = item->data(Qt::UserRole).toStringList();
        if (group.isEmpty())
            continue;
        const QString &head = group.first();
        heads.append(head);
        groups.insert(head, group);
        if (allDated && !hasCaptureDateReader(head))
            allDated = false;
    }
    sortFileNames(heads);
}

QString FileEditPage::singleSelectedFile() const
{
    const QStringList workFiles = selectedWorkFiles();
    if (workFiles.size() == 1)
        return workFiles.first();
    if (!workFiles.isEmpty())
        return QString();
    const QList<QListWidgetItem *> items = m_unrenamedList->selectedItems();
    if (items.size() != 1)
        return QString();
    const QStringList group = items.first()->data(Qt::UserRole).toStringList();
    return group.isEmpty() ? QString() : group.first();
}

void FileEditPage::updateActions()
{
    QStringList heads;
    QMap<QString, QStringList> groups;
    bool allDated = true;
    selectedUnrenamedFiles(heads, groups, allDated);
    updateActions(selectedWorkFiles(), heads, allDated);
}

void FileEditPage::updateActions(const QStringList &workFiles, const QStringList &heads,
                                 bool allDated)
{
    const QString selectUnrenamed = tr("Select files in \"Unrenamed files\" to rename them to their date.");
    const QString selectWork = tr("Select files in \"Work files (named by date)\" to edit their names.");
    const qsizetype selected = workFiles.size() + heads.size();

    QString whyNoSlideshow;
    if (selected > 1)
        whyNoSlideshow = tr("%1 files are selected: select one to start the slideshow on it, or "
                            "double-click a file.").arg(selected);
    else
        whyNoSlideshow = tr("Select a file to start the slideshow on it.");
    setEnabledWith(nullptr, m_slideshowAction, workFiles.size() == 1 || heads.size() == 1,
                   whyNoSlideshow);

    QString whyNoRenameFile = tr("Select one file to rename it.");
    if (workFiles.isEmpty() && heads.size() == 1)
        whyNoRenameFile = tr("Grouped files are renamed together: choose \"No Grouping\" to rename "
                             "%1 alone.").arg(heads.first());
    else if (selected > 1)
        whyNoRenameFile = tr("Rename File renames one file; %1 files are selected.").arg(selected);
    setEnabledWith(m_renameFileButton, m_renameFileAction,
                   workFiles.size() == 1
                       || (heads.size() == 1 && m_groupingBox->currentIndex() == NoGrouping),
                   whyNoRenameFile);

    setEnabledWith(m_dateModifiedButton, m_renameByFileDateAction, !heads.isEmpty(), selectUnrenamed);
    setEnabledWith(nullptr, m_renameByCaptureOrFileDateAction, !heads.isEmpty(), selectUnrenamed);
    QString whyNoCaptureDate = selectUnrenamed;
    if (!allDated) {
        const auto undated = std::find_if(heads.cbegin(), heads.cend(),
                                          [](const QString &head) { return !hasCaptureDateReader(head); });
        if (undated != heads.cend())
            whyNoCaptureDate = tr("%1 has no capture date to read.").arg(*undated);
    }
    setEnabledWith(m_datePictureTakenButton, m_renameByExifDateAction, !heads.isEmpty() && allDated,
                   whyNoCaptureDate);

    const bool anyWorkFile = !workFiles.isEmpty();
    setEnabledWith(m_appendButton, m_appendAction, anyWorkFile, selectWork);
    setEnabledWith(m_searchReplaceButton, m_searchReplaceAction, anyWorkFile, selectWork);
    setEnabledWith(m_shiftButton, m_shiftAction, anyWorkFile, selectWork);
    setEnabledWith(nullptr, m_undoBatchAction, m_undoAvailable,
                   tr("There is no batch rename to undo in this folder."));
}

void FileEditPage::unrenamedFilesChanged()
{
    m_firstAndLastView->hideImages();
    QStringList heads;
    QMap<QString, QStringList> groups;
    bool allDated = true;
    selectedUnrenamedFiles(heads, groups, allDated);
    QStringList workFiles;
    if (heads.isEmpty()) {
        workFiles = selectedWorkFiles();
    } else {
        // Runs editFilesChanged at once when the work list had a selection; that run
        // empties the views, which are filled below.
        m_workList->clearSelection();
        m_workList->clearFocus();
        m_firstAndLastView->showFirst(heads.first());
        if (heads.size() > 1)
            m_firstAndLastView->showLast(heads.last());
    }
    updateActions(workFiles, heads, allDated);
    // Replacing the thumbnail list's content also empties it first.
    m_imageSelectionView->setFiles(heads);
    emit listCountsChanged();
}

void FileEditPage::editFilesChanged()
{
    m_firstAndLastView->hideImages();
    const QStringList workFiles = selectedWorkFiles();
    QStringList heads;
    QMap<QString, QStringList> groups;
    bool allDated = true;
    if (workFiles.isEmpty()) {
        selectedUnrenamedFiles(heads, groups, allDated);
    } else {
        m_unrenamedList->clearSelection();
        m_unrenamedList->clearFocus();
        m_firstAndLastView->showFirst(workFiles.first());
        if (workFiles.size() > 1)
            m_firstAndLastView->showLast(workFiles.last());
    }
    updateActions(workFiles, heads, allDated);
    m_imageSelectionView->setFiles(workFiles);
    emit listCountsChanged();
}

void FileEditPage::selectFile(const QString &name)
{
    m_unrenamedList->clearSelection();
    m_workList->clearSelection();
    // A group's item holds more than one name, so only a single name can equal it.
    const QStringList single{name};
    for (qsizetype row = 0; row < m_unrenamedItems.size(); ++row) {
        if (m_unrenamedItems.at(row) == single) {
            m_unrenamedList->setCurrentRow(int(row));
            return;
        }
    }
    const qsizetype row = m_workFiles.indexOf(name);
    if (row >= 0)
        m_workList->setCurrentRow(int(row));
}

void FileEditPage::slideShow()
{
    // An empty name starts the slideshow at the folder's first file.
    slideShowAt(singleSelectedFile());
}

bool FileEditPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_unrenamedList || watched == m_workList)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *list = static_cast<QListWidget *>(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list->currentItem()) {
            slideShowAt(fileOfItem(list, list->currentItem()));
            return true;
        }
    }
    return QSplitter::eventFilter(watched, event);
}

QString FileEditPage::fileOfItem(const QListWidget *list, const QListWidgetItem *item) const
{
    if (!item)
        return QString();
    if (list == m_workList)
        return item->text();
    return item->data(Qt::UserRole).toStringList().value(0);
}

void FileEditPage::slideShowAt(const QString &name)
{
    // The slideshow tells which file it showed last; the page selects it.
    if (SlideshowSession *session = SlideshowSession::instance())
        connect(session, &SlideshowSession::slideshowEnded, this, &FileEditPage::selectFile,
                Qt::UniqueConnection);
    startSlideshow(m_folder.absolutePath(), name, screenIndexOf(this), m_mainWindow);
}

void FileEditPage::setUndoBatchAction(QAction *action)
{
    m_undoBatchAction = action;
    if (!action)
        return;
    connect(action, &QAction::triggered, this, &FileEditPage::undoLastBatch);
    updateActions();
}

void FileEditPage::setRenameByCaptureOrFileDateAction(QAction *action)
{
    m_renameByCaptureOrFileDateAction = action;
    if (!action)
        return;
    connect(action, &QAction::triggered, this, &FileEditPage::renameToCaptureOrFileDate);
    updateActions();
}

bool FileEditPage::renameFiles(const QStringList &oldNames, const QStringList &newNames,
                               const QStringList &notes)
{
    return m_operations->renameFiles(oldNames, newNames, notes);
}

bool FileEditPage::renameByPlan(const RenamePlan &plan)
{
    return m_operations->renameByPlan(plan);
}

bool FileEditPage::offerRecovery()
{
    return m_operations->offerRecovery();
}

void FileEditPage::undoLastBatch()
{
    m_operations->undoLastBatch();
}

void FileEditPage::renameToDateFile()
{
    renameToDate(fileModifiedDate);
}

void FileEditPage::renameToDateMeta()
{
    renameToDate(captureDate);
}

void FileEditPage::renameToCaptureOrFileDate()
{
    renameToDate(captureDate, fileModifiedDate);
}

void FileEditPage::renameToDate(DateReader reader, DateReader fallback)
{
    // The selected groups themselves in row order, which is the file order of their heads
    // (the list is built so): the plan then looks no head up by name, and no name is
    // compared again.
    QList<int> rows;
    for (const QModelIndex &index : m_unrenamedList->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QList<QStringList> groups;
    groups.reserve(rows.size());
    for (const int row : std::as_const(rows))
        groups << m_unrenamedItems.value(row);
    m_operations->renameToDate(groups, reader, fallback);
}

void FileEditPage::appendText()
{
    m_operations->appendText(selectedWorkFiles());
}

void FileEditPage::replaceText()
{
    m_operations->replaceText(selectedWorkFiles());
}

void FileEditPage::shiftTimeName()
{
    m_operations->shiftTimeName(selectedWorkFiles());
}

void FileEditPage::renameFile()
{
    m_operations->renameFile(singleSelectedFile());
}

void FileEditPage::showHelpMenu(QWidget *widget, const QPoint &pos, int spot)
{
    const auto &entry = helpSpots[spot];
    showContextHelpMenu(widget, pos, {{tr(entry.text), helpPage, QString::fromLatin1(entry.subPage)}});
}

// One help entry per control, from the table above.
// clang-format off
void FileEditPage::ShowContextThis(const QPoint &pos) { showHelpMenu(this, pos, HelpThis); }
void FileEditPage::ShowContextMenuGrouping(const QPoint &pos) { showHelpMenu(m_groupingBox, pos, HelpGrouping); }
// A scroll area reports the position in its viewport's coordinates.
void FileEditPage::ShowContextRenameToDateFormat1(const QPoint &pos) { showHelpMenu(m_unrenamedList->viewport(), pos, HelpRenameToDateFormat1); }
void FileEditPage::ShowContextRenameToDateFormat2(const QPoint &pos) { showHelpMenu(m_renameToDateBox, pos, HelpRenameToDateFormat2); }
void FileEditPage::ShowContextDateModified(const QPoint &pos) { showHelpMenu(m_dateModifiedButton, pos, HelpDateModified); }
void FileEditPage::ShowContextDatePictureTaken(const QPoint &pos) { showHelpMenu(m_datePictureTakenButton, pos, HelpDatePictureTaken); }
void FileEditPage::ShowContextAppendText(const QPoint &pos) { showHelpMenu(m_appendButton, pos, HelpAppendText); }
void FileEditPage::ShowContextSearchReplace(const QPoint &pos) { showHelpMenu(m_searchReplaceButton, pos, HelpSearchReplace); }
void FileEditPage::ShowContextShiftTimeName(const QPoint &pos) { showHelpMenu(m_shiftButton, pos, HelpShiftTimeName); }
void FileEditPage::ShowContextRenameFile(const QPoint &pos) { showHelpMenu(m_renameFileButton, pos, HelpRenameFile); }
// clang-format on
