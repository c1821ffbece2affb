// Date patterns: writing a date as the start of a file name and reading it back.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Six signed fields in local time. Fields read from names are never negative; the
// rename and shift code only ever writes real calendar dates.
struct DateFields
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const DateFields &a, const DateFields &b)
    {
        return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour
            && a.minute == b.minute && a.second == b.second;
    }
    friend bool operator!=(const DateFields &a, const DateFields &b) { return !(a == b); }
};

// The built-in pattern, index 0 of every pattern list; never stored.
inline constexpr char kDefaultDatePattern[] = "YYYY.MM.DD-hh.mm.ss";

// Writes the date with the pattern: "Y", "M", "D", "h", "m", "s" each take one digit of
// their field, from the right; every other character stands for itself. The result is
// exactly as long as the pattern. A negative field writes the digits of its absolute
// value, so a damaged date never puts anything but digits where a pattern letter is.
QString formatDateName(const QString &pattern, const DateFields &date);

// Reads the date at the start of name. False when a pattern letter meets a non-digit, any
// other pattern character is not matched exactly, or the month, day, hour or minute is
// out of range (year, second and the month's length are not checked). A name shorter than
// the pattern is read as far as it goes. Years with fewer digits than the current year
// fall into the span of years ending with the current year.
bool parseDateName(QStringView name, const QString &pattern, DateFields &date);

// parseDateName with the active pattern (readSelectedDatePattern()).
bool parseActiveDateName(QStringView name, DateFields &date);

// The current year of the local calendar, used by the year completion. Tests pin it.
namespace DateClock {
int currentYear();
// A year other than 0 replaces the clock until it is set back to 0.
void setCurrentYearForTesting(int year);
} // namespace DateClock

// The expressions that split a dated name, built from the pattern's length n
// (case-sensitive, in the program's dialect):
//  DatePartRestExtension:   ^(.{n})(.+)(\.ext)$   date part, rest (1+ chars), extension
//  AfterDatePart:           ^.{n}(.+)$            everything after the date part
//  DatePartOptRestExtension:^(.{n})(.*)(\.ext)$   date part, rest (maybe empty), extension
//  Description:             ^.{n}(.+)\.ext$       the text between date part and extension
enum class DatePartExpression { DatePartRestExtension, AfterDatePart, DatePartOptRestExtension, Description };
QString datePartExpression(DatePartExpression kind, int patternLength);

// Splits names with datePartExpression(kind, patternLength), compiled once for many names.
class DatePartSplitter
{
public:
    DatePartSplitter(DatePartExpression kind, int patternLength);

    // The expression's groups in name, in order (for DatePartRestExtension date part,
    // rest and extension), or an empty list when the name does not match or the pattern
    // length is negative. The date part is counted in UTF-16 units, as a pattern's length
    // is: a character outside the basic plane is two of them on both sides. A byte kept
    // from a name that is not UTF-8 (decodeFileName) counts as one character and never as
    // an extension character, so such names split like any other.
    QStringList split(const QString &name) const;

private:
    QRegularExpression m_expression;
    int m_patternLength;
};
