// The benchmark's section on HEIF pictures and raw files' previews.
#pragma once

#include <QString>

// Makes 24 MP HEIC pictures (heif-enc from real-detail photos, with and without the
// thumbnail picture phones store) and raw files of the usual layouts with real-size
// previews, in base, and prints the picture reader's times for the slideshow's first
// picture and for 75 px thumbnails against their targets.
void decoderFigures(const QString &base);
