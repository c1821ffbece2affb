#include "commands/slideshowexecute.h"

#include "commands/displaytextdialog.h"
#include "commands/programrun.h"
#include "common/screens.h"
#include "core/capturedate.h"
#include "core/filepath.h"
#include "core/placeholders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QWidget>

namespace {

ProgramRunner programRunner = nullptr;

void showReport(const QString &report, QWidget *window)
{
    DisplayTextDialog dialog(report, window);
    dialog.exec();
}

} // namespace

void slideshowExecute(const QString &program, const QStringList &arguments, int screenIndex,
                      QWidget *window, bool test, const QString &filePath,
                      std::optional<QSize> imageSize)
{
    const QString absolutePath =
        QDir::isAbsolutePath(filePath) ? filePath : QDir::currentPath() + u'/' + filePath;
    const PlaceholderValues values{absolutePath, imageSize, screenIndex, screenGeometryAt(screenIndex)};
    const std::optional<QStringList> finished = expandArguments(arguments, values, exifGpsPosition);
    if (!finished) {
        QMessageBox box(QMessageBox::Information, QString(),
                        QCoreApplication::translate("slideshowExecute", "No GPS data was found!"),
                        QMessageBox::Ok, window);
        box.exec();
        if (test)
            showReport(noGpsReport(), window);
        return;
    }

    if (!test && window) {
        window->hide();
        // The GUI thread blocks next; the window system must have the hide before that.
        QGuiApplication::sync();
    }
    const int exitCode = (programRunner ? programRunner : runProgramAndWait)(program, *finished);
    if (test)
        showReport(commandReport(program, *finished, exitCode), window);
    else if (window)
        window->showFullScreen();
}

QSize uprightImageSize(const QString &path)
{
    QFile file;
    if (!openForReading(file, path))
        return QSize(0, 0);
    QImageReader reader(&file);
    QSize size = reader.size();
    if (!size.isValid())
        size = reader.read().size(); // a format that tells no size before decoding
    if (!size.isValid() || size.isEmpty())
        return QSize(0, 0);
    // The same open file, read by position, so the file is opened once.
    const int orientation = readExifInfo(int(file.handle())).orientation;
    return orientation == 90 || orientation == 270 ? size.transposed() : size;
}

void setProgramRunnerForTesting(ProgramRunner runner)
{
    programRunner = runner;
}
