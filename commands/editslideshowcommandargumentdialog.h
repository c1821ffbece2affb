// Editing one argument template, with a button per placeholder that inserts it.
#pragma once

#include <QDialog>
#include <QObject>
#include <QStringList>

class QLineEdit;
class QPushButton;

// Inserts its placeholder at the line edit's cursor, in place of any selected text.
class ButtonPressed : public QObject
{
    Q_OBJECT
public:
    ButtonPressed(const QString &text, QLineEdit *lineEdit, QObject *parent);

public slots:
    void buttonCommand();

private:
    QString m_text;
    QLineEdit *m_lineEdit;
};

class EditSlideshowCommandArgumentDialog : public QDialog
{
    Q_OBJECT
public:
    // One button per placeholder, in list order, labelled without its angle brackets.
    EditSlideshowCommandArgumentDialog(const QStringList &placeholders, const QString &text,
                                       QWidget *parent);

    QString text() const;

private slots:
    void textChanged();

private:
    QLineEdit *m_argumentEdit;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};

// The button label of a placeholder: "<FilePath>" reads "FilePath"; a text without the
// brackets is its own label.
QString placeholderButtonLabel(const QString &placeholder);
