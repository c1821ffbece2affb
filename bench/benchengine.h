// The naming engine's figures: rename to date by EXIF on generated camera folders, step by
// step and end to end, against the system-call floor and jhead.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Camera-sized JPEGs carry the heads of real camera photos in files as long as the photos;
// tiny ones are a few kilobytes.
enum class JpegKind { CameraSized, Tiny };

// A fresh folder of n JPEGs of the kind (a WAV companion beside every 20th), on the disk
// and warmed; empty when it could not be made.
QString freshFolder(const QString &path, int n, JpegKind kind);
void removeFolder(const QString &path);

// jhead renaming every JPEG of the folder to its date, as one whole process; 0 when jhead
// is not installed.
double jheadTime(const QString &folder);

// Prints the engine's figures for folders of each size in sizes, for camera-sized and for
// tiny JPEGs, in temporary folders made under baseFolder, and how they stand against the
// targets: end to end at most 1.5 x the floor and faster than jhead at the largest size,
// and the largest size at most 4.2 x the time of the smallest (scaled for other sizes).
// The whole runs are repeated rounds times and the best of each is taken.
void engineFigures(const QList<int> &sizes, const QString &baseFolder, int rounds);

// What no program can beat on the folder: open every file and read its first 64 KiB, then
// two plain renames per file (oldNames[i] to newNames[i]) through temporary names; ms.
double floorTime(const QString &folder, const QStringList &oldNames, const QStringList &newNames);
