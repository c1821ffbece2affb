// The workspace page: a folder's unrenamed files and work files, and every rename of them.
#pragma once

#include "core/capturedate.h"

#include <QDir>
#include <QMap>
#include <QSplitter>
#include <QStringList>

class QAction;
class QComboBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class FileOperations;
class FirstAndLastImageView;
struct RenamePlan;
class ImageSelectionView;

// What the two lists hold, for a status line.
struct FileListCounts
{
    int unrenamedFiles = 0;    // group members included
    int unrenamedGroups = 0;   // unrenamed items holding more than one file
    int unrenamedSelected = 0; // selected unrenamed items
    int workFiles = 0;
    int workSelected = 0;
};

class FileEditPage : public QSplitter
{
    Q_OBJECT
public:
    // The actions belong to the main window; the page wires them to its own slots and
    // enables them with its buttons. When startFileName is not empty, the page selects it
    // and starts the slideshow on it before the constructor returns.
    FileEditPage(const QString &folderPath, const QString &startFileName, QWidget *mainWindow,
                 QAction *renameByFileDateAction, QAction *renameByExifDateAction,
                 QAction *appendAction, QAction *searchReplaceAction, QAction *shiftAction,
                 QAction *renameFileAction, QAction *slideshowAction, QWidget *parent = nullptr);
    ~FileEditPage() override;

    QDir &folder();
    void setFolder(const QString &path);
    void reloadFirstAndLastImageSize();
    void reloadImageIconSize();
    void selectFile(const QString &name);

    // The batch transaction: checks, previews ("Rename files", where rows can be unticked),
    // renames the ticked rows in two phases, rebuilds the lists and reports files that did
    // not get their new names. True when the user confirmed and the batch ran.
    // notes, when given, are shown after the new names in the preview (never part of them).
    bool renameFiles(const QStringList &oldNames, const QStringList &newNames,
                     const QStringList &notes = {});
    // A planned batch through renameFiles; unticking a row of a rename to date letters the
    // rest of its date again. Names the plan left out are told first; when it
    // left out every name, nothing more happens. A plan that leaves out nothing runs even
    // when empty, so the user sees that no name qualified. True when the batch ran.
    bool renameByPlan(const RenamePlan &plan);

    FileListCounts listCounts() const;

    // When the folder holds what an interrupted batch left (its record, or names ending in
    // ".KestruneTmp"), tells so and lets the user finish it, roll it back or leave it.
    // Runs when the page is made and whenever it shows another folder. True when the user
    // chose to finish or roll back.
    bool offerRecovery();

    // The "Capture Date, else File Date" rename's action, which the main window adds to
    // its menu: wired to the page and enabled with the file-date rename.
    void setRenameByCaptureOrFileDateAction(QAction *action);
    // The "Undo last batch" action, which the main window adds to its menu: wired to
    // undoLastBatch and enabled while the folder has a completed batch on record.
    void setUndoBatchAction(QAction *action);

signals:
    // After every rebuild of the lists (a new folder included) and every selection change;
    // listCounts() and folder() tell what they are now.
    void listCountsChanged();

public slots:
    void fileRefresh();
    // Takes the folder's last completed batch back, after its preview; refused with a
    // message when a file of it is missing or a name is taken meanwhile.
    void undoLastBatch();

private slots:
    void unrenamedFilesChanged();
    void editFilesChanged();
    void renameToDateFile();
    void renameToDateMeta();
    void renameToCaptureOrFileDate();
    void appendText();
    void replaceText();
    void shiftTimeName();
    void renameFile();
    void slideShow();

    void ShowContextThis(const QPoint &pos);
    void ShowContextMenuGrouping(const QPoint &pos);
    void ShowContextRenameToDateFormat1(const QPoint &pos);
    void ShowContextRenameToDateFormat2(const QPoint &pos);
    void ShowContextDateModified(const QPoint &pos);
    void ShowContextDatePictureTaken(const QPoint &pos);
    void ShowContextAppendText(const QPoint &pos);
    void ShowContextSearchReplace(const QPoint &pos);
    void ShowContextShiftTimeName(const QPoint &pos);
    void ShowContextRenameFile(const QPoint &pos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The constructor's steps: each pane is built and returned for the splitter.
    QWidget *buildUnrenamedPane();
    QWidget *buildRenameToDatePane();
    QWidget *buildWorkPane();
    QWidget *buildPreviewPane();
    void connectOperations();
    void setUpHelpMenus();

    // Opens the slideshow on a file of the folder (empty: at its first file).
    void slideShowAt(const QString &name);
    // The file an item of either list stands for: a work file, or an unrenamed item's head.
    QString fileOfItem(const QListWidget *list, const QListWidgetItem *item) const;

    void refreshLists(int mode);
    void shareRoomBetweenLists();
    // Every enabled state of the page's buttons and the actions handed to it, from the
    // selection of both lists and the folder's history. The form with arguments takes a
    // selection the caller has just read.
    void updateActions();
    void updateActions(const QStringList &workFiles, const QStringList &heads, bool allDated);
    void renameToDate(DateReader reader, DateReader fallback = nullptr);
    // A help menu of one entry at pos of widget; spot indexes the table of help entries.
    void showHelpMenu(QWidget *widget, const QPoint &pos, int spot);

    // The selected work files in file order.
    QStringList selectedWorkFiles() const;
    // The heads of the selected unrenamed items in file order, each head's group (head
    // first), and whether every head has a capture-date reader. Read from the items' data,
    // never from their texts, so a name holding ":" stays one name.
    void selectedUnrenamedFiles(QStringList &heads, QMap<QString, QStringList> &groups,
                                bool &allDated) const;
    QString singleSelectedFile() const;

    QWidget *m_mainWindow;
    QAction *m_renameByFileDateAction;
    QAction *m_renameByExifDateAction;
    QAction *m_renameByCaptureOrFileDateAction = nullptr;
    QAction *m_undoBatchAction = nullptr;
    QAction *m_appendAction;
    QAction *m_searchReplaceAction;
    QAction *m_shiftAction;
    QAction *m_slideshowAction;
    QAction *m_renameFileAction;
    // Declared before the views: both keep a reference to it.
    QDir m_folder;
    QComboBox *m_groupingBox = nullptr;
    QListWidget *m_unrenamedList = nullptr;
    QGroupBox *m_renameToDateBox = nullptr;
    QPushButton *m_dateModifiedButton = nullptr;
    QPushButton *m_datePictureTakenButton = nullptr;
    QListWidget *m_workList = nullptr;
    FirstAndLastImageView *m_firstAndLastView = nullptr;
    ImageSelectionView *m_imageSelectionView = nullptr;
    QPushButton *m_appendButton = nullptr;
    QPushButton *m_searchReplaceButton = nullptr;
    QPushButton *m_shiftButton = nullptr;
    QPushButton *m_renameFileButton = nullptr;
    FileOperations *m_operations = nullptr;
    // Whether the folder has a completed batch on record, as of the last rebuild or change
    // of its history: the record folder is not looked at on every selection change.
    bool m_undoAvailable = false;
    // The lists' contents in display order; each unrenamed item also carries its group
    // as item data.
    QList<QStringList> m_unrenamedItems;
    QStringList m_workFiles;
    int m_unrenamedFileCount = 0;
    int m_unrenamedGroupCount = 0;
    // The width each list's longest text needs, as of the last rebuild.
    int m_unrenamedTextWidth = 0;
    int m_workTextWidth = 0;
    // Once the user has dragged a handle, the panes keep the widths given to them.
    bool m_panesMovedByUser = false;
    bool m_roomSharePending = false;
};
