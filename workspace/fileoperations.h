// Every rename the workspace page starts: the batch with its preview and record, the name
// edits, rename to date, a single rename by hand, undo and recovery. The page hands over
// what is selected; this side asks, checks, renames and tells of failures.
#pragma once

#include "core/capturedate.h"

#include <QObject>
#include <QStringList>

class QDir;
class QWidget;
class ImageSelectionView;
class RenameBatch;
struct RenameBatchResult;
struct RenamePlan;

class FileOperations : public QObject
{
    Q_OBJECT
public:
    // folder is the page's own folder object, read at each operation; the thumbnails are
    // told which files changed names. Dialogs that belong to the page get dialogParent.
    FileOperations(const QDir &folder, ImageSelectionView *thumbnails, QWidget *dialogParent);

    // The batch transaction: checks, previews ("Rename files"), renames in two phases and
    // reports files that did not get their new names. True when the user confirmed and
    // the batch ran (with the rows left ticked in the preview). notes, when given, follow
    // the new names in the preview.
    bool renameFiles(const QStringList &oldNames, const QStringList &newNames,
                     const QStringList &notes = {});
    // A planned batch through renameFiles, told of the names it left out first.
    bool renameByPlan(const RenamePlan &plan);

    // Rename to date of the selected groups, in the file order of their heads.
    void renameToDate(const QList<QStringList> &groups, DateReader reader,
                      DateReader fallback = nullptr);
    // The name edits on the selected work files in file order; each asks for its input.
    void appendText(const QStringList &names);
    void replaceText(const QStringList &names);
    void shiftTimeName(const QStringList &names);
    // Renames one file by hand, within the folder, never over an existing file.
    void renameFile(const QString &oldName);

    // Takes the folder's last completed batch back, after its preview.
    void undoLastBatch();
    // Offers to finish or roll back what an interrupted batch left in the folder. True
    // when the user chose to finish or roll back.
    bool offerRecovery();

signals:
    // Names in the folder changed (or may have): the lists are to be rebuilt. Sent before
    // the thumbnails are told of the new names, which they then find in the new lists.
    void namesChanged();
    // The folder's history of completed batches changed.
    void historyChanged();

private:
    // The check, the preview (where rows can be left out) and the ticked rows' batch.
    bool runPlan(const RenamePlan &plan, const QStringList &notes);
    // Renames a checked and confirmed batch with its record, has the lists rebuilt, moves
    // the thumbnails along and reports failures.
    RenameBatchResult carryOut(const RenameBatch &batch);

    const QDir &m_folder;
    ImageSelectionView *m_thumbnails;
    QWidget *m_dialogParent;
};
