// Reading what a media file says about when and where it was made: its file time and EXIF block.
#include "core/capturedate.h"

#include "core/clockdate.h"
#include "core/avidate.h"
#include "core/cr3exif.h"
#include "core/filepath.h"
#include "core/heifexif.h"
#include "core/jpegexif.h"
#include "core/mediabytes.h"
#include "core/mtsdate.h"
#include "core/tiffexif.h"
#include "core/tiffstructure.h"
#include "core/videodate.h"

#include <QDateTime>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the walk for DateTimeOriginal and Orientation looks, in this order.
constexpr ExifIfd kSearchOrder[] = {EXIF_IFD_0, EXIF_IFD_1, EXIF_IFD_EXIF, EXIF_IFD_GPS,
                                    EXIF_IFD_INTEROPERABILITY};

struct ExifDataReleaser
{
    void operator()(ExifData *data) const { exif_data_unref(data); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataReleaser>;

// Containers by their first bytes.
enum class Container { Unknown, Jpeg, Raf, Tiff, Heif, Cr3, Avi, Mpegts, Video };

Container containerOf(const unsigned char *start, size_t length)
{
    if (length >= 2 && start[0] == 0xFF && start[1] == 0xD8)
        return Container::Jpeg;
    if (length >= 8 && std::memcmp(start, "FUJIFILM", 8) == 0)
        return Container::Raf;
    if (length >= 8 && isTiffMagic(start))
        return Container::Tiff;
    if (length >= 12 && std::memcmp(start, "RIFF", 4) == 0 && std::memcmp(start + 8, "AVI ", 4) == 0)
        return Container::Avi;
    if (length >= 4 && std::memcmp(start, "\x1A\x45\xDF\xA3", 4) == 0)
        return Container::Video; // Matroska and WebM
    if (length >= 12) {
        const quint32 type = bigEndian32(start + 4);
        if (type == fourCC("ftyp"))
            return isHeifFile(start, length) ? Container::Heif
                : bigEndian32(start + 8) == fourCC("crx ") ? Container::Cr3
                : Container::Video;
        // QuickTime files older than the ftyp box start with one of these.
        for (const char *name : {"moov", "mdat", "wide", "free", "skip", "pnot"}) {
            if (type == fourCC(name))
                return Container::Video;
        }
    }
    // Last: two sync bytes 188 or 192 bytes apart are all a transport stream shows, and a
    // QuickTime file's first box may start with the same byte.
    if (isMpegTransportStream(start, length))
        return Container::Mpegts;
    return Container::Unknown;
}

// The EXIF block of a JPEG file, of the JPEG preview inside a Fuji RAF file, of a TIFF or
// raw file or of a HEIF file, found by the file's first bytes. Reading just the block,
// instead of feeding libexif's loader the file in small pieces, keeps a folder's worth of
// reads quick.
bool readExifBlock(FileWindow &window, Container container, std::vector<unsigned char> &payload)
{
    switch (container) {
    case Container::Jpeg:
        return readExifSegment(window, 2, payload);
    case Container::Raf:
        return readRafBlock(window, payload);
    case Container::Tiff:
        return readTiffBlock(window, payload);
    case Container::Heif:
        return readHeifBlock(window.fd(), payload);
    default:
        return false;
    }
}

// The container of the file in the window, by its first bytes.
Container containerIn(FileWindow &window)
{
    size_t length = 0;
    const unsigned char *head = window.start(256, length);
    return containerOf(head, length);
}

// Hides every maker note from libexif in our copy of the block. libexif interprets every
// maker note it knows while loading, although none of our readers looks at one; that
// costs more than reading the rest of the block, and most of libexif's known faults with
// damaged files lay in those parsers. A format of 0 has no size, so libexif drops the
// entry. The structure's entries are those of every IFD libexif visits, so no maker note
// is left for it to find.
void hideMakerNotes(unsigned char *tiff, const TiffStructure &structure)
{
    for (const TiffEntry &entry : structure.entries) {
        if (entry.tag == EXIF_TAG_MAKER_NOTE) {
            tiff[entry.at + 2] = 0;
            tiff[entry.at + 3] = 0;
        }
    }
}

// The parsed EXIF data of the block, EXIF header in front, or null. The data is taken as
// stored: no entry is dropped for standing in an unusual IFD and nothing is "fixed" into
// the shape the EXIF standard asks for, so the walks below see every entry in its stored
// order and format. No log is attached, so libexif stays silent about damaged data.
//
// libexif trusts the block's structure: pointers that lead round in circles make it visit
// the same IFDs millions of times, and entries that all claim the same large value make it
// copy the block thousands of times. Pointers to an IFD it has been to are hidden from it
// in our copy; a block whose structure is still not sound is not handed to it (unsound
// is set), and the caller reads what it needs by a walk of its own.
ExifDataPtr parseExif(std::vector<unsigned char> &payload, bool &unsound)
{
    unsound = false;
    if (payload.size() < sizeof kExifHeader)
        return {};
    // libexif reads no further than this into the block; the check looks at what it reads.
    const size_t seen = std::min<size_t>(payload.size(), 0xFFFE);
    unsigned char *tiff = payload.data() + sizeof kExifHeader;
    const TiffStructure structure = checkTiffStructure(tiff, seen - sizeof kExifHeader);
    if (!structure.isSound()) {
        unsound = true;
        return {};
    }
    hideMakerNotes(tiff, structure);
    hideUnfollowedPointers(tiff, structure);
    ExifDataPtr data(exif_data_new());
    if (!data)
        return {};
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(data.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_load_data(data.get(), payload.data(), unsigned(payload.size()));
    return data;
}

// The first entry with the tag in the search order, or null.
const ExifEntry *findEntry(const ExifData *data, ExifTag tag)
{
    for (ExifIfd ifd : kSearchOrder) {
        const ExifContent *content = data->ifd[ifd];
        if (!content || !content->entries)
            continue;
        for (unsigned int i = 0; i < content->count; ++i) {
            const ExifEntry *entry = content->entries[i];
            if (entry && entry->tag == tag)
                return entry;
        }
    }
    return nullptr;
}

// The first value of an integer entry, whatever integer format a camera chose instead of
// the SHORT the Orientation tag should have (libexif's loader converts them the same way
// when it fixes data up); -1 when there is none or the entry holds no integers.
int firstIntegerValue(const ExifEntry *entry, ExifByteOrder order)
{
    if (!entry->data || entry->components < 1)
        return -1;
    const unsigned int size = entry->size;
    switch (entry->format) {
    case EXIF_FORMAT_SHORT:
        return size >= 2 ? exif_get_short(entry->data, order) : -1;
    case EXIF_FORMAT_SSHORT:
        return size >= 2 ? exif_get_sshort(entry->data, order) : -1;
    case EXIF_FORMAT_LONG:
        return size >= 4 ? int(qMin<ExifLong>(exif_get_long(entry->data, order), INT_MAX)) : -1;
    case EXIF_FORMAT_SLONG:
        return size >= 4 ? int(exif_get_slong(entry->data, order)) : -1;
    case EXIF_FORMAT_BYTE:
    case EXIF_FORMAT_SBYTE:
        return size >= 1 ? entry->data[0] : -1;
    default:
        return -1;
    }
}

// The text of an ASCII entry; false when it is not zero-terminated within its data.
bool asciiText(const ExifEntry *entry, QByteArray &text)
{
    if (entry->format != EXIF_FORMAT_ASCII || !entry->data)
        return false;
    const void *zero = std::memchr(entry->data, 0, entry->size);
    if (!zero)
        return false;
    text = QByteArray(reinterpret_cast<const char *>(entry->data),
                      int(static_cast<const unsigned char *>(zero) - entry->data));
    return true;
}

// Degrees, minutes and seconds as three unsigned RATIONALs. Fewer components, a signed
// or other format, or data shorter than the count claims give no value.
bool gpsCoordinate(const ExifEntry *entry, ExifByteOrder order, double &value)
{
    const unsigned int rationalSize = exif_format_get_size(EXIF_FORMAT_RATIONAL);
    if (entry->format != EXIF_FORMAT_RATIONAL || !entry->data || entry->components < 3
        || quint64(entry->components) * rationalSize > entry->size)
        return false;
    double parts[3];
    for (int i = 0; i < 3; ++i) {
        const ExifRational rational = exif_get_rational(entry->data + i * rationalSize, order);
        parts[i] = rational.denominator == 0 ? 0.0 : double(rational.numerator) / rational.denominator;
    }
    value = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    return true;
}

// The first DateTimeOriginal in the search order; only the first entry counts, even when
// it is unusable.
std::optional<DateFields> dateTimeOriginal(const ExifData *data)
{
    const ExifEntry *entry = findEntry(data, EXIF_TAG_DATE_TIME_ORIGINAL);
    DateFields date;
    if (!entry || !entry->data || entry->size < 19 || std::memchr(entry->data, 0, 19) != nullptr
        || !parseExifDate(entry->data, date))
        return std::nullopt;
    return date;
}

// The turn an EXIF Orientation value asks for, in degrees clockwise; mirrored ones and
// anything unknown turn nothing.
int degreesOfOrientation(int value)
{
    switch (value) {
    case 3:
        return 180;
    case 6:
        return 90;
    case 8:
        return 270;
    default:
        return 0;
    }
}

int orientation(ExifData *data)
{
    const ExifEntry *entry = findEntry(data, EXIF_TAG_ORIENTATION);
    return entry ? degreesOfOrientation(firstIntegerValue(entry, exif_data_get_byte_order(data))) : 0;
}

// The position in the GPS IFD of the data, or in its IFD 0 when that is where the block
// keeps the GPS IFD's entries (a CR3's CMT4).
std::optional<GpsPosition> gpsPosition(ExifData *data, ExifIfd ifd = EXIF_IFD_GPS)
{
    const ExifContent *gps = data->ifd[ifd];
    if (!gps || !gps->entries)
        return std::nullopt;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    // 0 or false: unset. libexif keeps only the first entry of a tag in an IFD, so each
    // of the four is decided by one entry at most.
    int latitudeSign = 0;
    int longitudeSign = 0;
    bool latitudeRead = false;
    bool longitudeRead = false;
    double latitudeValue = 0;
    double longitudeValue = 0;
    for (unsigned int i = 0; i < gps->count; ++i) {
        const ExifEntry *entry = gps->entries[i];
        if (!entry)
            continue;
        QByteArray text;
        switch (int(entry->tag)) {
        case EXIF_TAG_GPS_LATITUDE_REF:
        case EXIF_TAG_GPS_LONGITUDE_REF:
            if (entry->format == EXIF_FORMAT_ASCII) {
                const char *negative = entry->tag == EXIF_TAG_GPS_LATITUDE_REF ? "S" : "W";
                int &sign = entry->tag == EXIF_TAG_GPS_LATITUDE_REF ? latitudeSign : longitudeSign;
                // An unterminated reference is refused: its text would be a guess.
                sign = !asciiText(entry, text) ? 0 : text == negative ? -1 : 1;
            }
            break;
        case EXIF_TAG_GPS_LATITUDE:
            latitudeRead = gpsCoordinate(entry, order, latitudeValue);
            break;
        case EXIF_TAG_GPS_LONGITUDE:
            longitudeRead = gpsCoordinate(entry, order, longitudeValue);
            break;
        default:
            break;
        }
    }
    if (!latitudeSign || !longitudeSign || !latitudeRead || !longitudeRead)
        return std::nullopt;
    return GpsPosition{latitudeSign * latitudeValue, longitudeSign * longitudeValue};
}

// A JPEG starts with its start-of-image marker; anything else libexif found under the
// thumbnail tags is of no use to a picture reader.
QByteArray embeddedThumbnail(const ExifData *data)
{
    if (!data->data || data->size < 4 || data->data[0] != 0xFF || data->data[1] != 0xD8)
        return {};
    return QByteArray(reinterpret_cast<const char *>(data->data), int(data->size));
}

// A CR3 file's date from its EXIF block, its orientation from its IFD 0, its position from
// its GPS block, whose entries stand in the block's IFD 0.
ExifInfo readCr3(int fd)
{
    ExifInfo info;
    Cr3Blocks blocks;
    if (!readCr3Blocks(fd, blocks))
        return info;
    info.dateTimeOriginal = walkDateTags(blocks.exif.data(), blocks.exif.size()).dateTimeOriginal;
    info.orientation = degreesOfOrientation(walkDateTags(blocks.ifd0.data(), blocks.ifd0.size()).orientation);
    if (!blocks.gps.empty()) {
        std::vector<unsigned char> payload(kExifHeader, kExifHeader + sizeof kExifHeader);
        payload.insert(payload.end(), blocks.gps.begin(), blocks.gps.end());
        bool unsound = false;
        if (const ExifDataPtr data = parseExif(payload, unsound))
            info.position = gpsPosition(data.get(), EXIF_IFD_0);
    }
    return info;
}

ExifInfo readExif(FileWindow &window, Container container, bool withThumbnail)
{
    ExifInfo info;
    if (container == Container::Cr3)
        return readCr3(window.fd());
    std::vector<unsigned char> payload;
    if (!readExifBlock(window, container, payload))
        return info;
    bool unsound = false;
    const ExifDataPtr data = parseExif(payload, unsound);
    // A HEIF picture is turned by its own transform properties, which its decoder applies;
    // the EXIF orientation in it only tells what they did.
    const bool turnsByExif = container != Container::Heif;
    if (unsound) {
        const TiffDateTags tags = walkDateTags(payload.data() + sizeof kExifHeader,
                                               std::min<size_t>(payload.size(), 0xFFFE) - sizeof kExifHeader);
        info.dateTimeOriginal = tags.dateTimeOriginal;
        if (turnsByExif)
            info.orientation = degreesOfOrientation(tags.orientation);
        return info;
    }
    if (!data)
        return info;
    info.dateTimeOriginal = dateTimeOriginal(data.get());
    if (turnsByExif)
        info.orientation = orientation(data.get());
    info.position = gpsPosition(data.get());
    if (withThumbnail) { // the full reading, readExifInfo's; the date readers want speed
        info.thumbnail = embeddedThumbnail(data.get());
        info.camera = cameraInfoFromExif(data.get());
    }
    return info;
}

ExifInfo readExif(int fd, bool withThumbnail)
{
    if (fd < 0)
        return {};
    FileWindow window(fd);
    return readExif(window, containerIn(window), withThumbnail);
}

// Opens by the name's exact bytes and closes again on every way out.
ExifInfo readExif(const QString &path, bool withThumbnail)
{
    const int fd = openForReadingFd(path);
    const ExifInfo info = readExif(fd, withThumbnail);
    if (fd >= 0)
        ::close(fd);
    return info;
}

} // namespace

ExifInfo readExifInfo(const QString &path)
{
    return readExif(path, true);
}

ExifInfo readExifInfo(int fd)
{
    return readExif(fd, true);
}

bool fileModifiedDate(const QString &path, DateFields &date)
{
    struct stat status;
    if (::stat(encodeFileName(path).constData(), &status) != 0)
        return false;
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(qint64(status.st_mtime)).toLocalTime();
    if (!modified.isValid())
        return false;
    const QDate day = modified.date();
    const QTime time = modified.time();
    date = DateFields{day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second()};
    return true;
}

bool hasCaptureDateReader(QStringView name)
{
    static constexpr QLatin1StringView kExtensions[] = {
        QLatin1StringView(".jpg"), QLatin1StringView(".jpeg"),
        // TIFF and the raw formats built on it, and Fuji's RAF
        QLatin1StringView(".tif"), QLatin1StringView(".tiff"), QLatin1StringView(".dng"),
        QLatin1StringView(".cr2"), QLatin1StringView(".nef"), QLatin1StringView(".nrw"),
        QLatin1StringView(".arw"), QLatin1StringView(".sr2"), QLatin1StringView(".srf"),
        QLatin1StringView(".pef"), QLatin1StringView(".orf"), QLatin1StringView(".rw2"),
        QLatin1StringView(".rwl"), QLatin1StringView(".raf"), QLatin1StringView(".srw"),
        QLatin1StringView(".erf"), QLatin1StringView(".3fr"), QLatin1StringView(".mef"),
        QLatin1StringView(".mos"), QLatin1StringView(".iiq"), QLatin1StringView(".dcr"),
        QLatin1StringView(".kdc"),
        QLatin1StringView(".cr3"),
        // HEIF
        QLatin1StringView(".heic"), QLatin1StringView(".heif"), QLatin1StringView(".hif"),
        QLatin1StringView(".avif"),
        // videos
        QLatin1StringView(".mp4"), QLatin1StringView(".mov"), QLatin1StringView(".m4v"),
        QLatin1StringView(".3gp"), QLatin1StringView(".3g2"), QLatin1StringView(".mkv"),
        QLatin1StringView(".webm"), QLatin1StringView(".avi"), QLatin1StringView(".mts"),
        QLatin1StringView(".m2ts"), QLatin1StringView(".m2t")};
    for (QLatin1StringView extension : kExtensions) {
        if (name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool captureDate(const QString &path, DateFields &date)
{
    const int fd = openForReadingFd(path);
    if (fd < 0)
        return false;
    // One window for the container's first bytes and its EXIF block: a JPEG costs one read.
    FileWindow window(fd);
    const Container container = containerIn(window);
    bool found = false;
    if (container == Container::Video) {
        found = videoCreationDate(fd, date);
    } else if (container == Container::Avi) {
        found = aviCaptureDate(fd, date);
    } else if (container == Container::Mpegts) {
        found = mpegTsCaptureDate(fd, date);
    } else if (const std::optional<DateFields> read = readExif(window, container, false).dateTimeOriginal) {
        date = *read;
        found = true;
    }
    ::close(fd);
    return found;
}

bool exifDateTimeOriginal(const QString &path, DateFields &date)
{
    const std::optional<DateFields> read = readExif(path, false).dateTimeOriginal;
    if (read)
        date = *read;
    return read.has_value();
}

int exifOrientation(const QString &path)
{
    return readExif(path, false).orientation;
}

bool exifGpsPosition(const QString &path, double &latitude, double &longitude)
{
    const std::optional<GpsPosition> read = readExif(path, false).position;
    if (!read)
        return false;
    latitude = read->latitude;
    longitude = read->longitude;
    return true;
}

