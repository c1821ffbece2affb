// Picking one text from a list: the file a command or viewer is tried on.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

class SelectOneFromListDialog : public QDialog
{
    Q_OBJECT
public:
    // texts is the caller's, not copied: it must live, unchanged, as long as the dialog.
    SelectOneFromListDialog(const QString &title, const QStringList &texts, QWidget *parent);

    // The chosen text, empty while nothing was chosen; read after an accepted run.
    QString selectedText() const;

private slots:
    void itemSelectionChanged();

private:
    const QStringList &m_texts;
    int m_selectedIndex = -1;
    QListWidget *m_list;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};
