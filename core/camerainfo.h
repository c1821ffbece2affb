// What the slideshow's information overlay tells about a photo: the camera's settings
// from its EXIF block, and the texts they are written as.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct _ExifData;

// The camera and its settings as an EXIF block stores them; an empty text or 0 where the
// block has no usable value.
struct CameraInfo
{
    QString make;
    QString model;
    QString lens;
    // The exposure time as stored, numerator and denominator (1/250 stays 1/250).
    quint32 exposureNumerator = 0;
    quint32 exposureDenominator = 0;
    double fNumber = 0;
    int iso = 0;
    double focalLength = 0; // millimetres
};

// The fields from parsed EXIF data (libexif's). Texts are cut at their first zero byte,
// rid of control characters and blanks at either end and held to 100 characters, so a
// damaged block cannot fill the screen; a value of the wrong format or size counts as
// absent. A null pointer gives the empty result.
CameraInfo cameraInfoFromExif(const _ExifData *data);

// The model alone where it begins with the make's first word ("NIKON D40" of "NIKON
// CORPORATION"), else make and model ("Apple iPhone 5"); either alone where the other is
// missing.
QString cameraText(const QString &make, const QString &model);
// "1/250 s" below a second where the time is one over a whole number, else "0.4 s",
// "2 s", "2.5 s"; empty for none (a zero denominator or numerator).
QString exposureTimeText(quint32 numerator, quint32 denominator);
// "f/2.8", "f/8"; empty for 0 or less.
QString apertureText(double fNumber);
// "ISO 400"; empty for 0 or less.
QString isoText(int iso);
// "35 mm", "4.2 mm"; empty for 0 or less.
QString focalLengthText(double millimetres);
// "6000 × 4000"; empty unless both are positive.
QString pictureSizeText(int width, int height);
// In decimal units, as the desktop's file managers count: "512 bytes", "1 byte",
// "4.2 MB", "1.0 GB"; empty for a negative size.
QString fileSizeText(qint64 bytes);
// "47.62717° N, 122.33733° W" (five decimals: about a metre).
QString gpsText(double latitude, double longitude);

// The overlay's lines, in this order, each left out where it is empty: camera, lens, the
// exposure settings on one line ("1/250 s  f/2.8  ISO 400  35 mm"), picture size, file
// size, GPS position.
QStringList informationLines(const CameraInfo &camera, int width, int height, qint64 fileSize,
                             const std::optional<std::pair<double, double>> &position);
