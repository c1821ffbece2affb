// The "Rename files" preview.
#include "workspace/renamefilesdialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

RenameFilesDialog::RenameFilesDialog(const QStringList &oldNames, const QStringList &newNames,
                                     QWidget *parent, const QStringList &notes)
    : QDialog(parent)
{
    QStringList lines;
    const qsizetype count = qMin(oldNames.size(), newNames.size());
    lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QString note = notes.value(i);
        lines.append(oldNames.at(i) + QStringLiteral(" -> ") + newNames.at(i)
                     + (note.isEmpty() ? QString() : QStringLiteral("  ") + note));
    }

    auto *list = new QListWidget(this);
    list->setObjectName(QStringLiteral("previewList"));
    // Every line is measured, so a long name anywhere in the batch can be scrolled to. A
    // batch may hold a whole folder: the lines are laid out a few hundred per pass of the
    // event loop, so the preview comes up at once.
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(500);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->addItems(lines);

    auto *okButton = new QPushButton(tr("Ok"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(buttonRow);

    setWindowTitle(tr("Rename files"));
    resize(700, 500);
}
