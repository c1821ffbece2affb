// The capture date of an AVCHD video (MPEG transport stream: .mts, .m2ts, .m2t).
#pragma once

#include "core/datepattern.h"

#include <cstddef>

// Whether the bytes start like an MPEG transport stream: packets of 188 bytes, or of 192
// with the four-byte time stamp of a Blu-ray/AVCHD stream in front, two sync bytes apart.
bool isMpegTransportStream(const unsigned char *start, size_t length);

// The date of the camcorder's MDPM record: an H.264 SEI message of user data (UUID
// 17ee8c60-f84d-11d9-8cd6-0800200c9a66) in the first access units, its BCD date and time
// taken as the clock time they state (the time zone beside them is not applied). Only the
// first 4 MiB of the stream are read; false when no record with a calendar date lies in
// them.
bool mpegTsCaptureDate(int fd, DateFields &date);
