// HEIF pictures (HEIC from phones, AVIF) for the picture reader.
#pragma once

#include "common/picturereader.h"

#include <QByteArray>

class QIODevice;

// Whether a file starting with these bytes (its first 12 at least) is a HEIF file that
// holds a still picture: HEIC, HEIF or AVIF, by the brands of its ftyp box.
bool isHeifFile(const QByteArray &head);

// Reads the primary picture of an open HEIF file, turned and cropped as the file's own
// transforms say (irot, imir, clap: the EXIF orientation a HEIF file may also hold is not
// applied on top), fitted to the request as readPicture() does. For FitInside and Cover a
// thumbnail picture the file holds serves when it has the picture's shape and is at least
// as large as asked. Its size is checked before anything is decoded: more than 400
// megapixels gives TooLarge. Orientation is always 0, the picture coming out upright.
// Safe to call from several threads at once.
Picture readHeifPicture(QIODevice &file, const PictureRequest &request);
