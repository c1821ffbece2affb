// Checking and reading the clock times cameras write.
#include "core/clockdate.h"

namespace {

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

bool isCalendarDate(const DateFields &d)
{
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= daysInMonth(d.year, d.month) && d.hour >= 0
        && d.hour <= 23 && d.minute >= 0 && d.minute <= 59 && d.second >= 0 && d.second <= 60;
}

bool parseExifDate(const unsigned char *text, DateFields &date)
{
    auto number = [text](int first, int count, int &field) {
        field = 0;
        for (int i = first; i < first + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            field = field * 10 + (text[i] - '0');
        }
        return true;
    };
    DateFields read;
    if (!number(0, 4, read.year) || !number(5, 2, read.month) || !number(8, 2, read.day)
        || !number(11, 2, read.hour) || !number(14, 2, read.minute) || !number(17, 2, read.second))
        return false;
    if (!isCalendarDate(read))
        return false;
    date = read;
    return true;
}
