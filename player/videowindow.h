// The borderless window a video plays in: libmpv draws into it, Qt takes its keys.
#pragma once

#include <QWidget>

class VideoWindow : public QWidget
{
    Q_OBJECT

public:
    VideoWindow();

    // Covers the rectangle (desktop coordinates) and takes the keyboard; a rectangle that
    // is a whole screen is shown full screen, so that no panel of the desktop stays on top.
    void showOn(const QRect &rectangle);

signals:
    // Page Down asks for the next file (0), Page Up for the previous one (1), Escape or a
    // close from the window system to stop (2).
    void requested(int request);
    // Space: pause or resume the video.
    void pauseToggled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
