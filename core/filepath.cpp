#include "core/filepath.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Length of the valid UTF-8 sequence at s (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when the byte at s does not start one.
int validSequenceLength(const unsigned char *s, const unsigned char *end, char32_t &code)
{
    const unsigned char b0 = s[0];
    if (b0 < 0x80) {
        code = b0;
        return 1;
    }
    int length;
    char32_t minimum;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        code = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        code = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        code = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (end - s < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (s[i] & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool isEscapedByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

} // namespace

QString decodeFileName(const char *bytes, qsizetype size)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    const auto *end = s + size;
    // Nearly every name is valid UTF-8; Qt's own decoder is the fast way for those.
    const unsigned char *p = s;
    char32_t code;
    while (p < end) {
        const int length = validSequenceLength(p, end, code);
        if (length == 0)
            break;
        p += length;
    }
    if (p == end)
        return QString::fromUtf8(bytes, size);

    QString text = QString::fromUtf8(bytes, p - s);
    text.reserve(size);
    while (p < end) {
        const int length = validSequenceLength(p, end, code);
        if (length == 0) {
            text.append(QChar(char16_t(0xDC00 + *p)));
            ++p;
            continue;
        }
        if (code > 0xFFFF) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar(char16_t(code)));
        }
        p += length;
    }
    return text;
}

QString decodeFileName(const QByteArray &bytes)
{
    return decodeFileName(bytes.constData(), bytes.size());
}

QByteArray encodeFileName(const QString &text)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    bool plain = true;
    for (qsizetype i = 0; i < size && plain; ++i)
        plain = !QChar::isSurrogate(units[i]);
    if (plain)
        return text.toUtf8();

    QByteArray bytes;
    bytes.reserve(size * 3);
    auto appendUtf8 = [&bytes](char32_t code) {
        if (code < 0x80) {
            bytes.append(char(code));
        } else if (code < 0x800) {
            bytes.append(char(0xC0 | (code >> 6)));
            bytes.append(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            bytes.append(char(0xE0 | (code >> 12)));
            bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
            bytes.append(char(0x80 | (code & 0x3F)));
        } else {
            bytes.append(char(0xF0 | (code >> 18)));
            bytes.append(char(0x80 | ((code >> 12) & 0x3F)));
            bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
            bytes.append(char(0x80 | (code & 0x3F)));
        }
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            appendUtf8(QChar::surrogateToUcs4(unit, units[i + 1]));
            ++i;
        } else if (isEscapedByte(unit)) {
            bytes.append(char(unit - 0xDC00));
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(0xFFFD);
        } else {
            appendUtf8(unit);
        }
    }
    return bytes;
}

int openForReadingFd(const QString &path)
{
    // O_NONBLOCK: a FIFO that took a picture's name would otherwise hold the GUI thread
    // until some writer appeared. It changes nothing for regular files.
    const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool openForReading(QFile &file, const QString &path)
{
    if (file.isOpen())
        file.close();
    const int fd = openForReadingFd(path);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
