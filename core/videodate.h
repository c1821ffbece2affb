// The capture moment of a video, read from its container's header.
#pragma once

#include "core/datepattern.h"

// The moment a QuickTime/MP4 (and 3GP) or Matroska/WebM video on the descriptor was
// recorded, as the local clock time of its maker, the way EXIF writes a photo's. A
// creation date that states its own offset from UTC (Apple's
// "com.apple.quicktime.creationdate", "2019-07-04T18:30:12+0200") is taken as the clock
// time it states; otherwise the container's creation time, which is UTC, is turned into
// this computer's local time. A missing creation time, and one before 1971 (what the
// zero of the 1904 and 1970 epochs reads as), is no date; a Matroska file without one of its
// own takes its first track's. Only the header is read, through pread: of a QuickTime/MP4
// file the top-level box headers and its movie box without the tracks, so the time does not
// grow with the video's length. Nothing is decoded, no other file is opened, and the
// descriptor's position is left as it was. Safe to call from several threads at once.
bool videoCreationDate(int fd, DateFields &date);
