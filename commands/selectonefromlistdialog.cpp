#include "commands/selectonefromlistdialog.h"

#include "commands/dialogbuttons.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SelectOneFromListDialog::SelectOneFromListDialog(const QString &title, const QStringList &texts,
                                                 QWidget *parent)
    : QDialog(parent)
    , m_texts(texts)
    , m_list(new QListWidget(this))
    , m_okButton(new QPushButton(tr("Ok"), this))
    , m_cancelButton(new QPushButton(tr("Cancel"), this))
{
    m_list->setObjectName("list");
    m_list->addItems(texts);
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            &SelectOneFromListDialog::itemSelectionChanged);
    m_okButton->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(okCancelRow(this, m_okButton, m_cancelButton));
    setWindowTitle(title);
    resize(500, 400);
}

QString SelectOneFromListDialog::selectedText() const
{
    return m_selectedIndex >= 0 && m_selectedIndex < m_texts.size() ? m_texts.at(m_selectedIndex)
                                                                    : QString();
}

void SelectOneFromListDialog::itemSelectionChanged()
{
    m_okButton->setEnabled(true);
    m_selectedIndex = m_list->currentRow();
}
