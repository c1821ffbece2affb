#include "workspace/datepatternssettingsdialog.h"

#include "common/helppage.h"
#include "common/texteditdialog.h"
#include "core/settings.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

DatePatternsSettingsDialog::DatePatternsSettingsDialog(QWidget *parent)
    : QDialog(parent)
    , m_patternList(new QListWidget(this))
    , m_addButton(new QPushButton(tr("Add..."), this))
    , m_editButton(new QPushButton(tr("Edit..."), this))
    , m_removeButton(new QPushButton(tr("Remove"), this))
    , m_setActiveButton(new QPushButton(tr("Set Active"), this))
    , m_okButton(new QPushButton(tr("Ok"), this))
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &DatePatternsSettingsDialog::ShowContextMenu);

    m_patternList->setObjectName("patternList");
    m_patternList->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_patternList, &QListWidget::itemSelectionChanged, this,
            &DatePatternsSettingsDialog::patternListChanged);

    m_addButton->setObjectName("addButton");
    m_editButton->setObjectName("editButton");
    m_removeButton->setObjectName("removeButton");
    m_setActiveButton->setObjectName("setActiveButton");
    m_okButton->setObjectName("okButton");
    m_okButton->setDefault(true);
    connect(m_addButton, &QPushButton::clicked, this, &DatePatternsSettingsDialog::addCommand);
    connect(m_editButton, &QPushButton::clicked, this, &DatePatternsSettingsDialog::editCommand);
    connect(m_removeButton, &QPushButton::clicked, this, &DatePatternsSettingsDialog::removeCommand);
    connect(m_setActiveButton, &QPushButton::clicked, this,
            &DatePatternsSettingsDialog::setActiveCommand);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_addButton, m_editButton, m_removeButton, m_setActiveButton, m_okButton})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_patternList);
    layout->addLayout(buttons);

    setWindowTitle(tr("Date Pattern Settings"));
    fillList();
}

void DatePatternsSettingsDialog::fillList()
{
    m_patternList->clear();
    const QStringList patterns = readDatePatterns();
    const int active = readSelectedDatePatternIndex();
    for (int row = 0; row < patterns.size(); ++row) {
        auto *item = new QListWidgetItem(patterns.at(row), m_patternList);
        QFont font = item->font();
        font.setBold(row == active);
        item->setFont(font);
    }
    // No row is selected now; the buttons follow here, not on a signal the clearing
    // may or may not send.
    patternListChanged();
}

int DatePatternsSettingsDialog::selectedRow() const
{
    const QList<QListWidgetItem *> selected = m_patternList->selectedItems();
    return selected.size() == 1 ? m_patternList->row(selected.first()) : -1;
}

void DatePatternsSettingsDialog::patternListChanged()
{
    const int row = selectedRow();
    m_editButton->setEnabled(row > 0);
    m_removeButton->setEnabled(row > 0);
    m_setActiveButton->setEnabled(row >= 0 && row != readSelectedDatePatternIndex());
}

void DatePatternsSettingsDialog::addCommand()
{
    TextEditDialog dialog(tr("Add date pattern"), QString(), tr("Ok"), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    addDatePattern(dialog.text());
    fillList();
}

void DatePatternsSettingsDialog::editCommand()
{
    const int row = selectedRow();
    if (row <= 0)
        return;
    TextEditDialog dialog(tr("Edit date pattern"), m_patternList->item(row)->text(), tr("Ok"), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    editDatePattern(row, dialog.text());
    fillList();
}

void DatePatternsSettingsDialog::removeCommand()
{
    const int row = selectedRow();
    if (row <= 0)
        return;
    removeDatePattern(row);
    fillList();
}

void DatePatternsSettingsDialog::setActiveCommand()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    writeSelectedDatePatternIndex(row);
    fillList();
}

void DatePatternsSettingsDialog::ShowContextMenu(const QPoint &pos)
{
    showContextHelpMenu(this, pos, {{tr("Help"), QStringLiteral("working-with-the-files"),
                                     QStringLiteral("pattern")}});
}
