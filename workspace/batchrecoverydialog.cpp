// The question after an interrupted batch; the page carries out the answer.
#include "workspace/batchrecoverydialog.h"

#include "core/constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QDir>
#include <QTreeWidget>
#include <QPushButton>
#include <QVBoxLayout>

BatchRecoveryDialog::BatchRecoveryDialog(const RecoveryPlan &plan, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Interrupted rename"));
    const QString suffix = Kestrune::temporarySuffix;
    const QString folder = QDir::toNativeSeparators(plan.folderPath);
    QString text;
    if (!plan.refusal.isEmpty()) {
        text = tr("A batch rename in \"%1\" was interrupted before it ended, but its record can't be followed: "
                  "%2.\n\nNo file was touched. The record stays where it is until the folder's next batch "
                  "rename replaces it.").arg(folder, plan.refusal);
    } else if (plan.hasJournal) {
        text = tr("A batch rename in \"%1\" was interrupted before it ended. Its record tells where "
                  "every file of it belongs.\n\n"
                  "Finish it to give every file its new name, or roll it back to give every file "
                  "its old name. No existing file is ever replaced.").arg(folder);
    } else {
        text = tr("Files whose names end in \"%1\" were left in \"%2\" by a rename that was interrupted, and "
                  "there is no record of it. Without a record they can only be rolled back: each "
                  "gets its name without \"%1\", where that name is free.").arg(suffix, folder);
    }
    if (plan.hasJournal && !plan.leftovers.isEmpty())
        text += QLatin1Char('\n') + tr("Files whose names end in \"%1\" and that the record does not know get their names "
                                       "without \"%1\" either way.").arg(suffix);
    if (plan.placeholders.size() == 1)
        text += QLatin1Char('\n') + tr("The empty file \"%1\" that the interrupted rename made in place of a file "
                                       "is removed either way.").arg(plan.placeholders.first());
    else if (!plan.placeholders.isEmpty())
        text += QLatin1Char('\n') + tr("The %1 empty files that the interrupted rename made in place of files are "
                                       "removed either way.").arg(plan.placeholders.size());
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("recoveryText"));
    label->setWordWrap(true);

    // One row a file: the name it has now, and the two it can get.
    auto *list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("recoveryList"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels({tr("Name now"), tr("Old name"), tr("New name")});
    QList<QTreeWidgetItem *> rows;
    for (const RecoveryItem &item : plan.items) {
        const QString now = item.place == BatchPlace::Unknown ? tr("(not found)") : item.currentName();
        rows << new QTreeWidgetItem(QStringList{now, item.entry.oldName, item.entry.newName});
    }
    for (const QString &leftover : plan.leftovers) {
        const QString name = leftover.chopped(suffix.size());
        rows << new QTreeWidgetItem(QStringList{leftover, name, plan.hasJournal ? name : tr("(unknown)")});
    }
    list->addTopLevelItems(rows);
    list->setVisible(plan.refusal.isEmpty()); // a refused record has nothing to list
    for (int column = 0; column < 3; ++column)
        list->resizeColumnToContents(column);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    const auto addButton = [&](const QString &caption, const char *name, Choice choice) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        connect(button, &QPushButton::clicked, this, [this, choice] {
            m_choice = choice;
            choice == Leave ? reject() : accept();
        });
        buttonRow->addWidget(button);
        return button;
    };
    if (!plan.refusal.isEmpty()) {
        addButton(tr("Leave as it is"), "leaveButton", Leave)->setDefault(true);
    } else {
        if (plan.hasJournal)
            addButton(tr("Finish the batch"), "finishButton", Finish)->setDefault(true);
        addButton(tr("Roll back"), "rollBackButton", RollBack);
        addButton(tr("Leave as it is"), "leaveButton", Leave);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addLayout(buttonRow);
    resize(900, 450);
}
