#include "commands/displaytextdialog.h"

#include <QHBoxLayout>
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
    m_okButton->setObjectName("okButton");
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_textEdit);
    layout->addLayout(buttons);
    resize(600, 200);
}
