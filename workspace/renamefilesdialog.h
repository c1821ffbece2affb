// The preview of a batch rename: every old name beside its new name, each row with a check
// box, so that an unwanted row can be left out without starting again.
#pragma once

#include "core/renameplan.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class RenameFilesDialog : public QDialog
{
    Q_OBJECT
public:
    // One line per row of plan, in its order; every row ticked at first. A group's rows
    // follow the box of its head (a group is renamed together or not at all), and the new
    // names and the check against folderFiles (the names now in the folder) are worked out
    // again for what stays ticked. "Ok" is disabled while the ticked rows clash, or while
    // none of a batch that has rows is ticked. A note, where notes holds one for the row,
    // follows the new name after two blanks: it tells how the name came about and is no
    // part of it.
    RenameFilesDialog(const RenamePlan &plan, const QStringList &folderFiles,
                      const QStringList &notes = {}, QWidget *parent = nullptr);
    // The whole batch, confirmed or cancelled whole (as an undo is): no check boxes.
    RenameFilesDialog(const QStringList &oldNames, const QStringList &newNames,
                      QWidget *parent = nullptr, const QStringList &notes = {});

    // The rows that are ticked, with the names they will really be given.
    const RenamePlan &tickedPlan() const { return m_ticked; }

private:
    void build(const QStringList &notes, bool checkable);
    void tickChanged(QListWidgetItem *item);
    void updateTicked();

    RenamePlan m_plan;
    RenamePlan m_ticked;
    QStringList m_folderFiles;
    QStringList m_notes;
    QListWidget *m_list = nullptr;
    QLabel *m_stateLabel = nullptr;
    QPushButton *m_okButton = nullptr;
};
