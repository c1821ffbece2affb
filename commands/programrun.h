// Starting an external program and waiting for its end.
#pragma once

#include <QString>
#include <QStringList>

// Starts program with the arguments, each handed over as one argument with its exact bytes
// (a name that is not UTF-8 arrives as it is on disk) and no shell in between. A program
// without "/" is looked up in PATH. The program inherits the working folder, the
// environment and the standard channels; the call blocks, without a time limit, until it
// ends. Answers its exit code, -1 when it was ended by a signal (a crash), -2 when it
// could not be started or its end could not be awaited.
int runProgramAndWait(const QString &program, const QStringList &arguments);
