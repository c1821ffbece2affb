// The desktop's shared thumbnail cache on disk.
#include "common/sharedthumbnailcache.h"

#include "core/filepath.h"
#include "core/sharedthumbnails.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SharedThumbnails;

namespace {

// No size folder holds anything larger; a header claiming more is no thumbnail of ours or
// of any other program, and is not decoded.
constexpr int kMaximumSide = 1024;

// Makes each missing folder of the path private to the user, as the standard asks; a
// folder that exists is left as its owner made it.
bool makeFolders(const QByteArray &path)
{
    struct stat info;
    if (::stat(path.constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !makeFolders(path.left(slash)))
        return false;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

SharedThumbnailCache::SharedThumbnailCache()
    : m_root(cacheRoot(qgetenv("XDG_CACHE_HOME"), qgetenv("HOME")))
{
}

SharedThumbnailCache::SharedThumbnailCache(const QString &root) : m_root(root) {}

SharedThumbnailCache::Source SharedThumbnailCache::sourceOf(const QString &path)
{
    Source source;
    const QByteArray bytes = encodeFileName(path);
    struct stat info;
    if (!bytes.startsWith('/') || ::stat(bytes.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return source;
    source.uri = fileUri(bytes);
    source.mtime = qint64(info.st_mtim.tv_sec);
    source.size = qint64(info.st_size);
    source.valid = true;
    return source;
}

QString SharedThumbnailCache::entryPath(const QString &folder, const Source &source) const
{
    return m_root + u'/' + folder + u'/' + thumbnailFileName(source.uri);
}

bool SharedThumbnailCache::contains(const QString &path) const
{
    return !m_root.isEmpty() && path.startsWith(m_root + u'/');
}

namespace {

// The entry's image when its keys belong to the source, else null; the keys are in text
// chunks before the pixels, so a stale entry costs no decoding.
QImage readValid(const QString &path, const SharedThumbnailCache::Source &source)
{
    QFile file;
    if (!openForReading(file, path))
        return {};
    QImageReader reader(&file, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaximumSide || size.height() > kMaximumSide)
        return {};
    const StoredKeys keys{reader.text(QStringLiteral("Thumb::URI")), reader.text(QStringLiteral("Thumb::MTime")),
                          reader.text(QStringLiteral("Thumb::Size"))};
    if (!isValidEntry(keys, source.uri, source.mtime, source.size))
        return {};
    const QImage image = reader.read();
    return image.size() == size ? image : QImage();
}

} // namespace

QImage SharedThumbnailCache::read(const Source &source, int pixels) const
{
    const int first = sizeFolderFor(pixels);
    if (!source.valid || m_root.isEmpty() || first < 0)
        return {};
    for (int i = first; i < kSizeFolderCount; ++i) {
        const QImage image = readValid(entryPath(QString::fromLatin1(kSizeFolders[i].name), source), source);
        if (image.isNull())
            continue;
        // The folder made for the size holds a picture smaller than the size only when the
        // picture itself is that small; a larger folder's must still be large enough.
        if (i == first || qMax(image.width(), image.height()) >= pixels)
            return image;
    }
    return {};
}

bool SharedThumbnailCache::write(const Source &source, const QImage &image, int pixels) const
{
    const int folder = sizeFolderFor(pixels);
    if (folder < 0 || image.isNull() || qMax(image.width(), image.height()) > kSizeFolders[folder].pixels)
        return false;
    return writeEntry(QString::fromLatin1(kSizeFolders[folder].name), source, image);
}

bool SharedThumbnailCache::hasFailed(const Source &source) const
{
    return source.valid && !m_root.isEmpty() && !readValid(entryPath(failFolderName(), source), source).isNull();
}

bool SharedThumbnailCache::writeFailed(const Source &source) const
{
    // The standard's fail entry is a PNG that carries the keys; its pixels say nothing.
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    return writeEntry(failFolderName(), source, mark);
}

bool SharedThumbnailCache::writeEntry(const QString &folder, const Source &source, QImage image) const
{
    if (!source.valid || m_root.isEmpty())
        return false;
    image.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(source.uri));
    image.setText(QStringLiteral("Thumb::MTime"), QString::number(source.mtime));
    image.setText(QStringLiteral("Thumb::Size"), QString::number(source.size));
    image.setText(QStringLiteral("Software"), QStringLiteral("Kestrune"));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            return false;
    }
    const QByteArray folderBytes = encodeFileName(m_root + u'/' + folder);
    if (!makeFolders(folderBytes))
        return false;
    // mkstemp makes the file 0600 and unique, so two writers of one entry (two programs,
    // two threads) never write into one temporary file; the rename makes the entry
    // appear whole or not at all.
    QByteArray temporary = folderBytes + "/.kestrune-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, png);
    const bool closed = ::close(fd) == 0;
    const QByteArray target = encodeFileName(entryPath(folder, source));
    if (!written || !closed || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}
