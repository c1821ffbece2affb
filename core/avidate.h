// The capture date of an AVI video.
#pragma once

#include "core/datepattern.h"

#include <cstddef>

// The date of the IDIT chunk of an AVI file's header list (or standing among its first
// top-level chunks), as the camera's clock showed it: AVI knows no time zones, and this is
// the camera's local time, so it is taken as stated, never converted. False when the file
// is no AVI or holds no readable IDIT. Reads chunk headers and the chunk, nothing else.
bool aviCaptureDate(int fd, DateFields &date);

// The text forms of an IDIT chunk: "TUE OCT 27 12:14:00 2009" (with or without the day
// of the week, any case, the day padded or not) and "2009:10:27 12:14:00" with any
// separators, followed by blanks, a newline or zero bytes. False for anything else and for
// what is no calendar date.
bool parseAviDateText(const char *text, size_t length, DateFields &date);
