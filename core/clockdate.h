// The clock times that cameras write, checked to be calendar dates.
#pragma once

#include "core/datepattern.h"

// Whether the fields are a calendar date and time: any year, month 1 to 12, a day the month
// has, hour 0 to 23, minute 0 to 59 and second 0 to 60 (the leap second).
bool isCalendarDate(const DateFields &date);

// Reads "YYYY?MM?DD?hh?mm?ss" from the first 19 characters. Separators are not looked
// at, since cameras and tools write all sorts of them. Cameras without a set clock write
// blanks or zeros; such values and anything else that is no calendar date and time are
// refused, so no file is ever named by a date that never was. Any four-digit year counts.
bool parseExifDate(const unsigned char *text, DateFields &date);
