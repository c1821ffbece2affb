// The benchmark's slideshow section: preparing slideshow pictures on real-detail photos.
#pragma once

class QString;

// Prints, for a 1920 x 1080 screen, the time to a first picture of a 24 MP photo that was
// not prepared, the steps until a prepared one shows, the longest step while 24 MP and
// 48 MP photos are prepared and zoomed, and the pixels three prepared pictures hold, each
// against its target. base is an empty folder for the photos (a few hundred MB).
void slideshowFigures(const QString &base);

// The measurements run in a process of their own, so that memory and events are the
// slideshow's alone; main() hands over when started with kSlideshowArgument.
constexpr const char *kSlideshowArgument = "--slideshow-child";
int slideshowChild(int &argc, char *argv[]);
