// The benchmark's hostile section: EXIF blocks and a picture crafted to make a reader slow.
#pragma once

class QString;

// Prints the worst read of a progressive JPEG of 5,000 scans by each picture reader
// (target <= 50 ms), the worst and median EXIF read time of each crafted file and the worst over the
// set (target <= 50 ms), then runs the thumbnail list over a folder of 50 such files with
// picture bodies and prints its longest step (target <= 200 ms). base is an empty folder.
void hostileFigures(const QString &base);
