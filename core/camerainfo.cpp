/*
 * Turns libexif's parsed entries into a CameraInfo and writes that as the lines of the overlay.
 * The reading half looks up an entry by tag, checks its format and size, and leaves an empty text
 * or 0 where a value is unusable. The text half maps those same empty or 0 values to an empty
 * string, and informationLines drops empty strings, so a missing value needs no error path. The
 * functions keep no shared state.
 */
#include "core/camerainfo.h"

#include <QtMath>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <cmath>

namespace {

constexpr qsizetype kLongestText = 100;

// The first entry with the tag in libexif's IFD order wins. One without data is passed over, so a
// later IFD can still supply the value. The entry stays owned by data.
const ExifEntry *entryOf(const ExifData *data, ExifTag tag)
{
    for (const ExifContent *content : data->ifd) {
        if (!content || !content->entries)
            continue;
        for (unsigned int i = 0; i < content->count; ++i) {
            const ExifEntry *entry = content->entries[i];
            if (entry && entry->tag == tag && entry->data)
                return entry;
        }
    }
    return nullptr;
}

QString asciiText(const ExifData *data, ExifTag tag)
{
    const ExifEntry *entry = entryOf(data, tag);
    if (!entry || entry->format != EXIF_FORMAT_ASCII)
        return {};
    const char *bytes = reinterpret_cast<const char *>(entry->data);
    // The stored text need not end in a zero byte, so the search for one is bounded by the entry's
    // size.
    const qsizetype size = qsizetype(qstrnlen(bytes, entry->size));
    QString text = QString::fromUtf8(bytes, size);
    // Control characters include line breaks, which would split one overlay line into several.
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return text.trimmed().left(kLongestText);
}

// The first rational of the entry, or nothing.
bool firstRational(const ExifData *data, ExifTag tag, ExifRational &value)
{
    const ExifEntry *entry = entryOf(data, tag);
    if (!entry || entry->format != EXIF_FORMAT_RATIONAL || entry->components < 1
        || entry->size < exif_format_get_size(EXIF_FORMAT_RATIONAL))
        return false;
    // libexif's getter takes a non-const pointer, hence the cast; the value must be read in the
    // block's own byte order.
    value = exif_get_rational(entry->data, exif_data_get_byte_order(const_cast<ExifData *>(data)));
    return true;
}

double rationalValue(const ExifData *data, ExifTag tag)
{
    ExifRational value{};
    if (!firstRational(data, tag, value) || value.denominator == 0)
        return 0;
    return double(value.numerator) / double(value.denominator);
}

int firstShort(const ExifData *data, ExifTag tag)
{
    const ExifEntry *entry = entryOf(data, tag);
    if (!entry || entry->components < 1)
        return 0;
    const ExifByteOrder order = exif_data_get_byte_order(const_cast<ExifData *>(data));
    if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2)
        return exif_get_short(entry->data, order);
    // A LONG is unsigned and can exceed an int: 4294967295 becomes 10000000 here instead of a
    // negative number. A SHORT ends at 65535 and needs no limit.
    if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4)
        return int(qMin<ExifLong>(exif_get_long(entry->data, order), 10000000));
    return 0;
}

