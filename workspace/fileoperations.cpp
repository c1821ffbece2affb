#include "workspace/fileoperations.h"

#include "common/texteditdialog.h"
#include "core/batchhistory.h"
#include "core/batchjournal.h"
#include "core/batchrecovery.h"
#include "core/filename.h"
#include "core/folderlisting.h"
#include "core/nameclash.h"
#include "core/norename.h"
#include "core/renamebatch.h"
#include "core/renameplan.h"
#include "core/settings.h"
#include "slideshow/imageselectionview.h"
#include "workspace/batchrecoverydialog.h"
#include "workspace/renamefilesdialog.h"
#include "workspace/replacetextdialog.h"
#include "workspace/shifttimenamedialog.h"

#include <QDir>
#include <QMessageBox>
#include <QSet>

namespace {

// A message box without parent and with one OK button, the way failures are told.
void showMessage(const QString &text, const QString &details = {})
{
    QMessageBox box;
    box.setText(text);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// Shows the files that kept a name other than their planned one. A failed first phase
// can concern a whole folder, so a long list goes to the details instead of making the
// box taller than the screen.
void showRenameFailures(const RenameBatchResult &result)
{
    const QString summary = result.summary();
    const QStringList lines = summary.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    constexpr qsizetype shown = 20;
    QString text = FileOperations::tr("Not every file could be renamed:\n\n");
    if (lines.size() <= shown) {
        showMessage(text + summary);
        return;
    }
    text += lines.mid(0, shown).join(QLatin1Char('\n'));
    text += FileOperations::tr("\n... and %1 more").arg(lines.size() - shown);
    showMessage(text, summary);
}

// Why a name typed into "Rename File" cannot be given within the folder, or empty text.
QString singleNameProblem(const QString &newName)
{
    switch (fileNameProblem(newName)) {
    case FileNameProblem::None:
        break;
    case FileNameProblem::Empty:
        return FileOperations::tr("the new name is empty.");
    case FileNameProblem::Dot:
        return FileOperations::tr("\"%1\" names a folder, not a file.").arg(newName);
    case FileNameProblem::Separator:
        return FileOperations::tr("a file name can't contain \"%1\"; Rename File doesn't move "
                                  "files to another folder.")
            .arg(newName.contains(QLatin1Char('/')) ? QLatin1Char('/') : QDir::separator());
    case FileNameProblem::Nul:
        return FileOperations::tr("a file name can't contain a NUL character.");
    }
    return QString();
}

} // namespace

FileOperations::FileOperations(const QDir &folder, ImageSelectionView *thumbnails,
                               QWidget *dialogParent)
    : QObject(dialogParent)
    , m_folder(folder)
    , m_thumbnails(thumbnails)
    , m_dialogParent(dialogParent)
{
}

bool FileOperations::renameFiles(const QStringList &oldNames, const QStringList &newNames,
                                 const QStringList &notes)
{
    RenamePlan plan;
    plan.oldNames = oldNames;
    plan.newNames = newNames;
    return runPlan(plan, notes);
}

bool FileOperations::runPlan(const RenamePlan &plan, const QStringList &notes)
{
    const QString folderPath = m_folder.absolutePath();
    // One listing serves the check and the preview's checks of what stays ticked.
    const QStringList folderFiles = listFolderEntryNames(folderPath);
    if (const std::optional<NameClash> clash = findNameClash(plan.oldNames, plan.newNames, folderFiles)) {
        showMessage(clash->message());
        return false;
    }
    RenamePlan ticked;
    {
        RenameFilesDialog preview(plan, folderFiles, notes);
        if (preview.exec() != QDialog::Accepted)
            return false;
        ticked = preview.tickedPlan();
    }
    const RenameBatch batch(folderPath, ticked.oldNames, ticked.newNames);
    // Whatever was renamed can be undone, also after a restart.
    const RenameBatchResult result = carryOut(batch);
    recordCompletedBatch(RenameBatch::completedPart(batch, result));
    emit historyChanged();
    return true;
}

RenameBatchResult FileOperations::carryOut(const RenameBatch &batch)
{
    // Keeps the thumbnail list from opening files while they change names.
    m_thumbnails->setFiles({});
    const RenameBatchResult result = batch.execute({}, true);
    emit namesChanged();

    // Thumbnails follow only the files that really got their new names.
    const JournalBatch done = RenameBatch::completedPart(batch, result);
    QStringList movedOld;
    QStringList movedNew;
    for (const JournalEntry &entry : done.entries) {
        movedOld.append(entry.oldName);
        movedNew.append(entry.newName);
    }
    m_thumbnails->renameThumbnails(movedOld, movedNew);

    if (!result.succeeded())
        showRenameFailures(result);
    return result;
}

bool FileOperations::renameByPlan(const RenamePlan &plan)
{
    // Names the plan left out keep their names; the user hears of them before confirming.
    if (!plan.skipped.isEmpty()) {
        QString text = tr("These files keep their names:") + QLatin1Char('\n');
        for (const RenamePlan::Skipped &skipped : plan.skipped)
            text += QLatin1Char('\n') + tr("\"%1\": %2").arg(skipped.name, skipped.reason);
        showMessage(text);
        if (plan.oldNames.isEmpty())
            return false;
    }
    QStringList notes;
    if (!plan.fromFallback.isEmpty()) {
        for (const QString &name : plan.oldNames)
            notes << (plan.fromFallback.contains(name) ? tr("(file date)") : QString());
    }
    return runPlan(plan, notes);
}

void FileOperations::renameToDate(const QList<QStringList> &groups, DateReader reader,
                                  DateReader fallback)
{
    if (groups.isEmpty())
        return;
    const RenamePlan plan = planRenameToDate(m_folder.absolutePath(), groups, reader,
                                             readSelectedDatePattern(), fallback);
    if (!plan.isValid()) {
        showMessage(plan.error);
        return;
    }
    renameByPlan(plan);
}

void FileOperations::appendText(const QStringList &names)
{
    if (names.isEmpty())
        return;
    QString text;
    {
        TextEditDialog dialog(tr("Append text"), QStringLiteral("-"), tr("Append..."), m_dialogParent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        text = dialog.text();
    }
    // The date part's dots start no extension, so a name without one keeps its date whole.
    renameByPlan(planAppend(names, text, int(readSelectedDatePattern().size())));
}

void FileOperations::replaceText(const QStringList &names)
{
    if (names.isEmpty())
        return;
    QString search;
    QString replacement;
    Qt::CaseSensitivity cs = Qt::CaseSensitive;
    {
        ReplaceTextDialog dialog;
        if (dialog.exec() != QDialog::Accepted)
            return;
        search = dialog.searchText();
        replacement = dialog.replacementText();
        cs = dialog.isCaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    }
    renameByPlan(planReplace(names, int(readSelectedDatePattern().size()), search, replacement, cs));
}

void FileOperations::shiftTimeName(const QStringList &names)
{
    if (names.isEmpty())
        return;
    qint32 seconds = 0;
    {
        ShiftTimeNameDialog dialog(m_dialogParent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        seconds = dialog.totalSeconds();
    }
    // Names without a real date (31 February) are left out by the plan and told.
    renameByPlan(planShift(names, readSelectedDatePattern(), seconds));
}

void FileOperations::renameFile(const QString &oldName)
{
    if (oldName.isEmpty())
        return;
    QString newName;
    {
        TextEditDialog dialog(tr("Rename File"), oldName, tr("Ok"), m_dialogParent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        newName = dialog.text();
    }
    if (newName == oldName)
        return;
    if (const QString problem = singleNameProblem(newName); !problem.isEmpty()) {
        showMessage(tr("\"%1\" was not renamed: %2").arg(oldName, problem));
        return;
    }

    QString reason;
    const bool renamed = renameNoReplace(m_folder.absoluteFilePath(oldName),
                                         m_folder.absoluteFilePath(newName), &reason);
    emit namesChanged();
    if (renamed) {
        m_thumbnails->renameThumbnails({oldName}, {newName});
    } else {
        // An existing file of that name is never replaced; the user hears why nothing
        // changed instead of wondering.
        showMessage(tr("Can't rename \"%1\" to \"%2\": %3").arg(oldName, newName, reason));
    }
}

bool FileOperations::offerRecovery()
{
    const RecoveryPlan plan = planRecovery(m_folder.absolutePath());
    if (plan.isEmpty())
        return false;
    BatchRecoveryDialog::Choice choice = BatchRecoveryDialog::Leave;
    {
        BatchRecoveryDialog dialog(plan);
        dialog.exec();
        choice = dialog.choice();
    }
    if (choice == BatchRecoveryDialog::Leave)
        return false;
    m_thumbnails->setFiles({});
    const bool forward = choice == BatchRecoveryDialog::Finish;
    const RenameBatchResult result =
        recoverBatch(plan, forward ? RecoveryDirection::Finish : RecoveryDirection::RollBack);
    emit namesChanged();
    // A finished batch is undone like any other.
    if (forward) {
        recordCompletedBatch(finishedRecoveryPart(plan, result));
        emit historyChanged();
    }
    if (!result.succeeded())
        showRenameFailures(result);
    return true;
}

void FileOperations::undoLastBatch()
{
    const QString folderPath = m_folder.absolutePath();
    const std::optional<JournalBatch> last = lastCompletedBatch(folderPath);
    if (!last) {
        showMessage(tr("There is no batch rename to undo in this folder."));
        return;
    }
    const QStringList present = listFolderEntryNames(folderPath);
    const UndoPlan undo = planUndo(*last, QSet<QString>(present.cbegin(), present.cend()));
    if (!undo.isValid()) {
        showMessage(tr("The last batch rename can't be undone: \"%1\" is no longer in the folder.")
                        .arg(undo.missingName));
        return;
    }
    const RenameBatch batch(folderPath, undo.oldNames, undo.newNames);
    if (const std::optional<NameClash> clash = batch.check()) {
        showMessage(tr("The last batch rename can't be undone: %1").arg(clash->message()));
        return;
    }
    {
        RenameFilesDialog preview(undo.oldNames, undo.newNames);
        if (preview.exec() != QDialog::Accepted)
            return;
    }
    const RenameBatchResult result = carryOut(batch);
    // What could not be taken back stays to be undone.
    dropLastCompletedBatch(folderPath);
    if (!result.succeeded())
        recordCompletedBatch(undoRemainder(*last, result));
    emit historyChanged();
}
