// The benchmark's capture-date section: raw files and videos, one by one and as a folder.
#pragma once

class QString;

// Prints the time to read the capture date of a raw file (NEF, Sony ARW, Canon CR3: target
// <= 50 us), of a camera AVI (<= 100 us), of an AVCHD stream and of a phone video (<= 1 ms),
// as processor time of the reading thread and as wall time, and the whole rename by
// capture date of 5,000 mixed files of all these kinds against the system-call floor of
// the same folder (target <= 1.5 x). base is an empty
// folder; ffmpeg makes the videos.
void captureDateFigures(const QString &base);
