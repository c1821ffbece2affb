// Reading a video's creation time through libavformat, fed from our own descriptor.
#include "core/videodate.h"

#include "core/avformatlibrary.h"
#include "core/isobox.h"
#include "core/mediabytes.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What libavformat reads: pieces of the file, or bytes made here, one after the other.
struct Piece
{
    qint64 length = 0;
    qint64 fileOffset = -1; // -1: the bytes below
    QByteArray bytes;
};

struct Source
{
    int fd = -1;
    std::vector<Piece> pieces;
    qint64 position = 0;
    qint64 size = 0;
};

int readPacket(void *opaque, uint8_t *buffer, int size)
{
    auto *source = static_cast<Source *>(opaque);
    qint64 start = 0;
    for (const Piece &piece : source->pieces) {
        if (source->position >= start + piece.length) {
            start += piece.length;
            continue;
        }
        const qint64 into = source->position - start;
        const size_t wanted = size_t(std::min<qint64>(size, piece.length - into));
        ssize_t got = 0;
        if (piece.fileOffset < 0) {
            std::memcpy(buffer, piece.bytes.constData() + into, wanted);
            got = ssize_t(wanted);
        } else {
            do
                got = ::pread(source->fd, buffer, wanted, off_t(piece.fileOffset + into));
            while (got < 0 && errno == EINTR);
        }
        if (got <= 0)
            return AVERROR_EOF;
        source->position += got;
        return int(got);
    }
    return AVERROR_EOF;
}

int64_t seekTo(void *opaque, int64_t offset, int whence)
{
    auto *source = static_cast<Source *>(opaque);
    if (whence & AVSEEK_SIZE)
        return source->size;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += source->position;
        break;
    case SEEK_END:
        offset += source->size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    source->position = offset;
    return offset;
}

struct BoxHeader
{
    quint32 type = 0;
    qint64 start = 0;  // of the whole box
    qint64 size = 0;   // header included
    qint64 header = 8; // 16 with a 64-bit size
};

// The box at pos in a parent that ends at end, by the shared walk; false for a box that
// claims less than its header or more than its parent holds. A size of 0 runs to the
// parent's end.
bool readBoxHeader(int fd, qint64 pos, qint64 end, BoxHeader &box)
{
    Box found;
    if (pos < 0 || end < pos || !::readBoxHeader(fd, quint64(pos), quint64(end), found))
        return false;
    box.type = found.type;
    box.start = pos;
    box.header = qint64(found.start) - pos;
    box.size = box.header + qint64(found.size);
    return true;
}

// Whether every "keys" box in the bytes (Apple's list of metadata names, wherever it
// stands) holds no more entries than its size has room for, 8 bytes each at least.
// libavformat makes room for the count it reads before it reads the entries: a crafted
// count of a few hundred million has it clear gigabytes. Any four bytes "keys" count as
// such a box, so a box of other data that happens to hold them may be refused too.
bool soundKeys(const QByteArray &bytes)
{
    for (qsizetype at = bytes.indexOf("keys", 4); at >= 0; at = bytes.indexOf("keys", at + 1)) {
        const auto *type = reinterpret_cast<const unsigned char *>(bytes.constData()) + at;
        if (at + 12 > bytes.size())
            return false;
        const quint64 size = bigEndian32(type - 4);
        const quint64 count = bigEndian32(type + 8);
        if (size < 16 || count > (size - 16) / 8)
            return false;
    }
    return true;
}

