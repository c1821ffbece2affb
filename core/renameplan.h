// Rename plans: the old and new names of every name edit, computed without touching disk.
#pragma once

#include "core/capturedate.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A planned batch. oldNames[i] becomes newNames[i]; skipped names were left out of the
// batch with a reason the user can read. No plan holds the same new name twice.
struct RenamePlan
{
    QStringList oldNames;
    QStringList newNames;
    struct Skipped
    {
        QString name;
        QString reason;
    };
    QList<Skipped> skipped;
    // Set when the plan must not run at all (rename to date: a head without a date).
    QString error;

    bool isValid() const { return error.isEmpty(); }
};

// Rename to date. heads are the selected heads in file order, groups maps each head to
// its group's names (head first; a lone name maps to itself). The date of a group is read
// from its head with reader (absolute path made from folderPath) and written with pattern;
// every name of the group gets date + letter + its own extension in lower case. Heads
// with equal dates get the letters a, b, c ... in file order, neighbours or not; a run of
// more than 26 goes on so that the suffixes stay unique and sort in order. A head whose
// date cannot be read makes the whole plan invalid with error "Date not found for " + name.
RenamePlan planRenameToDate(const QString &folderPath, const QStringList &heads,
                            const QMap<QString, QStringList> &groups, DateReader reader,
                            const QString &pattern);

// The suffix of the index-th of count heads that share one date (count >= 2): "a".."z"
// for up to 26, a longer run continues so that the suffixes stay distinct and in order.
QString dateSuffix(int index, int count);

// Appends text just before each name's extension; a name without extension takes the
// text at its end.
RenamePlan planAppend(const QStringList &names, const QString &text);

// Replaces every occurrence of search in the part between the date part (the first
// patternLength characters) and the extension. Names whose middle does not contain the
// search text, or that have nothing between date part and extension, are left out (not
// reported: they are simply not part of the batch).
RenamePlan planReplace(const QStringList &names, int patternLength, const QString &search,
                       const QString &replacement, Qt::CaseSensitivity cs);

// The shift in seconds of days, hours, minutes and seconds, or nothing when the total lies
// outside the signed 32-bit range.
std::optional<qint32> shiftSeconds(qint64 days, qint64 hours, qint64 minutes, qint64 seconds);

// Shifts the date in each name (read with pattern) by seconds of elapsed time: local time
// to UTC, add, back to local time, so a shift across a daylight-saving change moves the
// clock time by the shift plus or minus the change. A name whose date cannot be read, or
// is no real calendar date and time (31 February, second 75), is skipped and reported.
RenamePlan planShift(const QStringList &names, const QString &pattern, qint32 seconds);

// Rewrites the date part of each name from one pattern to the other, keeping the rest and
// the extension (whose case is kept). A name without extension keeps all that follows its
// date part. A name that does not start with a date in fromPattern is skipped.
RenamePlan planConvertPattern(const QStringList &names, const QString &fromPattern,
                              const QString &toPattern);
