#include "player/videowindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

VideoWindow::VideoWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName("videoWindow");
    setCursor(Qt::BlankCursor);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
}

void VideoWindow::showOn(const QRect &rectangle)
{
    setGeometry(rectangle);
    bool wholeScreen = false;
    for (const QScreen *screen : QGuiApplication::screens())
        wholeScreen = wholeScreen || screen->geometry() == rectangle;
    if (wholeScreen)
        showFullScreen();
    else
        showNormal();
    raise();
    activateWindow();
}

void VideoWindow::closeEvent(QCloseEvent *event)
{
    // The player hides the window itself; a close by the window system means stop, or the
    // hidden slideshow would wait for a callback that never comes.
    event->ignore();
    emit closeRequested();
}
