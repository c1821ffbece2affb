// Argument templates (one per line after a binary head: a GPS position, the picture's
// size, the screen, an exit code and two more areas) filled, shown and reported as a
// command run does, and the screen chosen for a window.
#include "core/placeholders.h"
#include "fuzz/fuzzinput.h"

#include <cmath>

namespace {

double g_latitude = 0;
double g_longitude = 0;
bool g_hasPosition = false;

bool fakeGps(const QString &, double &latitude, double &longitude)
{
    if (!g_hasPosition)
        return false;
    latitude = g_latitude;
    longitude = g_longitude;
    return true;
}

// Desktop coordinates, as screens and windows have them: within 16 bits.
QRect takeRect(QByteArray &bytes)
{
    const int left = take<qint16>(bytes);
    const int top = take<qint16>(bytes);
    const int right = take<qint16>(bytes);
    const int bottom = take<qint16>(bytes);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const quint8 flags = take<quint8>(bytes);
    g_hasPosition = flags & 1;
    g_latitude = take<double>(bytes);
    g_longitude = take<double>(bytes);
    PlaceholderValues values;
    if (flags & 2)
        values.imageSize = QSize(take<int>(bytes), take<int>(bytes));
    values.screenIndex = take<int>(bytes);
    values.screenGeometry = takeRect(bytes);
    const int exitCode = take<int>(bytes);
    const QRect covered = takeRect(bytes);
    const QList<QRect> areas{values.screenGeometry, takeRect(bytes)};

    QByteArray path;
    QByteArray rest;
    splitAt(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), '\n', path, rest);
    values.filePath = QString::fromUtf8(path);
    QStringList templates;
    for (const QByteArray &line : rest.split('\n'))
        templates.append(QString::fromUtf8(line));

    const std::optional<QStringList> arguments = expandArguments(templates, values, fakeGps);
    if (arguments)
        FUZZ_REQUIRE(arguments->size() == templates.size());
    for (const QString &text : templates)
        displayArgument(text);
    commandReport(values.filePath, arguments.value_or(templates), exitCode);
    noGpsReport();
    if (g_hasPosition) {
        for (double degrees : {g_latitude, g_longitude}) {
            const QString text = formatCoordinate(degrees);
            if (std::isfinite(degrees))
                FUZZ_REQUIRE(text.indexOf(QLatin1Char('.')) == text.size() - 7);
        }
    }
    const int chosen = mostCoveringArea(covered, areas, -1);
    FUZZ_REQUIRE(chosen >= -1 && chosen < areas.size());
    return 0;
}
