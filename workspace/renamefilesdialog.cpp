// The "Rename files" preview.
#include "workspace/renamefilesdialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

RenameFilesDialog::RenameFilesDialog(const QStringList &oldNames, const QStringList &newNames,
                                     QWidget *parent)
    : QDialog(parent)
{
    QStringList lines;
    const qsizetype count = qMin(oldNames.size(), newNames.size());
    lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        lines.append(oldNames.at(i) + QStringLiteral(" -> ") + newNames.at(i));

    auto *list = new QListWidget(this);
    list->setObjectName(QStringLiteral("previewList"));
    // A batch may hold a whole folder: one bulk insert, no per-item measuring.
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->addItems(lines);

    auto *okButton = new QPushButton(QStringLiteral("Ok"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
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

    setWindowTitle(QStringLiteral("Rename files"));
    resize(700, 500);
}
