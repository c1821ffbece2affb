// kestrune-rename: the naming engine of the program on the command line. The same plans,
// the same two-phase batch with its record, the same history for undo and the same
// recovery as the window, so a batch started in one can be undone or recovered in the other.
#pragma once

#include <QByteArray>
#include <QList>

// Exit codes, as the manual page lists them.
enum ExitCode {
    ExitDone = 0,          // done, or a dry run without conflicts
    ExitConflicts = 1,     // conflicts or a file without a date: nothing changed
    ExitBadArguments = 2,  // the command line or the folder is wrong
    ExitRolledBack = 3,    // a batch that failed; its files went back where they could
    ExitInterrupted = 4,   // a batch left interrupted: --recover settles it
};

// Runs the command with its arguments as the exact bytes the system gave them (without the
// program's name), writing to standard output and standard error.
int runRenameCommand(const QList<QByteArray> &arguments);
