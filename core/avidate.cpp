// Finding an AVI file's IDIT chunk and reading its text.
#include "core/avidate.h"

#include "core/clockdate.h"
#include "core/mediabytes.h"

#include <QByteArray>
#include <QList>

#include <cstring>

#include <sys/stat.h>

namespace {

// Least significant byte first, so 1A 00 00 00 reads as 26. The casts come before the shifts
// because a byte of 0x80 or more, shifted by 24 as a plain int, would not fit.
quint32 little32(const unsigned char *p)
{
    return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

struct Chunk
{
    quint32 id = 0;     // big-endian four characters, as fourCC gives them
    quint64 start = 0;  // of its content
    quint64 size = 0;
};

// The chunk header at pos in a parent whose content ends at end.
bool readChunk(int fd, quint64 pos, quint64 end, Chunk &chunk)
{
    unsigned char header[8];
    // Checked before the subtraction below, which is unsigned and would wrap if the header ran
    // past end. A chunk that claims more than its parent has left is refused, and that ends
    // findIdit's walk.
    if (pos + 8 > end || readAt(fd, pos, header, 8) != 8)
        return false;
    chunk.id = bigEndian32(header);
    chunk.start = pos + 8;
    chunk.size = little32(header + 4);
    return chunk.size <= end - chunk.start;
}

// The IDIT chunk among the first chunks of [start, end), looking into the header list.
bool findIdit(int fd, quint64 start, quint64 end, int depth, QByteArray &text)
{
    quint64 pos = start;
    // The limit of 64 holds for each level, and depth allows one step down, so a damaged file full
    // of tiny chunks costs a bounded number of reads.
    for (int i = 0; i < 64 && pos + 8 <= end; ++i) {
        Chunk chunk;
        if (!readChunk(fd, pos, end, chunk))
            return false;
        if (chunk.id == fourCC("IDIT")) {
            // The size comes from the file, so it is capped before it decides how much memory the
            // text gets.
            if (chunk.size > 256)
                return false;
            text.resize(qsizetype(chunk.size));
            return readAt(fd, chunk.start, reinterpret_cast<unsigned char *>(text.data()), size_t(chunk.size))
                == chunk.size;
        }
        unsigned char type[4];
        // A list's size counts its four-byte type, so at least 4 bytes are needed and the children
        // start 4 bytes into the content.
        if (chunk.id == fourCC("LIST") && depth == 0 && chunk.size >= 4 && readAt(fd, chunk.start, type, 4) == 4
            && std::memcmp(type, "hdrl", 4) == 0)
            return findIdit(fd, chunk.start + 4, chunk.start + chunk.size, depth + 1, text);
        // Chunks are padded to an even size.
        pos = chunk.start + chunk.size + (chunk.size & 1);
    }
    return false;
}

// Gives 1 to 12, or 0 for an unknown name. parseAviDateText does not test for the 0 but hands it
// on to isCalendarDate.
int monthOfName(const QByteArray &name)
{
    static const char *const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int i = 0; i < 12; ++i) {
        if (name.toUpper() == kMonths[i])
            return i + 1;
    }
    return 0;
}

// Checked before toInt, which would also take a sign, as in "+9".
bool digitsOnly(const QByteArray &text, qsizetype length)
{
    if (text.size() != length)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

bool parseAviDateText(const char *text, size_t length, DateFields &date)
{
    QByteArray value(text, qsizetype(length));
    while (!value.isEmpty() && (value.endsWith('\0') || value.endsWith('\n') || value.endsWith('\r') || value.endsWith(' ')))
        value.chop(1);
    if (value.isEmpty() || value.contains('\0'))
        return false;
    // A leading digit picks the numeric form. parseExifDate gets a bare pointer without a length,
    // so the size must be exactly 19 first.
    if (value.at(0) >= '0' && value.at(0) <= '9')
        return value.size() == 19 && parseExifDate(reinterpret_cast<const unsigned char *>(value.constData()), date);
    // Runs of blanks shrink to one, so a day padded with a blank, "OCT  7", still gives two words.
    QList<QByteArray> words = value.simplified().split(' ');
    // "TUE OCT 27 12:14:00 2009" becomes OCT, 27, 12:14:00, 2009, the same four words as without
    // the weekday.
    if (words.size() == 5)
        words.removeFirst(); // the day of the week, which the date tells anyway
    if (words.size() != 4)
        return false;
    const QList<QByteArray> clock = words.at(2).split(':');
    if (clock.size() != 3 || !digitsOnly(words.at(3), 4))
        return false;
    for (const QByteArray &field : clock) {
        if (!digitsOnly(field, 2))
            return false;
    }
    if (!digitsOnly(words.at(1), 1) && !digitsOnly(words.at(1), 2))
        return false;
    // Built apart from date, so a refused text in this form leaves the caller's value untouched.
    const DateFields read{words.at(3).toInt(), monthOfName(words.at(0)), words.at(1).toInt(),
                          clock.at(0).toInt(), clock.at(1).toInt(), clock.at(2).toInt()};
    if (!isCalendarDate(read))
        return false;
    date = read;
    return true;
}

bool aviCaptureDate(int fd, DateFields &date)
{
    unsigned char header[12];
    struct stat status;
    // The RIFF size in bytes 4 to 7 is not used: the walk starts at 12, after the form type, and
    // is bounded by the file's real size.
    if (readAt(fd, 0, header, 12) != 12 || std::memcmp(header, "RIFF", 4) != 0
        || std::memcmp(header + 8, "AVI ", 4) != 0 || ::fstat(fd, &status) != 0)
        return false;
    QByteArray text;
    return findIdit(fd, 12, quint64(status.st_size), 0, text) && parseAviDateText(text.constData(), size_t(text.size()), date);
}
