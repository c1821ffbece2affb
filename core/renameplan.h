// Rename plans: the old and new names of every name edit, computed without touching disk.
#pragma once

#include "core/capturedate.h"

#include <QList>
#include <QMap>
#include <QSet>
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
    // Rename to date with a fallback reader: the old names (heads and their groups) whose
    // date came from the fallback, for the preview to say so.
    QSet<QString> fromFallback;

    // How the rows hang together, so that a preview can leave some of them out
    // (planTicked). headRows[i] is the row of the head of row i's group; a group's rows
    // follow its head. A rename to date also keeps, per row, the date part its letter
    // follows (dateTexts) and what follows the letter (tails: "-2" where a group needs it,
    // and the extension). Empty lists: every row is a group of its own and no new name
    // depends on another row.
    QList<int> headRows;
    QStringList dateTexts;
    QStringList tails;

    bool isValid() const { return error.isEmpty(); }
};

// The part of plan that runs when only some rows are ticked: a row runs when the head of
// its group is ticked (ticked[headRow]; a group is renamed together or not at all), rows
// missing from ticked count as ticked. Equal dates are lettered again among the groups
// that run, as planRenameToDate letters them, so a date left with one group loses its
// letter. The result keeps the plan's order and its row structure; skipped and
// fromFallback are carried over.
RenamePlan planTicked(const RenamePlan &plan, const QList<bool> &ticked);

// Rename to date. heads are the selected heads in file order, groups maps each head to
// its group's names (head first; a lone name maps to itself). The date of a group is read
// from its head with reader (absolute path made from folderPath) and written with pattern;
// every name of the group gets date + letter + its own extension in lower case. Heads
// with equal dates get the letters a, b, c ... in file order, neighbours or not (see
// dateSuffix); a date that occurs once gets none. Two names of one group that would get
// the same new name ("IMG_1.jpg" and "img_1.JPG") are told apart by "-2", "-3" ... before
// the extension of the later one. A head whose date cannot be read makes the whole plan
// invalid with error "Date not found for " + name (the first such head in order), and no
// names at all. For a large selection reader is called from several threads at once, so
// it must be safe to call so (the readers of core/capturedate.h are: they share nothing).
// With a fallback reader, a head whose date reader cannot read is read by the fallback
// instead (its names listed in fromFallback); only a head that neither reads stops the plan.
RenamePlan planRenameToDate(const QString &folderPath, const QStringList &heads,
                            const QMap<QString, QStringList> &groups, DateReader reader,
                            const QString &pattern, DateReader fallback = nullptr);

// The same with the groups themselves in the file order of their heads (each head first),
// so that no head is looked up by name; an empty group is left out.
RenamePlan planRenameToDate(const QString &folderPath, const QList<QStringList> &groups,
                            DateReader reader, const QString &pattern, DateReader fallback = nullptr);

// A line of the "Rename files" preview, the same in the window and on the command line:
// "old -> new", then two spaces and the note when there is one ("(file date)").
QString previewLine(const QString &oldName, const QString &newName, const QString &note = {});

// The suffix of the index-th of count heads that share one date (count >= 2): "a".."z"
// for up to 26; a longer run gives every head the same number of letters, as few as the
// run allows ("aa", "ab" ... "zz", then "aaa" ...), so the suffixes stay distinct and sort
// in run order. Empty when index is not in 0 .. count - 1.
QString dateSuffix(int index, int count);

// Appends text just before each name's extension; a name without extension takes the
// text at its end. patternLength is the length of the date part the names start with: a
// dot inside it starts no extension, so "2014.11.29-13.05.07" (no extension) becomes
// "2014.11.29-13.05.07-Paris", not "2014.11.29-13.05-Paris.07". An empty text plans every
// name onto itself.
RenamePlan planAppend(const QStringList &names, const QString &text, int patternLength = 0);

// Replaces every occurrence of search in the part between the date part (the first
// patternLength characters) and the extension. Names whose middle does not contain the
// search text, or that have nothing between date part and extension, are left out (not
// reported: they are simply not part of the batch); an empty search text leaves out all.
// Names that would end on the same new name: the later ones are skipped and reported.
RenamePlan planReplace(const QStringList &names, int patternLength, const QString &search,
                       const QString &replacement, Qt::CaseSensitivity cs);

// The shift in seconds of days, hours, minutes and seconds, or nothing when the total lies
// outside the signed 32-bit range.
std::optional<qint32> shiftSeconds(qint64 days, qint64 hours, qint64 minutes, qint64 seconds);

// Shifts the date in each name (read with pattern) by seconds of elapsed time: local time
// to UTC, add, back to local time, so a shift across a daylight-saving change moves the
// clock time by the shift plus or minus the change. A name whose date cannot be read, or
// is no real calendar date and time (31 February, second 75), is skipped and reported, as
// is a name whose shifted date ends on a new name the batch already holds or lies before
// year 1. A clock time the local clock skipped (the spring gap) is read as the clock before
// the change would have shown it: 02:30 is the moment of 03:30, so the two can clash.
RenamePlan planShift(const QStringList &names, const QString &pattern, qint32 seconds);

// Rewrites the date part of each name from one pattern to the other, keeping the rest and
// the extension (whose case is kept). A name without extension keeps all that follows its
// date part. A name that does not start with a date in fromPattern is skipped, and so is
// a name that would get the same new name as an earlier one (a pattern without seconds).
RenamePlan planConvertPattern(const QStringList &names, const QString &fromPattern,
                              const QString &toPattern);
