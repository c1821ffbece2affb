// The rules of the desktop's shared thumbnail cache (the freedesktop.org thumbnail
// managing standard), as pure functions: which file holds a picture's thumbnail and when
// a stored thumbnail still belongs to its picture.
#pragma once

#include <QByteArray>
#include <QString>

namespace SharedThumbnails {

// The cache's root: $XDG_CACHE_HOME/thumbnails when that is an absolute path, else
// $HOME/.cache/thumbnails; empty when neither is usable.
QString cacheRoot(const QByteArray &xdgCacheHome, const QByteArray &home);

// The file URI of an absolute path given as its exact bytes, escaped as the desktop's file
// managers escape it (GLib's g_filename_to_uri): letters, digits and !$&'()*+,-./:=@_~
// stay, every other byte, non-UTF-8 bytes included, becomes %XX in capitals. The cache is
// keyed by this text, so one escape done differently would miss every shared thumbnail.
QByteArray fileUri(const QByteArray &absolutePath);

// The name of a URI's thumbnail in any size folder: the MD5 of the URI in lower-case hex,
// then ".png".
QString thumbnailFileName(const QByteArray &uri);

// The size folders, smallest first, with the longest side their thumbnails have.
struct SizeFolder
{
    const char *name;
    int pixels;
};
inline constexpr SizeFolder kSizeFolders[] = {
    {"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};
inline constexpr int kSizeFolderCount = int(sizeof(kSizeFolders) / sizeof(kSizeFolders[0]));

// The index into kSizeFolders of the smallest folder whose thumbnails cover a picture of
// that longest side without being enlarged; -1 when none is large enough (or pixels < 1).
int sizeFolderFor(int pixels);

// The folder of this program's records of files it could not make a thumbnail of:
// "fail/kestrune-<version>", as the standard names an application's fail folder.
QString failFolderName();

// What a stored thumbnail says of its picture, read from its PNG text chunks.
struct StoredKeys
{
    QString uri;   // Thumb::URI
    QString mtime; // Thumb::MTime
    QString size;  // Thumb::Size, optional
};

// Whether a stored thumbnail belongs to the picture as it is now: its Thumb::URI is the
// picture's URI exactly, its Thumb::MTime the picture's modification time in whole seconds
// (a plain decimal integer, nothing else), and its Thumb::Size, where it has one, the
// picture's size in bytes. A thumbnail without URI or MTime is never valid.
bool isValidEntry(const StoredKeys &stored, const QByteArray &uri, qint64 mtimeSeconds, qint64 fileSize);

} // namespace SharedThumbnails
