// The benchmark's video section: a video's first frame in the slideshow after the key.
#pragma once

class QString;

// Prints, on X11 (Xvfb) and on Wayland (a headless weston), both on Mesa's software
// OpenGL, the time from Page Down on a picture to the first frame of a 1920 x 1080 H.264
// camera-like video on the screen: for the first video of the program (libmpv loaded and
// started, the video surface made) and at the median of later ones, against 300 ms.
// base is an empty folder for the files. Needs ffmpeg, Xvfb and weston.
void videoFigures(const QString &base);

// The measurements run in a program of their own on the display server's platform; main()
// hands over when started with kVideoArgument.
constexpr const char *kVideoArgument = "--video-child";
int videoChild(int &argc, char *argv[]);
