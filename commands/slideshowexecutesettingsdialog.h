// The ordered lists of user-defined commands and viewers: add, edit, remove, reorder and
// try an entry out on a file of the open folder.
#pragma once

#include <QDialog>
#include <QDir>
#include <QStringList>

class QListWidget;
class QPushButton;

// Every change is stored at once and the list rebuilt from the store, so row n is always
// the n-th stored key; there is nothing to cancel and "Ok" only closes.
class SlideshowExecuteSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // folder is the workspace page's, not owned; only the test lists it.
    SlideshowExecuteSettingsDialog(QDir &folder, QWidget *parent);

protected slots:
    virtual void addCommand() = 0;
    virtual void editCommand() = 0;
    virtual void removeCommand() = 0;
    virtual void testCommand() = 0;
    virtual void ShowContextMenu(const QPoint &pos) = 0;
    virtual void moveCommand(int delta) = 0;
    // Fills the list from the store and selects selectRow when it names a line.
    virtual void updateList(int selectRow) = 0;

    void executeListChanged();
    void moveUppCommand();
    void moveDownCommand();

protected:
    // The selected row when exactly one line is selected, else -1.
    int selectedRow() const;
    // The stored key of the selected row (keys in stored order), empty when none is.
    QString selectedKey(const QStringList &keys) const;
    // Remove or move the selected row's record by the store's operation, then rebuild.
    void removeSelected(const QStringList &keys, void (*remove)(const QString &key));
    void moveSelected(const QStringList &keys, void (*move)(const QString &key, int offset), int delta);
    int lineCount() const;
    // Replaces the lines by texts, then selects selectRow when it names one of them.
    void showLines(const QStringList &texts, int selectRow);
    // The folder's plain files in its name order (letter case ignored) that pass accept;
    // the user picks one, and the run gets its path and picture size. False when the
    // user cancelled.
    bool chooseTestFile(bool (*accept)(const QString &name, const QString &filter),
                        const QString &filter, QString &path, QSize &imageSize);
    // The screen a test run reports: the one holding most of this dialog.
    int testScreenIndex() const;

private:
    QDir &m_folder;
    QListWidget *m_list;
    QPushButton *m_addButton;
    QPushButton *m_editButton;
    QPushButton *m_removeButton;
    QPushButton *m_moveUppButton;
    QPushButton *m_moveDownButton;
    QPushButton *m_testButton;
    QPushButton *m_okButton;
};

class SlideshowUserDefinedCommandSettingsDialog : public SlideshowExecuteSettingsDialog
{
    Q_OBJECT
public:
    SlideshowUserDefinedCommandSettingsDialog(QDir &folder, QWidget *parent);

protected slots:
    void addCommand() override;
    void editCommand() override;
    void removeCommand() override;
    void testCommand() override;
    void ShowContextMenu(const QPoint &pos) override;
    void moveCommand(int delta) override;
    void updateList(int selectRow) override;
};

class SlideshowUserDefinedViewerSettingsDialog : public SlideshowExecuteSettingsDialog
{
    Q_OBJECT
public:
    SlideshowUserDefinedViewerSettingsDialog(QDir &folder, QWidget *parent);

protected slots:
    void addCommand() override;
    void editCommand() override;
    void removeCommand() override;
    void testCommand() override;
    void ShowContextMenu(const QPoint &pos) override;
    void moveCommand(int delta) override;
    void updateList(int selectRow) override;
};
