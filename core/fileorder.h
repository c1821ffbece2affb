// File order, the two lists of a folder, and grouping of companion files.
#pragma once

#include "core/folderlisting.h"

#include <QList>
#include <QString>
#include <QStringList>

// The order of every list of file names shown or processed: the lower-cased base name,
// then an audio file before the others, then the lower-cased extension; texts compare by
// UTF-16 code units. Names that compare equal have no defined order among themselves.
bool fileNameLessThan(const QString &a, const QString &b);

// The comparison key of one name, so that sorting costs one split per name instead of one
// per comparison, and one string.
struct FileOrderKey
{
    QString lowered;    // the name in lower case
    qsizetype dot = -1; // where the extension of lowered starts; -1 when it has none
    bool audio = false;

    // Lower-cased, empty when the name has no extension.
    QStringView base() const { return dot < 0 ? QStringView() : QStringView(lowered).left(dot); }
    // Lower-cased with its dot, empty when there is none.
    QStringView extension() const { return dot < 0 ? QStringView() : QStringView(lowered).mid(dot); }
};
FileOrderKey fileOrderKey(const QString &name);
bool operator<(const FileOrderKey &a, const FileOrderKey &b);

// Sorts in file order.
void sortFileNames(QStringList &names);

enum GroupingMode { NoGrouping = 0, ExactMatching = 1, NumberMatching = 2 };

// Gathers companions behind each JPEG head: with ExactMatching every other item whose
// base name equals the head's (letter case ignored), with NumberMatching every other item
// whose base name carries the same digits. Groups keep the head's position and their
// members in list order; an item taken into one group is not examined again. Each group
// is head first; with NoGrouping (or any other mode) every item stays a group of one.
// Runs in time linear in the number of items (plus sorting of equal keys).
QList<QStringList> groupFiles(const QStringList &items, int mode);

// The text an unrenamed group shows: its names joined by ":", head first. The lists are
// the truth; the text is for display only, so a name holding ":" is never split.
QString groupText(const QStringList &group);

// A folder's names sorted into work files (names that start with a date in the pattern)
// and unrenamed groups, both in file order. Names an interrupted batch left behind
// (Kestrune::isLeftoverName) belong to neither.
struct FolderLists
{
    QStringList workFiles;
    QList<QStringList> unrenamed;
};
FolderLists sortIntoLists(QStringList names, const QString &pattern, int groupingMode);