// A number with at most one decimal, without a trailing ".0".
QString oneDecimal(double value)
{
    // QString::number ignores the locale, so the ".0" test holds everywhere: 8 gives "8.0", then
    // "8".
    QString text = QString::number(value, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

} // namespace

CameraInfo cameraInfoFromExif(const _ExifData *data)
{
    CameraInfo info;
    if (!data)
        return info;
    info.make = asciiText(data, EXIF_TAG_MAKE);
    info.model = asciiText(data, EXIF_TAG_MODEL);
    info.lens = asciiText(data, ExifTag(0xA434)); // LensModel, unnamed in older libexif
    ExifRational exposure{};
    // The pair is kept undivided, even with a zero denominator; exposureTimeText turns that into
    // an empty text.
    if (firstRational(data, EXIF_TAG_EXPOSURE_TIME, exposure)) {
        info.exposureNumerator = exposure.numerator;
        info.exposureDenominator = exposure.denominator;
    }
    info.fNumber = rationalValue(data, EXIF_TAG_FNUMBER);
    info.iso = firstShort(data, EXIF_TAG_ISO_SPEED_RATINGS);
    info.focalLength = rationalValue(data, EXIF_TAG_FOCAL_LENGTH);
    return info;
}

QString cameraText(const QString &make, const QString &model)
{
    if (make.isEmpty())
        return model;
    if (model.isEmpty())
        return make;
    // "Canon" and "Canon EOS M50", "NIKON CORPORATION" and "NIKON D40": the model names
    // the maker already.
    const QString maker = make.section(u' ', 0, 0);
    if (model.startsWith(maker, Qt::CaseInsensitive))
        return model;
    return make + u' ' + model;
}

QString exposureTimeText(quint32 numerator, quint32 denominator)
{
    if (numerator == 0 || denominator == 0)
        return {};
    const double seconds = double(numerator) / double(denominator);
    if (seconds < 1) {
        const double inverse = 1 / seconds;
        const double whole = std::round(inverse);
        // A gap of 2% is allowed, since stored times are often rounded. For 4/10 the inverse is
        // 2.5, rounded to 3; the gap 0.5 exceeds 0.06, so the decimal form "0.4 s" is used.
        if (std::abs(inverse - whole) <= 0.02 * whole)
            return QStringLiteral("1/%1 s").arg(qint64(whole));
    }
    return oneDecimal(seconds) + QStringLiteral(" s");
}

QString apertureText(double fNumber)
{
    return fNumber > 0 && std::isfinite(fNumber) ? QStringLiteral("f/") + oneDecimal(fNumber) : QString();
}

QString isoText(int iso)
{
    return iso > 0 ? QStringLiteral("ISO %1").arg(iso) : QString();
}

QString focalLengthText(double millimetres)
{
    return millimetres > 0 && std::isfinite(millimetres) ? oneDecimal(millimetres) + QStringLiteral(" mm")
                                                         : QString();
}

QString pictureSizeText(int width, int height)
{
    return width > 0 && height > 0 ? QStringLiteral("%1 \u00d7 %2").arg(width).arg(height) : QString();
}

QString fileSizeText(qint64 bytes)
{
    if (bytes < 0)
        return {};
    if (bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    static const char *const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes);
    // Sizes here are at least 1000, so the loop runs at least once and unit is a valid index
    // afterwards. 4,200,000 is divided twice: 4.2 with unit 1, "4.2 MB".
    int unit = -1;
    // As it will be rounded: 999,999 bytes read "1.0 MB", not "1000.0 kB".
    while (unit < 5 && value >= 999.95) {
        value /= 1000;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

QString gpsText(double latitude, double longitude)
{
    // The letter carries the sign, so the number is written without it: -122.33733 ends in "W".
    // Zero counts as north or east.
    const auto part = [](double value, char positive, char negative) {
        return QStringLiteral("%1\u00b0 %2").arg(std::abs(value), 0, 'f', 5).arg(QChar(value < 0 ? negative : positive));
    };
    return part(latitude, 'N', 'S') + QStringLiteral(", ") + part(longitude, 'E', 'W');
}

QStringList informationLines(const CameraInfo &camera, int width, int height, qint64 fileSize,
                             const std::optional<std::pair<double, double>> &position)
{
    QStringList settings{exposureTimeText(camera.exposureNumerator, camera.exposureDenominator),
                         apertureText(camera.fNumber), isoText(camera.iso), focalLengthText(camera.focalLength)};
    // Dropping empty settings before joining avoids doubled gaps; with none left the joined line
    // is empty and goes too.
    settings.removeAll(QString());
    QStringList lines{cameraText(camera.make, camera.model), camera.lens, settings.join(QStringLiteral("  ")),
                      pictureSizeText(width, height), fileSizeText(fileSize),
                      position ? gpsText(position->first, position->second) : QString()};
    lines.removeAll(QString());
    return lines;
}
