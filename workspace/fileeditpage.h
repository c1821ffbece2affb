// The workspace page: a folder's unrenamed files and work files, and every rename of them.
#pragma once

#include <QDir>
#include <QMap>
#include <QSplitter>
#include <QStringList>

class QAction;
class QComboBox;
class QListWidget;
class QPushButton;
class FirstAndLastImageView;
class ImageSelectionView;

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

    // The batch transaction: checks, previews ("Rename files"), renames in two phases,
    // rebuilds the lists and reports files that did not get their new names. True when
    // the user confirmed and the batch ran.
    bool renameFiles(const QStringList &oldNames, const QStringList &newNames);

public slots:
    void fileRefresh();
};
