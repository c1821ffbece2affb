// The list of date patterns: add, edit, remove, and choose the active one.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// Every action is stored at once and the list filled again from the store, so the rows
// always show what is stored; there is nothing to cancel. Row numbers are the indices of
// readDatePatterns(); row 0, the built-in pattern, can be made active but neither edited
// nor removed. The active row is shown in bold.
class DatePatternsSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DatePatternsSettingsDialog(QWidget *parent = nullptr);

private slots:
    void patternListChanged();
    void addCommand();
    void editCommand();
    void removeCommand();
    void setActiveCommand();
    void ShowContextMenu(const QPoint &pos);

private:
    void fillList();
    int selectedRow() const;

    QListWidget *m_patternList;
    QPushButton *m_addButton;
    QPushButton *m_editButton;
    QPushButton *m_removeButton;
    QPushButton *m_setActiveButton;
    QPushButton *m_okButton;
};
