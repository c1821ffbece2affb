// Timing and output helpers that the benchmark's sections share.
#pragma once

#include <QElapsedTimer>
#include <QString>

// Milliseconds since the timer started.
double msSince(const QElapsedTimer &timer);

// Prints one line.
void say(const QString &line);

// One line of figures: "N=  5000  what   12.3 ms   extra".
void row(int n, const char *what, double ms, const QString &extra = {});

// Reads the first 64 KiB of every file of the folder once, so that timings run on a warm
// cache; no reader of dates or names reads further.
void warm(const QString &folderPath);
