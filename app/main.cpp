// Entry point of Kestrune.
#include "app/startup.h"
#include "player/mediaplayer.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Ends playback and shuts libmpv down while the application still exists.
    MediaPlayerSession player;
    return runKestrune(app, app.arguments());
}
