// Starts the settings store the way the program does, in a process of its own, with the
// per-user store in a given folder: the settings tests put odd things where the file goes
// and watch what a fresh start makes of them.
//
// settingsreader <store folder>
// Prints the thumbnail size read, then the store's problem (an empty line when none), and
// stores a new thumbnail size before it ends.
#include "core/settings.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, args.at(1));
    std::printf("%d\n%s\n", readImageIconSize(), qPrintable(settingsStoreProblem()));
    writeImageIconSize(120);
    settingsStore().sync();
    return 0;
}
