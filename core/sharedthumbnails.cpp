// The rules of the desktop's shared thumbnail cache.
#include "core/sharedthumbnails.h"

#include "core/constants.h"
#include "core/filepath.h"

#include <QCryptographicHash>

namespace SharedThumbnails {

namespace {

bool isAbsolute(const QByteArray &path)
{
    return path.startsWith('/');
}

// The bytes a path keeps unescaped in a file URI: GLib's set for paths.
bool staysUnescaped(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+':
    case ',': case '-': case '.': case '/': case ':': case '=': case '@': case '_': case '~':
        return true;
    default:
        return false;
    }
}

// A plain decimal integer, as the standard writes the time: no sign, no spaces, no
// fraction, no leading "+" that a lenient parser would let through.
bool parseDecimal(const QString &text, qint64 &value)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

} // namespace

QString cacheRoot(const QByteArray &xdgCacheHome, const QByteArray &home)
{
    // The base directory rules: a relative XDG_CACHE_HOME is invalid and ignored.
    if (isAbsolute(xdgCacheHome))
        return decodeFileName(xdgCacheHome) + QStringLiteral("/thumbnails");
    if (isAbsolute(home))
        return decodeFileName(home) + QStringLiteral("/.cache/thumbnails");
    return {};
}

QByteArray fileUri(const QByteArray &absolutePath)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray uri("file://");
    uri.reserve(uri.size() + absolutePath.size() * 3);
    for (char ch : absolutePath) {
        const auto c = static_cast<unsigned char>(ch);
        if (staysUnescaped(c)) {
            uri.append(ch);
        } else {
            uri.append('%');
            uri.append(hex[c >> 4]);
            uri.append(hex[c & 0xF]);
        }
    }
    return uri;
}

QString thumbnailFileName(const QByteArray &uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
           + QStringLiteral(".png");
}

int sizeFolderFor(int pixels)
{
    if (pixels < 1)
        return -1;
    for (int i = 0; i < kSizeFolderCount; ++i) {
        if (pixels <= kSizeFolders[i].pixels)
            return i;
    }
    return -1;
}

QString failFolderName()
{
    return QStringLiteral("fail/kestrune-") + QString(Kestrune::version);
}

bool isValidEntry(const StoredKeys &stored, const QByteArray &uri, qint64 mtimeSeconds, qint64 fileSize)
{
    if (stored.uri.isEmpty() || stored.uri.toUtf8() != uri)
        return false;
    qint64 mtime = 0;
    if (!parseDecimal(stored.mtime, mtime) || mtime != mtimeSeconds)
        return false;
    if (!stored.size.isNull()) {
        qint64 size = 0;
        if (!parseDecimal(stored.size, size) || size != fileSize)
            return false;
    }
    return true;
}

} // namespace SharedThumbnails
