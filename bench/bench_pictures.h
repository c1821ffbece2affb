// The benchmark's picture sections: the picture reader, the thumbnail list and the
// first-and-last view on real-detail photos.
#pragma once

class QString;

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
