// Entry point of kestrune-rename. A QCoreApplication only: no window system is needed, so
// it runs over ssh, on a NAS and from a file manager's custom action.
#include "app/cli/renamecommand.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The arguments as the system gave them, so names that are not UTF-8 keep their bytes.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return runRenameCommand(arguments);
}
