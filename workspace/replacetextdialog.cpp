/*
 * Gathers a search text, a replacement and a case choice in one form; edits to the search field
 * drive the accept button, and the getters read the widgets live, so they still answer after the
 * dialog has closed.
 */
#include "workspace/replacetextdialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ReplaceTextDialog::ReplaceTextDialog(QWidget *parent)
    : QDialog(parent)
    , m_searchEdit(new QLineEdit(this))
    , m_replaceEdit(new QLineEdit(this))
    , m_replaceButton(new QPushButton(tr("Replace..."), this))
    , m_caseSensitiveCheck(new QCheckBox(tr("Case sensitive"), this))
{
    m_searchEdit->setObjectName("searchEdit");
    m_replaceEdit->setObjectName("replaceEdit");
    m_caseSensitiveCheck->setObjectName("caseSensitiveCheck");
    m_caseSensitiveCheck->setChecked(true);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &ReplaceTextDialog::textChanged);

    m_replaceButton->setObjectName("replaceButton");
    // Enter in either text field presses this button, and has no effect while it is disabled.
    m_replaceButton->setDefault(true);
    // The search field starts empty without emitting textChanged, so the matching disabled state
    // has to be set here.
    m_replaceButton->setEnabled(false);
    connect(m_replaceButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName("cancelButton");
    // Closing a visible QDialog rejects it, so exec() returns Rejected.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_replaceButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Search for:"), this));
    layout->addWidget(m_searchEdit);
    layout->addWidget(new QLabel(tr("Replace with:"), this));
    layout->addWidget(m_replaceEdit);
    layout->addWidget(m_caseSensitiveCheck);
    layout->addLayout(buttons);

    setWindowTitle(tr("Replace text"));
    // Only the width counts: the layout raises the height to what its rows need.
    resize(400, 0);
}

QString ReplaceTextDialog::searchText() const
{
    return m_searchEdit->text();
}

QString ReplaceTextDialog::replacementText() const
{
    // May be empty, since this field does not affect the button.
    return m_replaceEdit->text();
}

bool ReplaceTextDialog::isCaseSensitive() const
{
    return m_caseSensitiveCheck->isChecked();
}

void ReplaceTextDialog::textChanged(const QString &text)
{
    // Text is not trimmed: a single blank enables the button.
    m_replaceButton->setEnabled(!text.isEmpty());
}
