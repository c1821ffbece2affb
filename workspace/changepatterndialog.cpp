#include "workspace/changepatterndialog.h"

#include "common/helppage.h"
#include "core/datepattern.h"
#include "core/folderlisting.h"
#include "core/settings.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ChangePatternDialog::ChangePatternDialog(const QString &folderPath, QWidget *parent)
    : QDialog(parent)
    , m_folder(folderPath)
    , m_fromBox(new QComboBox(this))
    , m_toBox(new QComboBox(this))
    , m_fileList(new QListWidget(this))
    , m_okButton(new QPushButton(tr("Ok..."), this))
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &ChangePatternDialog::ShowContextMenu);

    const QStringList patterns = readDatePatterns();
    m_fromBox->setObjectName("fromBox");
    m_fromBox->addItems(patterns);
    m_toBox->setObjectName("toBox");
    m_toBox->addItems(patterns);
    connect(m_fromBox, &QComboBox::activated, this, &ChangePatternDialog::fromPatternChanged);
    connect(m_toBox, &QComboBox::activated, this, &ChangePatternDialog::toPatternChanged);

    m_fileList->setObjectName("fileList");
    m_fileList->setSelectionMode(QAbstractItemView::ContiguousSelection);
    connect(m_fileList, &QListWidget::itemSelectionChanged, this, &ChangePatternDialog::selectionChanged);

    m_okButton->setObjectName("okButton");
    m_okButton->setDefault(true);
    m_okButton->setEnabled(false);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName("cancelButton");
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);

    auto *fromGroup = new QGroupBox(tr("Pattern you want to convert from"), this);
    (new QVBoxLayout(fromGroup))->addWidget(m_fromBox);
    auto *filesGroup = new QGroupBox(tr("File Selection"), this);
    (new QVBoxLayout(filesGroup))->addWidget(m_fileList);
    auto *toGroup = new QGroupBox(tr("Pattern you want to convert to"), this);
    (new QVBoxLayout(toGroup))->addWidget(m_toBox);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fromGroup);
    layout->addWidget(filesGroup);
    layout->addWidget(toGroup);
    layout->addLayout(buttons);

    fromPatternChanged();
    setWindowTitle(tr("Convert Files Date Pattern"));
}

QStringList ChangePatternDialog::selectedFiles() const
{
    QStringList names;
    for (int row = 0; row < m_fileList->count(); ++row) {
        const QListWidgetItem *item = m_fileList->item(row);
        if (item->isSelected())
            names << item->text();
    }
    return names;
}

int ChangePatternDialog::fromIndex() const
{
    return m_fromBox->currentIndex();
}

int ChangePatternDialog::toIndex() const
{
    return m_toBox->currentIndex();
}

void ChangePatternDialog::fromPatternChanged()
{
    m_fileList->clear();
    // The folder's own listing keeps names that are not UTF-8 as the files they are; QDir
    // would hand them out as other names.
    QStringList names = listFolderFiles(m_folder.absolutePath());
    names.sort();
    const QString pattern = m_fromBox->currentText();
    DateFields date;
    for (const QString &name : std::as_const(names)) {
        if (parseDateName(name, pattern, date))
            m_fileList->addItem(name);
    }
    m_okButton->setEnabled(false);
}

void ChangePatternDialog::toPatternChanged()
{
    updateOkButton();
}

void ChangePatternDialog::selectionChanged()
{
    updateOkButton();
}

void ChangePatternDialog::ShowContextMenu(const QPoint &pos)
{
    showContextHelpMenu(this, pos, {{tr("Help"), QStringLiteral("working-with-the-files"),
                                     QStringLiteral("pattern")}});
}

void ChangePatternDialog::updateOkButton()
{
    m_okButton->setEnabled(m_fromBox->currentIndex() != m_toBox->currentIndex()
                           && !m_fileList->selectedItems().isEmpty());
}
