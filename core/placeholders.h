// Filling the argument templates of user-defined commands and viewers, and the report of a run.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The facts a run's placeholders are filled from.
struct PlaceholderValues
{
    QString filePath;               // absolute; handed to the GPS reader as it is
    std::optional<QSize> imageSize; // the picture's upright size; absent when there is no picture
    int screenIndex = 0;
    QRect screenGeometry;           // of that screen, in desktop coordinates
};

// Reads a file's GPS position in signed decimal degrees (south and west negative),
// answering success. exifGpsPosition has this form; tests pass their own.
using GpsReader = bool (*)(const QString &path, double &latitude, double &longitude);

// Fills one template in a single pass: every placeholder written exactly (letter case
// counts) is replaced, and what a replacement inserts is never scanned again, so a file
// named "<ScreenX>.jpg" stays its own path. "<FilePath>" becomes the path with the
// platform's native separators; "<ImgWidth>" and "<ImgHeight>" stay as written when no
// size is given; any other text between angle brackets stays. When the template holds
// "<Latitude>" or "<Longitude>", the position is read for it; no position gives nothing.
std::optional<QString> expandPlaceholders(const QString &argumentTemplate,
                                          const PlaceholderValues &values, GpsReader readGps);

// Fills every template in order; nothing when one of them needs a position that is not
// there (the rest are then not looked at).
std::optional<QStringList> expandArguments(const QStringList &templates,
                                           const PlaceholderValues &values, GpsReader readGps);

// Degrees with exactly six decimals after a "." whatever the locale, "-" when negative.
QString formatCoordinate(double degrees);

// A program or argument as the rich-text report shows it, followed by one space: markup
// characters escaped, so the text shows as typed; an empty text as "" and a text holding
// white space between double quotes, its runs of spaces and its line breaks kept.
QString displayArgument(const QString &text);

// The report of a run that started the program: what was run and with which finished
// arguments, and the exit code (-1 crashed, -2 not started or not awaited). The program
// is shown with native separators.
QString commandReport(const QString &program, const QStringList &arguments, int exitCode);

// The report of a run that stopped because an argument needed a GPS position.
QString noGpsReport();

// Index of the area that holds the larger part of rect (the first on a tie); fallback when
// rect meets none of them.
int mostCoveringArea(const QRect &rect, const QList<QRect> &areas, int fallback);
