// The benchmark's picture sections: the picture reader, the thumbnail list and the
// first-and-last view on real-detail photos.
#pragma once

#include <QList>
#include <QString>

// A photo the benchmark made.
struct BenchPhoto
{
    QString name;
    QString path;
};

// Copies the 15 camera samples into folder and makes large photos with real detail tiled
// from the two samples with the most (6000 x 4000 and 8000 x 6000, named
// "tiled-<sample>-<24|48>mp[-thumbnail].jpg"), each with and without an embedded thumbnail.
QList<BenchPhoto> makeBenchPhotos(const QString &folder);

// Prints thumbnail times per photo (the camera samples and large photos tiled from them)
// and the thumbnail list's memory and longest step on a generated folder, each against
// its target. base is an empty folder that may take a few GB; quick makes 4,000 photos
// instead of 20,000.
void pictureFigures(const QString &base, bool quick);

// Selects every photo of folder in the thumbnail list, in a process of its own, and prints
// its longest step, its events and its memory.
void thumbnailListFigures(const QString &folder);

// The thumbnail list measured in a process of its own, so that its memory is the
// program's and not what the other sections left behind. main() hands over when it is
// started with kThumbnailListArgument; returns the exit code.
constexpr const char *kThumbnailListArgument = "--thumbnail-list-child";
int thumbnailListChild(int &argc, char *argv[]);

// The thumbnail pool against vipsthumbnail (one process per core) on count 24 MP photos
// without embedded thumbnails, the GUI thread's longest step meanwhile, and the same
// folder read again from the shared thumbnail cache (a cache of its own under base).
void poolFigures(const QString &base, int count);
constexpr const char *kPoolArgument = "--thumbnail-pool-child";
int poolChild(int &argc, char *argv[]);

// Start-up to the program's mapped main window on an empty folder and on 20,000 files,
// beside a plain Qt window's, under the X display of DISPLAY (xev watches for the map).
void startupFigures(const QString &base);
// Writes, into the settings of the environment it runs in, that the start message is not
// to be shown.
constexpr const char *kHideStartMessageArgument = "--hide-start-message";
int hideStartMessageChild();
