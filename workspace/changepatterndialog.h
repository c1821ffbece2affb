// The dialog that picks files of a folder to convert from one date pattern to another.
#pragma once

#include <QDialog>
#include <QDir>
#include <QStringList>

class QComboBox;
class QListWidget;
class QPushButton;

// Lists the folder's files whose names start with a date in the pattern converted from.
// "Ok..." is enabled exactly when the two patterns differ and at least one file is
// selected. The list shows the folder as it was when the from pattern was last chosen.
class ChangePatternDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChangePatternDialog(const QString &folderPath, QWidget *parent = nullptr);

    // The selected names in list order (the folder's name order).
    QStringList selectedFiles() const;
    // Indices into readDatePatterns().
    int fromIndex() const;
    int toIndex() const;

private slots:
    void fromPatternChanged();
    void toPatternChanged();
    void selectionChanged();
    void ShowContextMenu(const QPoint &pos);

private:
    void updateOkButton();

    QDir m_folder;
    QComboBox *m_fromBox;
    QComboBox *m_toBox;
    QListWidget *m_fileList;
    QPushButton *m_okButton;
};
