// Entry point of Kestrune.
#include "app/startup.h"
#include "player/mediaplayer.h"
#include "slideshow/slideshow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Ends playback and shuts libmpv down while the application still exists.
    MediaPlayerSession player;
    // The slideshow's window and elements, gone before the player and the application.
    SlideshowSession slideshow;
    return runKestrune(app, app.arguments());
}
