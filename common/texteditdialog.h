// The program's one-line text entry dialog.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// A text field above an accept button (the default button, caption okText) and "Cancel".
// It checks nothing: each caller validates the text it reads after an accepted run.
class TextEditDialog : public QDialog
{
    Q_OBJECT
public:
    TextEditDialog(const QString &title, const QString &text, const QString &okText,
                   QWidget *parent = nullptr);

    QString text() const;

private:
    QLineEdit *m_textEdit;
};
