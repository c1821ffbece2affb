// The question after an interrupted batch; the page carries out the answer.
#include "workspace/batchrecoverydialog.h"

#include "core/constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

BatchRecoveryDialog::BatchRecoveryDialog(const RecoveryPlan &plan, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Interrupted rename"));
    const QString suffix = Kestrune::temporarySuffix;
    QString text;
    if (plan.hasJournal) {
        text = tr("A batch rename in this folder was interrupted before it ended. "
                  "Its record tells where every file of it belongs.\n\n"
                  "Finish it to give every file its new name, or roll it back to give every file "
                  "its old name. No existing file is ever replaced.");
    } else {
        text = tr("Files named \"...%1\" were left in this folder by a rename that was interrupted, "
                  "and there is no record of it. Without a record they can only be rolled back: "
                  "each gets its name without \"%1\", where that name is free.").arg(suffix);
    }
    if (plan.hasJournal && !plan.leftovers.isEmpty())
        text += QLatin1Char('\n') + tr("Files named \"...%1\" that the record does not know get their names "
                                       "without \"%1\" either way.").arg(suffix);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("recoveryText"));
    label->setWordWrap(true);

    QStringList lines;
    for (const RecoveryItem &item : plan.items) {
        const QString now = item.place == BatchPlace::Unknown ? tr("not found") : item.currentName();
        lines << tr("\"%1\": old name \"%2\", new name \"%3\"").arg(now, item.entry.oldName, item.entry.newName);
    }
    for (const QString &leftover : plan.leftovers)
        lines << tr("\"%1\": left over, would be named \"%2\"").arg(leftover, leftover.chopped(suffix.size()));
    auto *list = new QListWidget(this);
    list->setObjectName(QStringLiteral("recoveryList"));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->addItems(lines);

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
    if (plan.hasJournal)
        addButton(tr("Finish the batch"), "finishButton", Finish)->setDefault(true);
    addButton(tr("Roll back"), "rollBackButton", RollBack);
    addButton(tr("Leave as it is"), "leaveButton", Leave);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addLayout(buttonRow);
    resize(700, 450);
}
