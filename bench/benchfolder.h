// Generated folders of camera-like files for the benchmark.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

// A small but real JPEG whose EXIF block holds DateTimeOriginal = date.
QByteArray jpegWithExifDate(const QDateTime &date, const QByteArray &body);

// A baseline JPEG body (everything after SOI) of a small picture, made once.
QByteArray smallJpegBody();

// What the JPEGs of a generated folder are like. Tiny: a 64 x 48 picture behind a small
// EXIF block, about 1.5 KB. Camera-sized: the head of a real camera photo (its EXIF block
// with maker note and thumbnail, its tables and the first 16 KiB of its image data, taken
// in turn from four multi-megapixel samples) in a file as long as the photo; the rest is a
// hole, which no reader of dates or names ever reaches, so that 20,000 of them fit in
// memory.
enum class JpegKind { Tiny, CameraSized };

// Fills folderPath with count JPEGs named IMG_00001.JPG ... (about one in eight taken in the
// same second as the one before) and a .wav companion beside every 20th. Returns the names,
// or nothing when camera-sized JPEGs are asked for and the samples cannot be read.
QStringList makeCameraFolder(const QString &folderPath, int count, JpegKind kind = JpegKind::Tiny);

// Removes a generated folder and everything in it.
void removeFolder(const QString &folderPath);

// Milliseconds since the timer started.
double msSince(const QElapsedTimer &timer);

// One line of figures: "N=  5000  what   12.3 ms   extra".
void row(int n, const char *what, double ms, const QString &extra = {});

// Prints one line.
void say(const QString &line);

// Reads every file of the folder once (up to 64 KiB of each), so that timings run on a
// warm cache.
void warm(const QString &folderPath);

// A JPEG of width x height (a gradient), for thumbnail timings.
bool writeTestJpeg(const QString &path, int width, int height);
