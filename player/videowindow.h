// The borderless window a video plays in when the player has no host for its surface.
#pragma once

#include <QWidget>

class VideoWindow : public QWidget
{
    Q_OBJECT

public:
    VideoWindow();

    // Covers the rectangle (desktop coordinates); a rectangle that is a whole screen is
    // shown full screen, so that no panel of the desktop stays on top.
    void showOn(const QRect &rectangle);

signals:
    // A close from the window system: stop.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
};
