// From the command line to the main window: which folder to open, and asking for one.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class MainWindow;
class QApplication;

struct StartTarget
{
    QString folderPath; // absolute; empty when the command line named no existing entry
    QString fileName;   // bare name of the file named on the command line, else empty
};

// Looks only at a single argument after the program name; none, or two or more, name
// nothing. An existing file gives its folder and its name, an existing folder its
// absolute path; a relative argument is taken from the current directory.
StartTarget startTargetFromArguments(const QStringList &arguments);

// Shows the start message (unless it is switched off or a file was named) and asks for a
// folder when none is known. The window is made but not shown; nullptr when the user
// cancelled the folder dialog.
std::unique_ptr<MainWindow> createMainWindow(const QStringList &arguments);

// The whole start-up: the main window shown and the event loop run. Returns the exit
// code: the event loop's, or 0 when the folder dialog was cancelled.
int runKestrune(QApplication &app, const QStringList &arguments);
