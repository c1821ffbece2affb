// The slideshow's window: a frameless scroll area on a whole screen, and the surface that
// paints the picture with its date, description or file name over it.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QStringList>

class FullScreenViewport : public QWidget
{
    Q_OBJECT
public:
    explicit FullScreenViewport(QWidget *parent = nullptr);

    // The slideshow's screen size: the least the surface covers.
    void setScreenSize(const QSize &size);

    // A fitted picture with its texts. The description becomes the parts from the first
    // one that differs from the last picture's parts on.
    void setImage(const QImage &image, int x, int y, const QStringList &parts, const QString &dateText,
                  const QString &fileName);
    // A refined version of the fitted picture; the texts stay.
    void replaceImage(const QImage &image, int x, int y);
    // A zoomed picture centred in an area of that size, without texts.
    void setZoomedImage(QImage image, int areaWidth, int areaHeight);
    // Black, without texts.
    void clearPicture();
    bool hasPicture() const;
    // Black with one line of text, where the file has no picture (a sound); empty for none.
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }

    void toggleDisplayDate();
    void toggleDisplayFileName();
    // The information overlay: its lines (top right, outlined as the date is) and whether
    // they are drawn.
    void toggleDisplayInformation();
    void setInformation(const QStringList &lines);
    // Hides the description until a picture with other parts comes.
    void clearDescription();

    bool isZoomed() const { return m_zoomMode; }
    bool showsDate() const { return m_showDate; }
    bool showsFileName() const { return m_showFileName; }
    bool showsInformation() const { return m_showInformation; }
    QStringList information() const { return m_information; }
    QString description() const { return m_description; }
    QString dateText() const { return m_dateText; }
    QSize pictureSize() const { return m_picture.size(); }
    QPoint picturePosition() const { return QPoint(m_pictureX, m_pictureY); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setPicture(QImage image, int x, int y);

    QSize m_screenSize;
    bool m_zoomMode = false;
    bool m_hasPicture = false;
    QPixmap m_picture;
    int m_pictureX = 0;
    int m_pictureY = 0;
    QStringList m_lastParts;
    QString m_description;
    bool m_showDate = false;
    QString m_dateText;
    bool m_showFileName = false;
    QString m_fileName;
    QString m_caption;
    bool m_showInformation = false;
    QStringList m_information;
};

class FullScreenWindow : public QScrollArea
{
    Q_OBJECT
public:
    FullScreenWindow();

    // The size of the slideshow's screen, for the pictures and the zoomed views.
    void setScreenSize(const QSize &size);

    void showImage(const QImage &image, int x, int y, const QStringList &parts, const QString &dateText,
                   const QString &fileName);
    void updateImage(const QImage &image, int x, int y);
    // Scroll bars where the picture is larger than the screen, the view at its centre.
    // The image is taken over, not copied: a zoomed view may be large.
    void showZoomedImage(QImage image);
    void clearPicture();
    // Full screen and black, without a picture.
    void showEmpty();
    // Full screen and black, with the name of the sound that plays.
    void showSound(const QString &fileName);
    // Full screen, in front and taking the keys.
    void present();
    // Shows or hides the information overlay, read for the picture shown.
    void toggleDisplayInformation();

    FullScreenViewport *surface() const { return m_viewport; }

signals:
    // After every picture, refinement or zoomed view handed to the window.
    void pictureChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // A close request from the window system ends the slideshow as Escape does.
    void closeEvent(QCloseEvent *event) override;

private:
    // A key beyond the classic ones, unless a user-defined command has it; true when it acted.
    bool runAddedKey(QKeyCombination pressed);

    FullScreenViewport *m_viewport;
    QSize m_screenSize;
};
