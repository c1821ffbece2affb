// What a media file says about when and where it was made: file time and EXIF data.
#pragma once

#include "core/camerainfo.h"
#include "core/datepattern.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A date reader takes an absolute path and fills the fields, answering success. The two
// readers below are interchangeable as the date source of a rename to date.
using DateReader = bool (*)(const QString &path, DateFields &date);

// The file's last-modified time as local date and time, the file found by its exact bytes.
// False only when the file cannot be looked at at all.
bool fileModifiedDate(const QString &path, DateFields &date);

// The first DateTimeOriginal (tag 0x9003) found in IFD 0, IFD 1, EXIF, GPS,
// Interoperability order. False when there is none, when it holds fewer than 19
// characters, when a digit position holds anything but an ASCII digit, or when it is no
// calendar date and time (month or day 0, 31 February, hour 24, second above 60). The
// fields are only meaningful on success.
bool exifDateTimeOriginal(const QString &path, DateFields &date);

// Whether a file of this name (or path) has a reader of its capture date, by its extension
// alone, so that it can be asked of every selected name at once: JPEG, TIFF and the raw
// formats built on TIFF or holding a JPEG with EXIF (Fuji RAF), Canon CR3, HEIF/HEIC/AVIF,
// the QuickTime/MP4/3GP and Matroska/WebM videos, AVI and AVCHD (.mts, .m2ts, .m2t).
bool hasCaptureDateReader(QStringView name);

// The capture date of a photo or video, the container chosen by the file's first bytes,
// whatever its name says: the DateTimeOriginal of the EXIF block of a JPEG (exactly as
// exifDateTimeOriginal reads it), of a TIFF or raw file, of the JPEG inside a RAF file,
// of a HEIF file's Exif item or of a Canon CR3's CMT2 box; the creation time of a video as
// videoCreationDate (core/videodate.h) reads it; the clock time of an AVI's IDIT chunk
// (core/avidate.h) or of an AVCHD stream's MDPM record (core/mtsdate.h), as stated. False
// for a file that holds none, is of no container named here or cannot be opened. Reads
// only the headers and directories it needs, never the whole file. Safe to call from
// several threads at once.
bool captureDate(const QString &path, DateFields &date);

// The first Orientation (tag 0x0112) in the same IFD order: 3 gives 180, 6 gives 90,
// 8 gives 270, anything else, no entry or no EXIF data 0.
int exifOrientation(const QString &path);

// Latitude and longitude in decimal degrees (south and west negative) from the GPS IFD.
// False, with both out values untouched, unless both references (ASCII, zero-terminated)
// and both coordinates (at least three unsigned RATIONALs each) are present. A rational
// with denominator 0 counts as 0.
bool exifGpsPosition(const QString &path, double &latitude, double &longitude);

struct GpsPosition
{
    double latitude = 0;   // decimal degrees, south negative
    double longitude = 0;  // decimal degrees, west negative
};

// What one parse of a file's EXIF block gives, for callers that want more than one value
// (each field as the single readers above answer it), and the thumbnail the camera
// embedded in the block.
struct ExifInfo
{
    std::optional<DateFields> dateTimeOriginal;
    int orientation = 0;
    std::optional<GpsPosition> position;
    // Make, model, lens and exposure settings (core/camerainfo.h).
    CameraInfo camera;
    // The embedded JPEG thumbnail's bytes as stored, when the block holds one that lies
    // wholly inside it and starts like a JPEG; empty otherwise. Nothing more is checked:
    // whether it decodes, and whether it shows the picture, is for its user to find out.
    QByteArray thumbnail;
};

// Opens the file by its exact bytes (core/filepath.h), reads its EXIF block once and
// closes it. The block is found in a JPEG, in the JPEG of a RAF file, in a TIFF or raw
// file and in a HEIF file's Exif item, by the file's first bytes; a HEIF file's
// orientation is left at 0, since its own transforms, which its decoder applies, turn its
// picture. A Canon CR3 gives the date of its CMT2 box and the orientation of its CMT1 box,
// and no position or thumbnail. A file that cannot be opened or holds no EXIF block gives
// the empty result. Pointers to IFDs already read, and pointers out of the block, are not
// followed. A block whose structure is not sound (core/tiffstructure.h: too many IFDs or
// entries, or entries that claim several times the data the block holds) gives only the
// date and orientation a bounded walk of IFD 0 and the EXIF IFD finds. The readers above
// read through the same parse.
ExifInfo readExifInfo(const QString &path);

// The same from a descriptor the caller opened and keeps owning. Reads with pread, so the
// descriptor's file position is left as it was and the caller can go on to read the
// file from where it stood. A negative descriptor gives the empty result.
ExifInfo readExifInfo(int fd);
