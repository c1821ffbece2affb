// The slideshow's presentation of one file: the common interface, the factory, and the
// elements that play sound and video or hand their file to a user-defined viewer.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Every operation runs on the GUI thread.
class MediaElement : public QObject
{
    Q_OBJECT
public:
    // An element made together with this one for the next file; the caller owns it.
    virtual MediaElement *takeCompanionElement();
    // Presents the file; false when it cannot be shown.
    virtual bool activate() = 0;
    virtual void deactivate();
    virtual void zoomIn();
    virtual void zoomOut();
    virtual void zoomFitWidth();
    virtual void zoomFitHeight();
    // The element's file: its absolute path, with the exact bytes of its name kept.
    virtual QString fileInfo() const = 0;
};

// The element for files[index] (absolute paths in showing order), or null when the file
// is of no kind the slideshow shows: a user-defined viewer that takes the name first, then
// a picture, a video or a sound by extension. withCompanion matters for sound only: a
// sound followed by a picture plays while that picture is shown.
MediaElement *createMediaElement(const QStringList &files, int index, bool withCompanion);

// Plays the file through the media player; a video inside the slideshow's window, which
// is shown for it. The result of the player's Play.
int playMedia(const QString &path, bool isVideo);

// The media player's callback: 0 next file, 1 previous file, 2 stop; anything else does
// nothing. Always 0.
int playerCallback(int request);

class AudioElement : public MediaElement
{
    Q_OBJECT
public:
    AudioElement(const QStringList &files, int index, bool withCompanion);
    ~AudioElement() override;
    MediaElement *takeCompanionElement() override;
    // Starts the sound. With its picture handed over, moves on to that picture; else the
    // window shows black with the sound's name. Always true.
    bool activate() override;
    QString fileInfo() const override;

private:
    QString m_file;
    MediaElement *m_companion = nullptr; // owned until taken
    bool m_playPending = false;
};

class VideoElement : public MediaElement
{
    Q_OBJECT
public:
    explicit VideoElement(const QString &file);
    ~VideoElement() override; // stops its video
    bool activate() override; // plays it; the player calls back when it ends
    void deactivate() override; // stops its video, so that the next file shows alone
    QString fileInfo() const override;

private:
    QString m_file;
    bool m_played = false; // Play took the file
};

class UserdefinedMediaElement : public MediaElement
{
    Q_OBJECT
public:
    UserdefinedMediaElement(const QString &file, const QString &viewerKey);
    // Clears the window to black and runs the viewer (read by its key now) on the file,
    // waiting for it with the window hidden. Always true.
    bool activate() override;
    QString fileInfo() const override;

private:
    QString m_viewerKey;
    QString m_file;
};
