// Icon files of known solid colours beside the "program", for tests of the views.
#pragma once

#include "core/appdir.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

namespace PlaceholderIcons {

inline const QColor imageColour(240, 240, 240);
inline const QColor audioColour(0, 200, 0);
inline const QColor videoColour(0, 0, 200);
inline const QColor otherColour(200, 200, 0);

inline QImage solid(const QColor &colour, int width = 64, int height = 48)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Writes the four icon files into folder and points appDir() at it. False on failure.
inline bool install(const QTemporaryDir &folder)
{
    const QList<std::pair<const char *, QColor>> icons{{"icon-image.jpg", imageColour},
                                                       {"icon-audio.jpg", audioColour},
                                                       {"icon-video.jpg", videoColour},
                                                       {"icon-default.jpg", otherColour}};
    for (const auto &[name, colour] : icons) {
        if (!solid(colour).save(folder.filePath(QString::fromLatin1(name)), "JPEG", 100))
            return false;
    }
    setAppDirForTesting(folder.path());
    return true;
}

// The four icon files in a folder of their own, which appDir() points at from install()
// until the folder goes.
class Folder
{
public:
    Folder() = default;
    ~Folder() { setAppDirForTesting({}); }
    Q_DISABLE_COPY(Folder)

    bool install() { return m_folder.isValid() && PlaceholderIcons::install(m_folder); }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
};

} // namespace PlaceholderIcons
