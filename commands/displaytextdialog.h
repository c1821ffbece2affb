// A rich-text message with one "Ok" button: the report of a command's test run.
#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

class DisplayTextDialog : public QDialog
{
    Q_OBJECT
public:
    // text is rich text ("<b>", "<br>" and the rest of Qt's subset), shown read-only.
    DisplayTextDialog(const QString &text, QWidget *parent);

private:
    QTextEdit *m_textEdit;
    QPushButton *m_okButton;
};
