#include "commands/displaytextdialog.h"

#include "commands/dialogbuttons.h"

#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

DisplayTextDialog::DisplayTextDialog(const QString &text, QWidget *parent)
    : QDialog(parent)
    , m_textEdit(new QTextEdit(this))
    , m_okButton(new QPushButton(tr("Ok"), this))
{
    m_textEdit->setObjectName("textEdit");
    m_textEdit->setReadOnly(true);
    m_textEdit->setHtml(text);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_textEdit);
    layout->addLayout(okCancelRow(this, m_okButton));
    resize(600, 200);
}
