// The preview of a batch rename: every old name beside its new name, confirmed or cancelled whole.
#pragma once

#include <QDialog>
#include <QStringList>

class RenameFilesDialog : public QDialog
{
    Q_OBJECT
public:
    // oldNames and newNames are parallel; one line per pair, in their order.
    RenameFilesDialog(const QStringList &oldNames, const QStringList &newNames,
                      QWidget *parent = nullptr);
};
