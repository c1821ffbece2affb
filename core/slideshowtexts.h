// What the slideshow writes over a picture: its date and the words of its name.
#pragma once

#include "core/datepattern.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// Where a slideshow picture's date came from, and how much of its name the date took.
struct SlideshowDate
{
    DateFields date;
    // The length of the date pattern that read the date from the name; -1 when the date
    // came from the file itself (its capture date, else its modification time).
    int patternLength = -1;
};

// The date shown over a picture: read from the name with the active pattern, else with
// each pattern of the list in order, else the capture date of the file at path (a photo's
// EXIF date, a raw or HEIF file's, a video's creation time: captureDate), else its
// modification time. A file that cannot be looked at at all gives zero fields.
SlideshowDate slideshowDate(const QString &name, const QString &path);

// A QDateTime format without its time zone ("t" and its longer forms, outside quotes),
// with the blanks before it and brackets left empty: a camera's clock time has no zone,
// and the zone of the machine that shows it would be wrong.
QString withoutTimeZone(const QString &format);

// The date as the locale writes a long date and time, without a time zone. A date that was read but is no
// calendar date or time (31 February, second 75) gives its digits as read in the
// built-in pattern instead, so the text is never empty.
QString slideshowDateText(const DateFields &date, const QLocale &locale = QLocale::system());

// The words of a dated name: the text between its date (patternLength characters) and its
// last extension, from the first "-" on, without a final ".something" that holds no "-",
// split at every "-" with empty words kept. "2014.05.01-10.00.00-Italy-Rome.jpg" with 19
// gives "Italy", "Rome". Empty when patternLength is negative, when the name has no text
// between date and extension, or when that text holds no "-".
QStringList descriptionParts(const QString &name, int patternLength);

// The words of parts from the first one that differs from lastParts at the same place,
// joined with " - "; empty when parts adds nothing to what lastParts began with.
QString changedDescription(const QStringList &lastParts, const QStringList &parts);
