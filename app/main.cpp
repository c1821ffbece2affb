// Entry point of Kestrune.
#include "core/constants.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << Kestrune::displayName << ' ' << Kestrune::version << '\n';
    return 0;
}
