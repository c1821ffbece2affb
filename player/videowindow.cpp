#include "player/videowindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

VideoWindow::VideoWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName("videoWindow");
    // libmpv draws into this window's own native window, so it needs one of its own.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setFocusPolicy(Qt::StrongFocus);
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

void VideoWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::MoveToNextPage))
        emit requested(0);
    else if (event->matches(QKeySequence::MoveToPreviousPage))
        emit requested(1);
    else if (event->key() == Qt::Key_Escape)
        emit requested(2);
    else if (event->key() == Qt::Key_Space)
        emit pauseToggled();
}

void VideoWindow::closeEvent(QCloseEvent *event)
{
    // The player hides the window itself; a close by the window system means stop, or the
    // hidden slideshow would wait for a callback that never comes.
    event->ignore();
    emit requested(2);
}
