// The preview of a batch rename: every old name beside its new name, confirmed or cancelled whole.
#pragma once

#include <QDialog>
#include <QStringList>

class RenameFilesDialog : public QDialog
{
    Q_OBJECT
public:
    // oldNames and newNames are parallel; one line per pair, in their order. A note, where
    // notes holds one for the pair, follows the new name after two blanks, in brackets of
    // its own making: it tells how the name came about and is no part of it.
    RenameFilesDialog(const QStringList &oldNames, const QStringList &newNames,
                      QWidget *parent = nullptr, const QStringList &notes = {});
};
