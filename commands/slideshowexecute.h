// Running a user-defined command or viewer on one file, blocking until the program ends.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Fills the argument templates (see core/placeholders.h) from filePath, imageSize, the GPS
// position and the geometry of screen screenIndex (in QGuiApplication::screens() order;
// an index that names no screen takes the primary screen's geometry, "<ScreenInd>" keeps
// the index), then runs the program and waits for it without a time limit, holding the
// GUI thread.
//
// test false (the slideshow): window is hidden while the program runs and shown full
// screen again afterwards, whatever the exit code. test true (the settings dialogs):
// window stays, and the report of the run is shown over it in a DisplayTextDialog.
//
// An argument naming "<Latitude>" or "<Longitude>" for a file without a GPS position
// stops the run before anything is hidden or started: a message box says "No GPS data
// was found!" over window, and a test shows the report ending in "fail".
//
// imageSize is the picture's upright size, absent when the run has no picture (a viewer):
// then "<ImgWidth>" and "<ImgHeight>" are passed on as written.
void slideshowExecute(const QString &program, const QStringList &arguments, int screenIndex,
                      QWidget *window, bool test, const QString &filePath,
                      std::optional<QSize> imageSize);

// The size a test hands to slideshowExecute for the file at path: its picture's upright
// size (turned by the EXIF orientation), 0 by 0 when it is no picture Qt can read.
QSize uprightImageSize(const QString &path);

// Tests put their own runner in place of runProgramAndWait (commands/programrun.h), to
// look at the window while the program "runs"; nullptr restores the real one.
using ProgramRunner = int (*)(const QString &program, const QStringList &arguments);
void setProgramRunnerForTesting(ProgramRunner runner);
