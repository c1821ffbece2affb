// The settings store: every key, default and list layout the program remembers.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

// The one settings object of the process (organization "Ostrelund", application
// "Kestrune", native format, per-user scope), made on first use. Tests switch
// QStandardPaths to test mode before the first call, so the real user's file is never
// touched.
QSettings &settingsStore();
// Why the store started from the defaults instead of the user's file (a FIFO, a device or
// a folder in its place), in words for the user; empty when it reads the file as usual.
// Also written once to the log when the store is made.
QString settingsStoreProblem();

bool readHideStartMessage();
void writeHideStartMessage(bool value);

// The sizes the main GUI settings accept, in pixels. While a number is being typed the
// store may hold anything below the smallest (an emptied field stores 0), so whatever draws
// with a size reads it through the bounded readers below.
inline constexpr int minImageIconSize = 25;
inline constexpr int maxImageIconSize = 200;
inline constexpr int minFirstAndLastImageSize = 100;
inline constexpr int maxFirstAndLastImageSize = 500;

int readImageIconSize();           // "mainGui/imageIconSize", 75 when absent
void writeImageIconSize(int size);
void resetImageIconSize();
bool hasImageIconSize();
// The stored thumbnail size held within minImageIconSize..maxImageIconSize; the store is
// left as it is.
int readBoundedImageIconSize();

int readFirstAndLastImageSize();   // "mainGui/firstAndLastImageSize", 200 when absent
void writeFirstAndLastImageSize(int size);
void resetFirstAndLastImageSize();
bool hasFirstAndLastImageSize();
// The stored first-and-last size held within minFirstAndLastImageSize..maxFirstAndLastImageSize.
int readBoundedFirstAndLastImageSize();

// The slideshow's automatic advance: seconds per file, "slideshow/advanceSeconds", 5 when
// absent or not a whole number; a stored number is held within 1..3600 (a hand-edited 0
// would flick through the folder, a huge one never move).
inline constexpr int minSlideshowAdvanceSeconds = 1;
inline constexpr int maxSlideshowAdvanceSeconds = 3600;
int readSlideshowAdvanceSeconds();
void writeSlideshowAdvanceSeconds(int seconds);

// The full pattern list: the built-in pattern, then the stored ones.
QStringList readDatePatterns();
// The active index into readDatePatterns(). An index stored outside the list (a
// hand-edited store) reads as 0, the built-in pattern, and is removed from the store, so
// that patterns added later do not make it point at one the user never chose.
int readSelectedDatePatternIndex();
void writeSelectedDatePatternIndex(int index); // 0 removes the key
QString readSelectedDatePattern();             // mends an index outside the list as above
void addDatePattern(const QString &pattern);
// Both take an index of a stored pattern (1 or more); the built-in pattern and indices
// beyond the list are left alone.
void editDatePattern(int index, const QString &pattern);
void removeDatePattern(int index);  // keeps the active pattern active, or the built-in one

QStringList readUserDefinedCommandKeys();
void readUserDefinedCommand(const QString &key, QString &name, QString &shortcut, QString &program,
                            QStringList &arguments);
void writeUserDefinedCommand(const QString &key, const QString &name, const QString &shortcut,
                             const QString &program, const QStringList &arguments);
QString addUserDefinedCommand(const QString &name, const QString &shortcut, const QString &program,
                              const QStringList &arguments);
// Also removes a record of that key that is not in the list. A key that could not name a
// record (empty, "list", or holding a slash) removes no group, so the key list survives.
void removeUserDefinedCommand(const QString &key);
void moveUserDefinedCommand(const QString &key, int offset);

QStringList readUserDefinedViewerKeys();
void readUserDefinedViewer(const QString &key, QString &filter, QString &program, QStringList &arguments);
void writeUserDefinedViewer(const QString &key, const QString &filter, const QString &program,
                            const QStringList &arguments);
QString addUserDefinedViewer(const QString &filter, const QString &program, const QStringList &arguments);
void removeUserDefinedViewer(const QString &key);  // as removeUserDefinedCommand
void moveUserDefinedViewer(const QString &key, int offset);

// Array primitives within the group open on settings. Writing removes the old array first,
// so nothing of a longer one stays; an empty name writes nothing. Reading takes only the
// elements that exist, in the order of their positions, so it takes time in proportion to
// what the store holds, whatever a hand-edited size or position says. The list ends at the
// last element present within the size. Missing elements before it read as empty texts,
// up to as many in all as there are elements present; a gap that would go beyond that
// closes instead, so a lone element at position 1,000,000 reads as a list of one.
void writeStringArray(QSettings &settings, const QString &name, const QStringList &list);
QStringList readStringArray(QSettings &settings, const QString &name);
