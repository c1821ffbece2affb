// Which files a user-defined viewer takes, and the name patterns that collect the slideshow.
#pragma once

#include <QString>
#include <QStringList>

// One file-name wildcard against a whole name, letter case ignored: "*" stands for any
// run of characters (none too), "?" for exactly one, and "[set]" for one character of
// the set, "[^set]" for one outside it; a set may hold ranges ("a-z"), and a "]" right
// after "[" or "[^" is a member. There is no escape character, and a "[" without its
// "]" stands for itself. Characters are Unicode code points; a byte of a name that is not
// UTF-8 (a lone surrogate) is one character. Never slower than name times pattern length.
bool matchesWildcard(const QString &fileName, const QString &pattern);

// A viewer's filter is split at every ";" into patterns, empty ones included and nothing
// trimmed: true when any of them matches the name. An empty piece matches only an empty
// name, which no file has.
bool matchesViewerFilter(const QString &fileName, const QString &filter);

// The key of the first viewer in the stored order whose filter matches the name; empty
// when none does. The viewers are read from the settings at every call.
QString viewerForFile(const QString &fileName);

// The patterns that collect the slideshow's files: "*" and each image, video and audio
// extension (each table in its order), then every viewer's filter pieces in the stored
// order, empty pieces included. Duplicates stay.
QStringList slideshowNameFilters();
