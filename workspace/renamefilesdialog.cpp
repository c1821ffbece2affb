#include "workspace/renamefilesdialog.h"

#include "core/nameclash.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

RenameFilesDialog::RenameFilesDialog(const RenamePlan &plan, const QStringList &folderFiles,
                                     const QStringList &notes, QWidget *parent)
    : QDialog(parent)
    , m_plan(plan)
    , m_ticked(plan)
    , m_folderFiles(folderFiles)
    , m_notes(notes)
{
    const qsizetype count = qMin(m_plan.oldNames.size(), m_plan.newNames.size());
    QStringList lines;
    lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        lines.append(previewLine(m_plan.oldNames.at(i), m_plan.newNames.at(i), notes.value(i)));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("previewList"));
    // Every line is measured, so a long name anywhere in the batch can be scrolled to. A
    // batch may hold a whole folder: the lines are laid out a few hundred per pass of the
    // event loop, so the preview comes up at once.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(500);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->addItems(lines);
    {
        // Nothing is shown yet, so the view needs no word of each box.
        const QSignalBlocker blocker(m_list->model());
        const bool grouped = m_plan.headRows.size() == count;
        for (int row = 0; row < int(count); ++row) {
            QListWidgetItem *item = m_list->item(row);
            // A companion's box shows its head's; only the head's can be clicked.
            if (grouped && m_plan.headRows.at(row) != row)
                item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            else
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    }
    connect(m_list, &QListWidget::itemChanged, this, &RenameFilesDialog::tickChanged);

    m_stateLabel = new QLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("stateLabel"));
    m_stateLabel->setWordWrap(true);
    m_stateLabel->setTextFormat(Qt::PlainText);

    m_okButton = new QPushButton(tr("Ok"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_stateLabel, 1);
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton);
    buttonRow->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttonRow);

    setWindowTitle(tr("Rename files"));
    resize(700, 500);
    updateTicked();
}

void RenameFilesDialog::tickChanged(QListWidgetItem *item)
{
    const int row = m_list->row(item);
    const bool grouped = m_plan.headRows.size() == m_list->count();
    if (grouped && row >= 0) {
        // The head's companions follow it; they are the rows after it that name it.
        const QSignalBlocker blocker(m_list);
        for (int member = row + 1; member < m_list->count() && m_plan.headRows.at(member) == row; ++member)
            m_list->item(member)->setCheckState(item->checkState());
    }
    updateTicked();
}

void RenameFilesDialog::updateTicked()
{
    const int count = m_list->count();
    QList<bool> ticked;
    ticked.reserve(count);
    for (int row = 0; row < count; ++row)
        ticked << (m_list->item(row)->checkState() == Qt::Checked);
    m_ticked = planTicked(m_plan, ticked);

    // The rows show the names they will really get; an unticked row keeps its own.
    const bool grouped = m_plan.headRows.size() == count;
    qsizetype next = 0;
    for (int row = 0; row < count; ++row) {
        const bool runs = ticked.at(grouped ? m_plan.headRows.at(row) : row);
        const QString text = runs
            ? previewLine(m_plan.oldNames.at(row), m_ticked.newNames.at(next++), m_notes.value(row))
            : m_plan.oldNames.at(row) + QStringLiteral("  ") + tr("(keeps its name)");
        QListWidgetItem *item = m_list->item(row);
        if (item->text() != text) {
            const QSignalBlocker blocker(m_list);
            item->setText(text);
        }
    }

    // Files left out keep their names, which the ticked rows must not take.
    const std::optional<NameClash> clash =
        findNameClash(m_ticked.oldNames, m_ticked.newNames, m_folderFiles);
    if (clash)
        m_stateLabel->setText(clash->message());
    else
        m_stateLabel->setText(tr("%1 of %2 files will be renamed.")
                                  .arg(m_ticked.oldNames.size())
                                  .arg(m_plan.oldNames.size()));
    // An empty batch is still confirmed, so the user sees that no name qualified; one whose
    // every row is unticked has nothing left to confirm.
    m_okButton->setEnabled((m_plan.oldNames.isEmpty() || !m_ticked.oldNames.isEmpty()) && !clash);
}