// A QuickTime or MP4 file as libavformat gets to see it: its ftyp box and, of its movie
// box, the movie header and the movie's metadata (udta, meta), which tell the date. The
// tracks' sample tables, which grow with the length of the video and which libavformat
// would otherwise turn into an index, and everything else in the movie box are left out,
// so only a few box headers and the small boxes are ever read, however long the video,
// and libavformat parses only what is needed. False when the file holds no movie box
// among its first top-level boxes.
bool movieWithoutTracks(int fd, qint64 fileSize, std::vector<Piece> &pieces)
{
    constexpr qint64 kLargestBox = 1 << 20; // ftyp, mvhd, udta, meta: a few KiB at most
    BoxHeader moov;
    bool found = false;
    qint64 pos = 0;
    for (int i = 0; i < 64 && !found; ++i) {
        BoxHeader box;
        if (!readBoxHeader(fd, pos, fileSize, box))
            return false;
        if (box.type == fourCC("ftyp") && box.size <= kLargestBox)
            pieces.push_back(Piece{box.size, box.start, {}});
        found = box.type == fourCC("moov");
        moov = box;
        pos = box.start + box.size;
    }
    if (!found)
        return false;
    const qint64 moovEnd = moov.start + moov.size;
    std::vector<Piece> children;
    qint64 content = 0;
    pos = moov.start + moov.header;
    for (int i = 0; i < 256 && pos < moovEnd; ++i) {
        BoxHeader child;
        if (!readBoxHeader(fd, pos, moovEnd, child))
            break;
        const bool wanted = child.type == fourCC("mvhd") || child.type == fourCC("udta") || child.type == fourCC("meta");
        if (wanted && child.size <= kLargestBox) {
            QByteArray bytes(qsizetype(child.size), Qt::Uninitialized);
            if (::pread(fd, bytes.data(), size_t(child.size), off_t(child.start)) == child.size && soundKeys(bytes)) {
                children.push_back(Piece{child.size, -1, std::move(bytes)});
                content += child.size;
            }
        }
        pos = child.start + child.size;
    }
    // The children kept are 256 of 1 MiB at most, so a 32-bit size holds them.
    const quint32 moovSize = quint32(8 + content);
    const char header[8] = {char(moovSize >> 24), char(moovSize >> 16), char(moovSize >> 8), char(moovSize),
                            'm', 'o', 'o', 'v'};
    pieces.push_back(Piece{8, -1, QByteArray(header, 8)});
    pieces.insert(pieces.end(), children.begin(), children.end());
    return true;
}

// Demuxers that would open further files (playlists, references to other movies) get
// nothing: a video's date comes from the video alone.
int refuseOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

struct Demuxer
{
    const AvformatLibrary *av = nullptr;
    AVFormatContext *context = nullptr;
    AVIOContext *io = nullptr;
    ~Demuxer()
    {
        av->closeInput(&context);
        if (io) {
            av->freep(&io->buffer);
            av->ioContextFree(&io);
        }
    }
};

// The fields of "YYYY-MM-DDThh:mm:ss" at the start of text, and the rest after them.
bool splitClockTime(const QByteArray &text, QDateTime &clock, QByteArray &rest)
{
    if (text.size() < 19)
        return false;
    const QString fields = QString::fromLatin1(text.left(19));
    clock = QDateTime(QDate::fromString(fields.left(10), QStringLiteral("yyyy-MM-dd")),
                      QTime::fromString(fields.mid(11), QStringLiteral("HH:mm:ss")), Qt::UTC);
    if (fields.at(10) != u'T' && fields.at(10) != u' ')
        return false;
    rest = text.mid(19);
    if (rest.startsWith('.')) { // fractions of a second
        qsizetype digits = 1;
        while (digits < rest.size() && rest.at(digits) >= '0' && rest.at(digits) <= '9')
            ++digits;
        rest = rest.mid(digits);
    }
    return clock.isValid();
}

bool isRealMoment(const QDateTime &utc)
{
    return utc.isValid() && utc.date().year() >= 1971;
}

DateFields fieldsOf(const QDateTime &clock)
{
    const QDate day = clock.date();
    const QTime time = clock.time();
    return DateFields{day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second()};
}

