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

namespace {

constexpr qsizetype kMaximumText = 64 * 1024;

quint32 bigEndian32(const char *bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

// A zlib stream as the text chunks hold it; null when damaged or too large.
QByteArray inflated(const QByteArray &stream)
{
    // qUncompress wants the expected length in front; it grows its buffer beyond a guess.
    QByteArray prefixed("\0\0\x10\0", 4);
    prefixed += stream;
    const QByteArray text = qUncompress(prefixed);
    return text.size() > kMaximumText ? QByteArray() : text;
}

void store(StoredKeys &keys, const QByteArray &key, const QString &text)
{
    if (key == "Thumb::URI")
        keys.uri = text;
    else if (key == "Thumb::MTime")
        keys.mtime = text;
    else if (key == "Thumb::Size")
        keys.size = text;
}

} // namespace

StoredKeys readPngKeys(const QByteArray &png)
{
    StoredKeys keys;
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return keys;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = bigEndian32(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (length > quint32(png.size() - at - 12) || type == "IDAT" || type == "IEND")
            break;
        const QByteArray data = png.mid(at + 8, qsizetype(length));
        at += 12 + qsizetype(length);
        const qsizetype zero = data.indexOf('\0');
        if (zero <= 0)
            continue;
        const QByteArray key = data.left(zero);
        if (type == "tEXt") {
            store(keys, key, QString::fromLatin1(data.mid(zero + 1)));
        } else if (type == "zTXt") {
            if (zero + 1 < data.size() && data.at(zero + 1) == 0) {
                const QByteArray text = inflated(data.mid(zero + 2));
                if (!text.isNull())
                    store(keys, key, QString::fromLatin1(text));
            }
        } else if (type == "iTXt") {
            // key, compression flag and method, language tag, translated key, text (UTF-8).
            if (zero + 3 > data.size())
                continue;
            const bool compressed = data.at(zero + 1) != 0;
            const qsizetype language = data.indexOf('\0', zero + 3);
            const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
            if (translated < 0)
                continue;
            const QByteArray raw = data.mid(translated + 1);
            const QByteArray text = compressed ? inflated(raw) : raw;
            if (!text.isNull())
                store(keys, key, QString::fromUtf8(text));
        }
    }
    return keys;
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
