// kestrune-rename as a script runs it: one whole process renaming a folder of camera
// photos by their capture dates, against the system-call floor and jhead.
#pragma once

#include <QStringList>

// For each folder base (tmpfs, disk), n camera-sized JPEGs with WAV companions; the best of
// rounds runs of each.
void commandLineFigures(int n, const QStringList &bases, int rounds);
