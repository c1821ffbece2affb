// The benchmark's capture-date section: raw files and videos, one by one and as a folder.
#pragma once

class QString;

// Prints the time to read the capture date of a raw file (target <= 50 us) and of a phone
// video (target <= 1 ms), as processor time of the reading thread and as wall time, and
// the whole rename by capture date of 5,000 mixed files (JPEGs, raw files, MP4 videos)
// against the system-call floor of the same folder (target <= 2 x). base is an empty
// folder; ffmpeg makes the videos.
void captureDateFigures(const QString &base);
