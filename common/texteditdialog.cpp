#include "common/texteditdialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TextEditDialog::TextEditDialog(const QString &title, const QString &text, const QString &okText,
                               QWidget *parent)
    : QDialog(parent)
    , m_textEdit(new QLineEdit(text, this))
{
    m_textEdit->setObjectName("textEdit");

    auto *okButton = new QPushButton(okText, this);
    okButton->setObjectName("okButton");
    okButton->setDefault(true);
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName("cancelButton");
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_textEdit);
    layout->addLayout(buttons);

    setWindowTitle(title);
    resize(400, 0);
}

QString TextEditDialog::text() const
{
    return m_textEdit->text();
}
