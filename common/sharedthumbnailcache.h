// The desktop's shared thumbnail cache on disk: thumbnails that file managers and viewers
// made are read, and the ones this program makes are written for them.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Every member is const and keeps no state beyond the root, so one cache object may be
// used from several threads at once.
class SharedThumbnailCache
{
public:
    // The picture file as the cache knows it: its URI and what makes a thumbnail stale.
    struct Source
    {
        QByteArray uri;
        qint64 mtime = 0; // whole seconds
        qint64 size = 0;
        bool valid = false; // a regular file that could be looked at
    };

    // The user's cache, from XDG_CACHE_HOME (or ~/.cache) as it is now.
    SharedThumbnailCache();
    explicit SharedThumbnailCache(const QString &root);

    const QString &root() const { return m_root; }

    // Looks at the file by its exact bytes (a path from decodeFileName), following links
    // as the file managers do; not valid when it is no regular file.
    static Source sourceOf(const QString &path);

    // A valid thumbnail of the file whose longest side serves `pixels`: from the folder
    // made for that size, or a larger one whose thumbnail is at least that large. Null
    // when there is none, when its keys do not match the file, or when it is damaged.
    QImage read(const Source &source, int pixels) const;
    // The thumbnail for the folder serving `pixels`, written atomically (a private
    // temporary file renamed over the entry), file 0600 in folders made 0700. The image
    // must not be larger than that folder's size. False when nothing was written.
    bool write(const Source &source, const QImage &image, int pixels) const;

    // This program's record that it could not make a thumbnail of the file as it is now.
    bool hasFailed(const Source &source) const;
    bool writeFailed(const Source &source) const;

    // Whether a path lies inside the cache (the cache's own files are not thumbnailed).
    bool contains(const QString &path) const;

private:
    QString entryPath(const QString &folder, const Source &source) const;
    bool writeEntry(const QString &folder, const Source &source, QImage image) const;

    QString m_root;
};
