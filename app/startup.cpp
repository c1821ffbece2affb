#include "app/startup.h"

#include "app/aboutdialog.h"
#include "app/mainwindow.h"
#include "core/appdir.h"
#include "core/settings.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

StartTarget startTargetFromArguments(const QStringList &arguments)
{
    StartTarget target;
    if (arguments.size() != 2)
        return target;
    const QFileInfo info(arguments.at(1));
    if (arguments.at(1).isEmpty() || !info.exists())
        return target;
    if (info.isFile()) {
        target.folderPath = QDir::cleanPath(info.absolutePath());
        target.fileName = info.fileName();
    } else if (info.isDir()) {
        target.folderPath = QDir::cleanPath(info.absoluteFilePath());
    }
    return target;
}

namespace {
// An installed program lies in a folder of its own where no photos are, so the first
// folder dialog starts where photos usually are: the user's pictures folder, else home.
QString firstFolderDialogStart()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}
} // namespace

std::unique_ptr<MainWindow> createMainWindow(const QStringList &arguments)
{
    StartTarget target = startTargetFromArguments(arguments);

    // Said once, before anything else: changes to the settings will not outlive this run.
    if (const QString problem = settingsStoreProblem(); !problem.isEmpty())
        QMessageBox::warning(nullptr, QObject::tr("Settings"), problem);

    // A folder on the command line still shows the start message; a file does not, since
    // its slideshow starts at once.
    if (!readHideStartMessage() && target.fileName.isEmpty()) {
        AboutDialog startMessage(nullptr, appDir(), true);
        startMessage.exec();
    }

    // Read-only and not folders-only: no creating, renaming or deleting, and the files
    // are listed beside the folders.
    if (target.folderPath.isEmpty())
        target.folderPath = QFileDialog::getExistingDirectory(
            nullptr, QObject::tr("Open dir"), firstFolderDialogStart(), QFileDialog::ReadOnly);
    if (target.folderPath.isEmpty())
        return nullptr;

    return std::make_unique<MainWindow>(target.folderPath, target.fileName);
}

int runKestrune(QApplication &app, const QStringList &arguments)
{
    const std::unique_ptr<MainWindow> window = createMainWindow(arguments);
    if (!window)
        return 0;
    window->show();
    return app.exec();
}
