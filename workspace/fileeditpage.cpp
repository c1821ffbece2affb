// The workspace page: the two lists, their selection rules, and every rename of their files.
#include "workspace/fileeditpage.h"

#include "common/helppage.h"
#include "common/screens.h"
#include "common/texteditdialog.h"
#include "core/fileorder.h"
#include "core/renamebatch.h"
#include "core/renameplan.h"
#include "core/settings.h"
#include "slideshow/firstandlastimageview.h"
#include "slideshow/imageselectionview.h"
#include "slideshow/slideshow.h"
#include "core/batchjournal.h"
#include "core/batchrecovery.h"
#include "workspace/batchrecoverydialog.h"
#include "workspace/renamefilesdialog.h"
#include "workspace/replacetextdialog.h"
#include "workspace/shifttimenamedialog.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString helpPage = QStringLiteral("working-with-the-files");

// A message box without parent and with one OK button, the way failures are told.
void showMessage(const QString &text, const QString &details = {})
{
    QMessageBox box;
    box.setText(text);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// Shows the files that kept a name other than their planned one. A failed first phase
// can concern a whole folder, so a long list goes to the details instead of making the
// box taller than the screen.
void showRenameFailures(const RenameBatchResult &result)
{
    const QString summary = result.summary();
    const QStringList lines = summary.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    constexpr qsizetype shown = 20;
    QString text = QStringLiteral("Not every file could be renamed:\n\n");
    if (lines.size() <= shown) {
        showMessage(text + summary);
        return;
    }
    text += lines.mid(0, shown).join(QLatin1Char('\n'));
    text += QStringLiteral("\n... and %1 more").arg(lines.size() - shown);
    showMessage(text, summary);
}

void setEnabledWith(QPushButton *button, QAction *action, bool enabled)
{
    button->setEnabled(enabled);
    if (action)
        action->setEnabled(enabled);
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

    m_groupingBox = new QComboBox;
    m_groupingBox->setObjectName(QStringLiteral("groupingBox"));
    m_groupingBox->addItems({tr("No Grouping"), tr("Exact Matching"), tr("Number Matching")});
    m_unrenamedList = newFileList(QStringLiteral("unrenamedList"));

    auto *unrenamedPane = new QGroupBox(tr("Unrenamed files"));
    auto *unrenamedLayout = new QVBoxLayout(unrenamedPane);
    unrenamedLayout->addWidget(m_groupingBox);
    unrenamedLayout->addWidget(m_unrenamedList);
    unrenamedPane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_dateModifiedButton =
        newButton(tr("Date Modified...\n(File info)\n-->"), QStringLiteral("dateModifiedButton"));
    m_datePictureTakenButton = newButton(tr("Date Picture Taken...\n(EXIF-Metadata)\n-->"),
                                         QStringLiteral("datePictureTakenButton"));
    m_renameToDateBox = new QGroupBox(tr("Rename to Date Format"));
    m_renameToDateBox->setObjectName(QStringLiteral("renameToDateBox"));
    m_renameToDateBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    auto *renameToDateLayout = new QVBoxLayout(m_renameToDateBox);
    renameToDateLayout->addWidget(m_dateModifiedButton);
    renameToDateLayout->addWidget(m_datePictureTakenButton);
    auto *renameToDatePane = new QWidget;
    auto *renameToDatePaneLayout = new QVBoxLayout(renameToDatePane);
    renameToDatePaneLayout->addWidget(newSpacer());
    renameToDatePaneLayout->addWidget(m_renameToDateBox);
    renameToDatePaneLayout->addWidget(newSpacer());

    m_workList = newFileList(QStringLiteral("workList"));
    auto *workPane = new QGroupBox(tr("Work files (named by date)"));
    auto *workLayout = new QVBoxLayout(workPane);
    workLayout->addWidget(m_workList);
    workPane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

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
    buttonRowLayout->addWidget(m_appendButton);
    buttonRowLayout->addWidget(m_searchReplaceButton);
    buttonRowLayout->addWidget(m_shiftButton);
    buttonRowLayout->addWidget(m_renameFileButton);
    auto *previewPane = new QWidget;
    auto *previewLayout = new QVBoxLayout(previewPane);
    previewLayout->addWidget(m_firstAndLastView);
    previewLayout->addWidget(m_imageSelectionView);
    previewLayout->addWidget(buttonRow);

    addWidget(unrenamedPane);
    addWidget(renameToDatePane);
    addWidget(workPane);
    addWidget(previewPane);
    // Space the window gains goes to the lists, whose names may be long; the panes
    // beside them only need their own size.
    setStretchFactor(0, 1);
    setStretchFactor(2, 1);
    connect(this, &QSplitter::splitterMoved, this, [this] { m_panesMovedByUser = true; });

    setEnabledWith(m_dateModifiedButton, m_renameByFileDateAction, false);
    setEnabledWith(m_datePictureTakenButton, m_renameByExifDateAction, false);
    setEnabledWith(m_appendButton, m_appendAction, false);
    setEnabledWith(m_searchReplaceButton, m_searchReplaceAction, false);
    setEnabledWith(m_shiftButton, m_shiftAction, false);
    setEnabledWith(m_renameFileButton, m_renameFileAction, false);
    if (m_slideshowAction)
        m_slideshowAction->setEnabled(false);

    refreshLists(NoGrouping);
    offerRecovery();

    connect(m_groupingBox, &QComboBox::activated, this, &FileEditPage::fileRefresh);
    connect(m_unrenamedList, &QListWidget::itemSelectionChanged, this,
            &FileEditPage::unrenamedFilesChanged);
    connect(m_workList, &QListWidget::itemSelectionChanged, this, &FileEditPage::editFilesChanged);
    // Buttons act when the mouse button goes down, actions when triggered.
    connect(m_dateModifiedButton, &QPushButton::pressed, this, &FileEditPage::renameToDateFile);
    connect(m_datePictureTakenButton, &QPushButton::pressed, this,
            &FileEditPage::renameToDateMeta);
    if (m_renameByFileDateAction)
        connect(m_renameByFileDateAction, &QAction::triggered, this,
                &FileEditPage::renameToDateFile);
    if (m_renameByExifDateAction)
        connect(m_renameByExifDateAction, &QAction::triggered, this,
                &FileEditPage::renameToDateMeta);
    if (m_slideshowAction)
        connect(m_slideshowAction, &QAction::triggered, this, &FileEditPage::slideShow);
    const struct
    {
        QPushButton *button;
        QAction *action;
        void (FileEditPage::*slot)();
    } nameEdits[] = {
        {m_appendButton, m_appendAction, &FileEditPage::appendText},
        {m_searchReplaceButton, m_searchReplaceAction, &FileEditPage::replaceText},
        {m_shiftButton, m_shiftAction, &FileEditPage::shiftTimeName},
        {m_renameFileButton, m_renameFileAction, &FileEditPage::renameFile},
    };
    for (const auto &edit : nameEdits) {
        connect(edit.button, &QPushButton::pressed, this, edit.slot);
        if (edit.action)
            connect(edit.action, &QAction::triggered, this, edit.slot);
    }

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

    if (!startFileName.isEmpty()) {
        selectFile(startFileName);
        slideShow();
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
    updateUndoAction();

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

void FileEditPage::enableSingleFileActions(const QStringList &workFiles, const QStringList &heads)
{
    if (m_slideshowAction)
        m_slideshowAction->setEnabled(workFiles.size() == 1 || heads.size() == 1);
    setEnabledWith(m_renameFileButton, m_renameFileAction,
                   workFiles.size() == 1
                       || (heads.size() == 1 && m_groupingBox->currentIndex() == NoGrouping));
}

void FileEditPage::unrenamedFilesChanged()
{
    m_firstAndLastView->hideImages();
    const QStringList workFiles = selectedWorkFiles();
    QStringList heads;
    QMap<QString, QStringList> groups;
    bool allDated = true;
    selectedUnrenamedFiles(heads, groups, allDated);

    enableSingleFileActions(workFiles, heads);
    if (m_renameByCaptureOrFileDateAction)
        m_renameByCaptureOrFileDateAction->setEnabled(!heads.isEmpty());
    if (heads.isEmpty()) {
        setEnabledWith(m_dateModifiedButton, m_renameByFileDateAction, false);
        setEnabledWith(m_datePictureTakenButton, m_renameByExifDateAction, false);
    } else {
        setEnabledWith(m_dateModifiedButton, m_renameByFileDateAction, true);
        setEnabledWith(m_datePictureTakenButton, m_renameByExifDateAction, allDated);
        // Runs editFilesChanged at once when the work list had a selection; that run
        // empties the views, which are filled below.
        m_workList->clearSelection();
        m_workList->clearFocus();
        m_firstAndLastView->showFirst(heads.first());
        if (heads.size() > 1)
            m_firstAndLastView->showLast(heads.last());
    }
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
    selectedUnrenamedFiles(heads, groups, allDated);

    enableSingleFileActions(workFiles, heads);
    const bool any = !workFiles.isEmpty();
    setEnabledWith(m_appendButton, m_appendAction, any);
    setEnabledWith(m_searchReplaceButton, m_searchReplaceAction, any);
    setEnabledWith(m_shiftButton, m_shiftAction, any);
    if (any) {
        m_unrenamedList->clearSelection();
        m_unrenamedList->clearFocus();
        m_firstAndLastView->showFirst(workFiles.first());
        if (workFiles.size() > 1)
            m_firstAndLastView->showLast(workFiles.last());
    }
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
    // The slideshow tells which file it showed last; the page selects it.
    if (SlideshowSession *session = SlideshowSession::instance())
        connect(session, &SlideshowSession::slideshowEnded, this, &FileEditPage::selectFile,
                Qt::UniqueConnection);
    // An empty name starts the slideshow at the folder's first file.
    startSlideshow(m_folder.absolutePath(), singleSelectedFile(), screenIndexOf(this), m_mainWindow);
}

bool FileEditPage::renameFiles(const QStringList &oldNames, const QStringList &newNames,
                               const QStringList &notes)
{
    const RenameBatch batch(m_folder.absolutePath(), oldNames, newNames);
    if (const std::optional<NameClash> clash = batch.check()) {
        showMessage(clash->message());
        return false;
    }
    {
        RenameFilesDialog preview(oldNames, newNames, nullptr, notes);
        if (preview.exec() != QDialog::Accepted)
            return false;
    }
    // Whatever was renamed can be undone, also after a restart.
    const RenameBatchResult result = carryOut(batch);
    recordCompletedBatch(RenameBatch::completedPart(batch, result));
    updateUndoAction();
    return true;
}

RenameBatchResult FileEditPage::carryOut(const RenameBatch &batch)
{
    // Keeps the thumbnail list from opening files while they change names.
    m_imageSelectionView->setFiles({});
    const RenameBatchResult result = batch.execute({}, true);
    fileRefresh();

    // Thumbnails follow only the files that really got their new names.
    const JournalBatch done = RenameBatch::completedPart(batch, result);
    QStringList movedOld;
    QStringList movedNew;
    for (const JournalEntry &entry : done.entries) {
        movedOld.append(entry.oldName);
        movedNew.append(entry.newName);
    }
    m_imageSelectionView->renameThumbnails(movedOld, movedNew);

    if (!result.succeeded())
        showRenameFailures(result);
    return result;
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

void FileEditPage::setUndoBatchAction(QAction *action)
{
    m_undoBatchAction = action;
    if (!action)
        return;
    connect(action, &QAction::triggered, this, &FileEditPage::undoLastBatch);
    updateUndoAction();
}

void FileEditPage::updateUndoAction()
{
    if (m_undoBatchAction)
        m_undoBatchAction->setEnabled(hasCompletedBatch(m_folder.absolutePath()));
}

void FileEditPage::setRenameByCaptureOrFileDateAction(QAction *action)
{
    m_renameByCaptureOrFileDateAction = action;
    if (!action)
        return;
    action->setEnabled(m_dateModifiedButton->isEnabled());
    connect(action, &QAction::triggered, this, &FileEditPage::renameToCaptureOrFileDate);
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
    if (groups.isEmpty())
        return;
    const RenamePlan plan = planRenameToDate(m_folder.absolutePath(), groups, reader,
                                             readSelectedDatePattern(), fallback);
    if (!plan.isValid()) {
        showMessage(plan.error);
        return;
    }
    renameByPlan(plan);
}

bool FileEditPage::renameByPlan(const RenamePlan &plan)
{
    // Names the plan left out keep their names; the user hears of them before confirming.
    if (!plan.skipped.isEmpty()) {
        QString text = tr("These files keep their names:") + QLatin1Char('\n');
        for (const RenamePlan::Skipped &skipped : plan.skipped)
            text += QLatin1Char('\n') + tr("\"%1\": %2").arg(skipped.name, skipped.reason);
        showMessage(text);
        if (plan.oldNames.isEmpty())
            return false;
    }
    QStringList notes;
    if (!plan.fromFallback.isEmpty()) {
        for (const QString &name : plan.oldNames)
            notes << (plan.fromFallback.contains(name) ? tr("(file date)") : QString());
    }
    return renameFiles(plan.oldNames, plan.newNames, notes);
}

void FileEditPage::appendText()
{
    const QStringList names = selectedWorkFiles();
    if (names.isEmpty())
        return;
    QString text;
    {
        TextEditDialog dialog(tr("Append text"), QStringLiteral("-"), tr("Append..."), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        text = dialog.text();
    }
    // The date part's dots start no extension, so a name without one keeps its date whole.
    renameByPlan(planAppend(names, text, int(readSelectedDatePattern().size())));
}

void FileEditPage::replaceText()
{
    const QStringList names = selectedWorkFiles();
    if (names.isEmpty())
        return;
    QString search;
    QString replacement;
    Qt::CaseSensitivity cs = Qt::CaseSensitive;
    {
        ReplaceTextDialog dialog;
        if (dialog.exec() != QDialog::Accepted)
            return;
        search = dialog.searchText();
        replacement = dialog.replacementText();
        cs = dialog.isCaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    }
    renameByPlan(planReplace(names, int(readSelectedDatePattern().size()), search, replacement, cs));
}

void FileEditPage::shiftTimeName()
{
    const QStringList names = selectedWorkFiles();
    if (names.isEmpty())
        return;
    qint32 seconds = 0;
    {
        ShiftTimeNameDialog dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        seconds = dialog.totalSeconds();
    }
    // Names without a real date (31 February) are left out by the plan and told.
    renameByPlan(planShift(names, readSelectedDatePattern(), seconds));
}

void FileEditPage::renameFile()
{
    const QString oldName = singleSelectedFile();
    if (oldName.isEmpty())
        return;
    QString newName;
    {
        TextEditDialog dialog(QStringLiteral("Rename File"), oldName, QStringLiteral("Ok"), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        newName = dialog.text();
    }
    if (newName == oldName)
        return;
    // The dialog renames within the folder: a name with a folder part would move the file
    // elsewhere (or, for "." and "..", name a folder), and a NUL would cut the path short
    // and name another file than the one typed.
    QString problem;
    if (newName.isEmpty())
        problem = QStringLiteral("the new name is empty.");
    else if (newName == QLatin1String(".") || newName == QLatin1String(".."))
        problem = QStringLiteral("\"%1\" names a folder, not a file.").arg(newName);
    else if (newName.contains(QLatin1Char('/')))
        problem = QStringLiteral("a file name can't contain \"/\"; Rename File doesn't move files "
                                 "to another folder.");
    else if (newName.contains(QDir::separator()))
        problem = QStringLiteral("a file name can't contain \"%1\"; Rename File doesn't move "
                                 "files to another folder.").arg(QDir::separator());
    else if (newName.contains(QChar(0)))
        problem = QStringLiteral("a file name can't contain a NUL character.");
    if (!problem.isEmpty()) {
        showMessage(QStringLiteral("\"%1\" was not renamed: %2").arg(oldName, problem));
        return;
    }

    QString reason;
    const bool renamed = renameNoReplace(m_folder.absoluteFilePath(oldName),
                                         m_folder.absoluteFilePath(newName), &reason);
    fileRefresh();
    if (renamed) {
        m_imageSelectionView->renameThumbnails({oldName}, {newName});
    } else {
        // An existing file of that name is never replaced; the user hears why nothing
        // changed instead of wondering.
        showMessage(QStringLiteral("Can't rename \"%1\" to \"%2\": %3").arg(oldName, newName, reason));
    }
}

void FileEditPage::ShowContextThis(const QPoint &pos)
{
    showContextHelpMenu(this, pos, {{tr("Help - Working with the files"), helpPage, {}}});
}

void FileEditPage::ShowContextMenuGrouping(const QPoint &pos)
{
    showContextHelpMenu(
        m_groupingBox, pos,
        {{tr("Help - Grouping files together"), helpPage, QStringLiteral("grouping")}});
}

void FileEditPage::ShowContextRenameToDateFormat1(const QPoint &pos)
{
    // A scroll area reports the position in its viewport's coordinates.
    showContextHelpMenu(
        m_unrenamedList->viewport(), pos,
        {{tr("Help - Rename to Date Format"), helpPage, QStringLiteral("rename-to-date-format")}});
}

void FileEditPage::ShowContextRenameToDateFormat2(const QPoint &pos)
{
    showContextHelpMenu(
        m_renameToDateBox, pos,
        {{tr("Help - Rename to Date Format"), helpPage, QStringLiteral("rename-to-date-format")}});
}

void FileEditPage::ShowContextDateModified(const QPoint &pos)
{
    showContextHelpMenu(m_dateModifiedButton, pos,
                        {{tr("Help - Date Modified"), helpPage, QStringLiteral("date-modified")}});
}

void FileEditPage::ShowContextDatePictureTaken(const QPoint &pos)
{
    showContextHelpMenu(
        m_datePictureTakenButton, pos,
        {{tr("Help - Date Picture Taken"), helpPage, QStringLiteral("date-picture-taken")}});
}

void FileEditPage::ShowContextAppendText(const QPoint &pos)
{
    showContextHelpMenu(m_appendButton, pos,
                        {{tr("Help - Append Text"), helpPage, QStringLiteral("append-text")}});
}

void FileEditPage::ShowContextSearchReplace(const QPoint &pos)
{
    showContextHelpMenu(
        m_searchReplaceButton, pos,
        {{tr("Help - Search and Replace"), helpPage, QStringLiteral("search-replace")}});
}

void FileEditPage::ShowContextShiftTimeName(const QPoint &pos)
{
    showContextHelpMenu(
        m_shiftButton, pos,
        {{tr("Help - Shift Time Name"), helpPage, QStringLiteral("shift-time-name")}});
}

void FileEditPage::ShowContextRenameFile(const QPoint &pos)
{
    showContextHelpMenu(m_renameFileButton, pos,
                        {{tr("Help - Rename File"), helpPage, QStringLiteral("rename-file")}});
}

bool FileEditPage::offerRecovery()
{
    const RecoveryPlan plan = planRecovery(m_folder.absolutePath());
    if (plan.isEmpty())
        return false;
    BatchRecoveryDialog::Choice choice = BatchRecoveryDialog::Leave;
    {
        BatchRecoveryDialog dialog(plan);
        dialog.exec();
        choice = dialog.choice();
    }
    if (choice == BatchRecoveryDialog::Leave)
        return false;
    m_imageSelectionView->setFiles({});
    const bool forward = choice == BatchRecoveryDialog::Finish;
    const RenameBatchResult result =
        recoverBatch(plan, forward ? RecoveryDirection::Finish : RecoveryDirection::RollBack);
    fileRefresh();
    // A finished batch is undone like any other.
    if (forward) {
        JournalBatch done{plan.folderPath, {}};
        QSet<QString> failed;
        for (const RenameFailure &failure : result.failures)
            failed.insert(failure.newName);
        for (const RecoveryItem &item : plan.items) {
            if (item.place != BatchPlace::Unknown && !failed.contains(item.entry.newName))
                done.entries.append(JournalEntry{item.entry.oldName, QString(), item.entry.newName, false, 0});
        }
        recordCompletedBatch(done);
        updateUndoAction();
    }
    if (!result.succeeded()) {
        showRenameFailures(result);
    }
    return true;
}

void FileEditPage::undoLastBatch()
{
    const QString folderPath = m_folder.absolutePath();
    const std::optional<JournalBatch> last = lastCompletedBatch(folderPath);
    if (!last) {
        showMessage(tr("There is no batch rename to undo in this folder."));
        return;
    }
    QStringList oldNames;
    QStringList newNames;
    for (const JournalEntry &entry : last->entries) {
        oldNames << entry.newName;
        newNames << entry.oldName;
    }
    const QStringList present = listFolderEntryNames(folderPath);
    const QSet<QString> presentSet(present.cbegin(), present.cend());
    for (const QString &name : std::as_const(oldNames)) {
        if (!presentSet.contains(name)) {
            showMessage(tr("The last batch rename can't be undone: \"%1\" is no longer in the folder.").arg(name));
            return;
        }
    }
    const RenameBatch batch(folderPath, oldNames, newNames);
    if (const std::optional<NameClash> clash = batch.check()) {
        showMessage(tr("The last batch rename can't be undone: %1").arg(clash->message()));
        return;
    }
    {
        RenameFilesDialog preview(oldNames, newNames);
        if (preview.exec() != QDialog::Accepted)
            return;
    }
    const RenameBatchResult result = carryOut(batch);
    // What could not be taken back stays to be undone.
    dropLastCompletedBatch(folderPath);
    if (!result.succeeded()) {
        JournalBatch rest{folderPath, {}};
        QSet<QString> failed;
        for (const RenameFailure &failure : result.failures)
            failed.insert(failure.oldName);
        for (const JournalEntry &entry : last->entries) {
            if (failed.contains(entry.newName))
                rest.entries.append(entry);
        }
        recordCompletedBatch(rest);
    }
    updateUndoAction();
}
