// Tells of a batch rename that was cut short in the folder just opened, lists its files,
// and asks whether to finish it, roll it back or leave it.
#pragma once

#include "core/batchrecovery.h"

#include <QDialog>

class BatchRecoveryDialog : public QDialog
{
    Q_OBJECT
public:
    enum Choice { Leave, Finish, RollBack };

    explicit BatchRecoveryDialog(const RecoveryPlan &plan, QWidget *parent = nullptr);
    Choice choice() const { return m_choice; }

private:
    Choice m_choice = Leave;
};
