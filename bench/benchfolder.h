// Generated folders of camera-like files for the benchmark.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// A small but real JPEG whose EXIF block holds DateTimeOriginal = date.
QByteArray jpegWithExifDate(const QDateTime &date, const QByteArray &body);

// A baseline JPEG body (everything after SOI) of a small picture, made once.
QByteArray smallJpegBody();

// Fills folderPath with count JPEGs named IMG_00001.JPG ... (about one in eight taken in the
// same second as the one before) and a .wav companion beside every 20th. Returns the names.
QStringList makeCameraFolder(const QString &folderPath, int count);

// A JPEG of width x height (a gradient), for thumbnail timings.
bool writeTestJpeg(const QString &path, int width, int height);