// A creation date with its own offset ("+0200", "+02:00", "-05"): the clock time as
// written. "Z" or no offset tells no clock, and gives nothing here.
bool clockTimeWithOffset(const char *value, DateFields &date)
{
    QDateTime clock;
    QByteArray rest;
    if (!value || !splitClockTime(QByteArray(value), clock, rest))
        return false;
    if (rest.size() < 3 || (rest.at(0) != '+' && rest.at(0) != '-'))
        return false;
    QByteArray digits = rest.mid(1);
    digits.replace(':', "");
    bool ok = false;
    const int number = digits.toInt(&ok);
    if (!ok || (digits.size() != 2 && digits.size() != 4))
        return false;
    const int hours = digits.size() == 2 ? number : number / 100;
    const int minutes = digits.size() == 2 ? 0 : number % 100;
    if (hours > 14 || minutes > 59)
        return false;
    const int offset = (rest.at(0) == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    if (!isRealMoment(clock.addSecs(-offset)))
        return false;
    date = fieldsOf(clock);
    return true;
}

// A creation time in UTC (libavformat writes "2019-07-04T16:30:12.000000Z") as local time.
bool localTimeOfUtc(const char *value, DateFields &date)
{
    QDateTime utc;
    QByteArray rest;
    if (!value || !splitClockTime(QByteArray(value), utc, rest) || !isRealMoment(utc))
        return false;
    const QDateTime local = utc.toLocalTime();
    if (!local.isValid())
        return false;
    date = fieldsOf(local);
    return true;
}

const char *valueOf(const AvformatLibrary *av, const AVDictionary *metadata, const char *key)
{
    const AVDictionaryEntry *entry = av->dictGet(metadata, key, nullptr, 0);
    return entry ? entry->value : nullptr;
}

bool isMatroska(int fd)
{
    unsigned char magic[4];
    return ::pread(fd, magic, 4, 0) == 4 && std::memcmp(magic, "\x1A\x45\xDF\xA3", 4) == 0;
}

} // namespace

bool videoCreationDate(int fd, DateFields &date)
{
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const AvformatLibrary *av = avformatLibrary();
    if (!av)
        return false;

    // The format is chosen by the first bytes, so libavformat probes nothing.
    const bool matroska = isMatroska(fd);
    const AVInputFormat *format = av->findInputFormat(matroska ? "matroska" : "mov");
    if (!format)
        return false;
    Source source;
    source.fd = fd;
    if (matroska)
        source.pieces.push_back(Piece{qint64(status.st_size), 0, {}});
    else if (!movieWithoutTracks(fd, qint64(status.st_size), source.pieces))
        return false;
    for (const Piece &piece : source.pieces)
        source.size += piece.length;
    Demuxer demuxer;
    demuxer.av = av;
    constexpr int kBufferSize = 32 * 1024;
    auto *buffer = static_cast<unsigned char *>(av->malloc(kBufferSize));
    if (!buffer)
        return false;
    demuxer.io = av->ioAllocContext(buffer, kBufferSize, 0, &source, readPacket, nullptr, seekTo);
    if (!demuxer.io) {
        av->free(buffer);
        return false;
    }
    demuxer.context = av->allocContext();
    if (!demuxer.context)
        return false;
    demuxer.context->pb = demuxer.io;
    demuxer.context->io_open = refuseOpen;
    demuxer.context->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary *options = nullptr;
    av->dictSet(&options, "probesize", "32", 0);
    // On failure avformat_open_input frees the context.
    const int opened = av->openInput(&demuxer.context, nullptr, format, &options);
    av->dictFree(&options);
    if (opened < 0) {
        demuxer.context = nullptr;
        return false;
    }
    const AVFormatContext *context = demuxer.context;
    if (clockTimeWithOffset(valueOf(av, context->metadata, "com.apple.quicktime.creationdate"), date))
        return true;
    if (localTimeOfUtc(valueOf(av, context->metadata, "creation_time"), date))
        return true;
    // A Matroska file without a date of its own: the first track that has one.
    for (unsigned int i = 0; i < context->nb_streams; ++i) {
        if (localTimeOfUtc(valueOf(av, context->streams[i]->metadata, "creation_time"), date))
            return true;
    }
    return false;
}
