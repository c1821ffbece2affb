// The search-and-replace dialog of the work files.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// Asks for a search text and its replacement. "Replace..." stays disabled while the
// search text is empty, so an accepted run always has something to search for.
class ReplaceTextDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReplaceTextDialog(QWidget *parent = nullptr);

    QString searchText() const;
    QString replacementText() const;
    bool isCaseSensitive() const;

private slots:
    void textChanged(const QString &text);

private:
    QLineEdit *m_searchEdit;
    QLineEdit *m_replaceEdit;
    QPushButton *m_replaceButton;
    QCheckBox *m_caseSensitiveCheck;
};
