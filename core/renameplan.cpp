// Rename plans: the old and new names of every name edit, computed without touching disk.
#include "core/renameplan.h"

#include "core/datepattern.h"
#include "core/filename.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QTime>
#include <QThread>
#include <QtNumeric>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Collects a plan and keeps its promise: no old name twice, no new name twice. The first
// name to claim a new name keeps it; a later one is skipped with the reason. Each name is
// hashed once on its way in.
class PlanBuilder
{
public:
    explicit PlanBuilder(qsizetype expected = 0)
    {
        m_oldNames.reserve(expected);
        m_ownerOfNewName.reserve(expected);
        m_plan.oldNames.reserve(expected);
        m_plan.newNames.reserve(expected);
    }

    enum class Outcome { Added, OldNameListed, NewNameTaken };

    // Adds the rename unless the old name is in the plan already or the new name is
    // another's; then the plan stays as it was and nothing is reported.
    Outcome tryAdd(const QString &oldName, QString newName)
    {
        const qsizetype oldCount = m_oldNames.size();
        m_oldNames.insert(oldName);
        if (m_oldNames.size() == oldCount)
            return Outcome::OldNameListed;
        const qsizetype newCount = m_ownerOfNewName.size();
        QString &owner = m_ownerOfNewName[newName];
        if (m_ownerOfNewName.size() == newCount) {
            m_oldNames.remove(oldName);
            return Outcome::NewNameTaken;
        }
        owner = oldName;
        m_plan.oldNames << oldName;
        m_plan.newNames << std::move(newName);
        return Outcome::Added;
    }

    void add(const QString &oldName, QString newName)
    {
        switch (tryAdd(oldName, newName)) {
        case Outcome::Added:
            break;
        case Outcome::OldNameListed:
            skip(oldName, QStringLiteral("the name is listed more than once"));
            break;
        case Outcome::NewNameTaken:
            skip(oldName, QStringLiteral("its new name %1 is already the new name of %2")
                              .arg(newName, m_ownerOfNewName.value(newName)));
            break;
        }
    }

    void skip(const QString &name, const QString &reason) { m_plan.skipped.append({name, reason}); }

    RenamePlan take() { return std::move(m_plan); }
    qsizetype size() const { return m_plan.oldNames.size(); }

private:
    RenamePlan m_plan;
    QSet<QString> m_oldNames;
    QHash<QString, QString> m_ownerOfNewName;
};

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Why the six fields are no moment that can be shifted, or an empty text when they are one.
QString notARealMoment(const DateFields &date)
{
    if (!QDate::isValid(date.year, date.month, date.day)) {
        return QStringLiteral("the name's date %1-%2-%3 is not a real calendar date")
            .arg(date.year).arg(twoDigits(date.month), twoDigits(date.day));
    }
    if (!QTime::isValid(date.hour, date.minute, date.second)) {
        return QStringLiteral("the name's time %1:%2:%3 is not a real time of day")
            .arg(twoDigits(date.hour), twoDigits(date.minute), twoDigits(date.second));
    }
    return {};
}

// Seconds since the epoch of a local clock time. A clock time that the local clock
// skipped (the hour lost in spring) is read as the clock before the change would have
// shown it, as a camera that was not yet moved forward does: 02:30 is 03:30 after the
// change. Nothing when the date lies beyond what the clock can represent.
std::optional<qint64> localSecsSinceEpoch(const QDate &date, const QTime &time)
{
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local.toSecsSinceEpoch();
    const QDateTime asUtc(date, time, Qt::UTC);
    if (!asUtc.isValid())
        return std::nullopt;
    // The nearest earlier clock time that did exist carries the offset from before the
    // change; gaps last an hour or less almost everywhere, a whole day at the most.
    for (int hours = 1; hours <= 48; ++hours) {
        const QDateTime earlier = asUtc.addSecs(-3600 * hours);
        const QDateTime before(earlier.date(), earlier.time(), Qt::LocalTime);
        if (before.isValid())
            return asUtc.toSecsSinceEpoch() - before.offsetFromUtc();
    }
    return std::nullopt;
}

// Reads the date of every group's head (an empty group has none to read) into dates, by
// index, with fallback where reader cannot read it (marked in usedFallback). The reads are
// independent and mostly wait for the file system, so a large selection is read on several
// threads at once. The index of the first head in group order whose date cannot be read,
// or -1.
qsizetype readHeadDates(const QString &folderPath, const QList<QStringList> &groups, DateReader reader,
                        DateReader fallback, std::vector<DateFields> &dates, std::vector<char> &usedFallback)
{
    const qsizetype count = groups.size();
    dates.assign(size_t(count), DateFields());
    usedFallback.assign(size_t(count), 0);
    if (!reader) {
        for (qsizetype i = 0; i < count; ++i) {
            if (!groups.at(i).isEmpty())
                return i;
        }
        return -1;
    }
    // Made once here: the threads below only read it.
    QString prefix = QDir(folderPath).path();
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');

    std::vector<char> read(size_t(count), 1);
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    // Heads are handed out in order and a thread ends the head it took before it stops,
    // so every head before a failed one has been read when all threads are done.
    const auto work = [&] {
        for (qsizetype i; !failed.load() && (i = next.fetch_add(1)) < count;) {
            const QStringList &group = groups.at(i);
            if (group.isEmpty() || reader(prefix + group.first(), dates[size_t(i)]))
                continue;
            if (fallback && fallback(prefix + group.first(), dates[size_t(i)])) {
                usedFallback[size_t(i)] = 1;
                continue;
            }
            read[size_t(i)] = 0;
            failed.store(true);
        }
    };
    // Below a few hundred heads the threads would cost more than they save.
    constexpr qsizetype headsPerThread = 256;
    const int threadCount = int(std::clamp<qsizetype>(count / headsPerThread, 1, std::max(1, QThread::idealThreadCount())));
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threadCount - 1));
    for (int t = 1; t < threadCount; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (...) {
            break; // no more threads to be had: those started read everything
        }
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
    const auto firstFailed = std::find(read.cbegin(), read.cend(), 0);
    return firstFailed == read.cend() ? -1 : qsizetype(firstFailed - read.cbegin());
}

} // namespace

QString dateSuffix(int index, int count)
{
    if (index < 0 || index >= count)
        return {};
    if (count <= 26)
        return QString(QChar(u'a' + index));
    // Every suffix of a longer run has the same number of letters, as few as the run
    // allows, so they sort in run order however the names are compared and stay short
    // enough for any file system even for thousands of files of one second.
    int width = 1;
    for (qint64 capacity = 26; capacity < count; capacity *= 26)
        ++width;
    QString suffix(width, u'a');
    for (int i = width - 1, rest = index; i >= 0; --i, rest /= 26)
        suffix[i] = QChar(u'a' + rest % 26);
    return suffix;
}

RenamePlan planRenameToDate(const QString &folderPath, const QList<QStringList> &groups,
                            DateReader reader, const QString &pattern, DateReader fallback)
{
    const qsizetype count = groups.size();
    std::vector<DateFields> dates;
    std::vector<char> usedFallback;
    if (const qsizetype failed = readHeadDates(folderPath, groups, reader, fallback, dates, usedFallback);
        failed >= 0) {
        RenamePlan plan;
        plan.error = QStringLiteral("Date not found for ") + groups.at(failed).first();
        return plan;
    }
    QStringList dateTexts;
    dateTexts.reserve(count);
    std::vector<int> indexInDate(size_t(count), 0); // how many heads before it share its date
    QHash<QString, int> countOfDate;
    countOfDate.reserve(count);
    qsizetype names = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QStringList &group = groups.at(i);
        if (group.isEmpty())
            continue;
        names += group.size();
        dateTexts << formatDateName(pattern, dates[size_t(i)]);
        indexInDate[size_t(i)] = countOfDate[dateTexts.constLast()]++;
    }

    // Equal dates are lettered across the whole selection, not only between neighbours:
    // two heads of one second apart in file order would otherwise get the same name.
    PlanBuilder builder(names);
    QList<int> headRows;
    QStringList rowDateTexts;
    QStringList tails;
    headRows.reserve(names);
    rowDateTexts.reserve(names);
    tails.reserve(names);
    qsizetype dated = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QStringList &group = groups.at(i);
        if (group.isEmpty())
            continue;
        const QString &dateText = dateTexts.at(dated++);
        const int sharing = countOfDate.value(dateText);
        const QString stem = sharing > 1 ? dateText + dateSuffix(indexInDate[size_t(i)], sharing) : dateText;
        const int headRow = int(builder.size());
        for (const QString &name : group) {
            const QString extension = lowerCased(extensionOf(name));
            // Lower-casing the extension can make two members alike ("IMG_1.jpg",
            // "img_1.JPG"); the later one is numbered rather than left to clash.
            QString tail = extension;
            PlanBuilder::Outcome outcome = builder.tryAdd(name, stem + tail);
            for (int number = 2; outcome == PlanBuilder::Outcome::NewNameTaken; ++number) {
                tail = QLatin1Char('-') + QString::number(number) + extension;
                outcome = builder.tryAdd(name, stem + tail);
            }
            if (outcome == PlanBuilder::Outcome::OldNameListed) {
                builder.skip(name, QStringLiteral("the name is listed more than once"));
                continue;
            }
            headRows << headRow;
            rowDateTexts << dateText;
            tails << tail;
        }
    }
    RenamePlan plan = builder.take();
    plan.headRows = std::move(headRows);
    plan.dateTexts = std::move(rowDateTexts);
    plan.tails = std::move(tails);
    for (qsizetype i = 0; i < count; ++i) {
        if (usedFallback[size_t(i)]) {
            for (const QString &name : groups.at(i))
                plan.fromFallback.insert(name);
        }
    }
    return plan;
}

RenamePlan planTicked(const RenamePlan &plan, const QList<bool> &ticked)
{
    const qsizetype rows = qMin(plan.oldNames.size(), plan.newNames.size());
    const bool grouped = plan.headRows.size() == rows;
    const bool lettered = grouped && plan.dateTexts.size() == rows && plan.tails.size() == rows;
    const auto runs = [&](qsizetype row) {
        const qsizetype head = grouped ? plan.headRows.at(row) : row;
        return ticked.value(head, true);
    };

    // How many running groups share each date, and the place of each among them.
    QHash<QString, int> groupsOfDate;
    std::vector<int> placeInDate(size_t(rows), 0);
    if (lettered) {
        for (qsizetype row = 0; row < rows; ++row) {
            if (plan.headRows.at(row) == row && runs(row))
                placeInDate[size_t(row)] = groupsOfDate[plan.dateTexts.at(row)]++;
        }
    }

    RenamePlan part;
    part.skipped = plan.skipped;
    part.fromFallback = plan.fromFallback;
    QHash<int, int> newHeadRow; // the plan's head row -> its row in the part
    for (qsizetype row = 0; row < rows; ++row) {
        if (!runs(row))
            continue;
        part.oldNames << plan.oldNames.at(row);
        if (grouped) {
            const int head = plan.headRows.at(row);
            if (!newHeadRow.contains(head))
                newHeadRow.insert(head, int(part.oldNames.size() - 1));
            part.headRows << newHeadRow.value(head);
        }
        if (!lettered) {
            part.newNames << plan.newNames.at(row);
            continue;
        }
        const int head = plan.headRows.at(row);
        const QString &dateText = plan.dateTexts.at(row);
        const int sharing = groupsOfDate.value(dateText);
        const QString stem = sharing > 1 ? dateText + dateSuffix(placeInDate[size_t(head)], sharing) : dateText;
        part.newNames << stem + plan.tails.at(row);
        part.dateTexts << dateText;
        part.tails << plan.tails.at(row);
    }
    return part;
}

RenamePlan planRenameToDate(const QString &folderPath, const QStringList &heads,
                            const QMap<QString, QStringList> &groups, DateReader reader,
                            const QString &pattern, DateReader fallback)
{
    QList<QStringList> byHead;
    byHead.reserve(heads.size());
    for (const QString &head : heads) {
        const auto group = groups.constFind(head);
        byHead << (group == groups.cend() || group->isEmpty() ? QStringList{head} : *group);
    }
    return planRenameToDate(folderPath, byHead, reader, pattern, fallback);
}

RenamePlan planAppend(const QStringList &names, const QString &text, int patternLength)
{
    PlanBuilder builder(names.size());
    for (const QString &name : names) {
        const qsizetype dot = extensionDot(name);
        if (dot < 0 || dot < patternLength)
            builder.add(name, name + text);
        else
            builder.add(name, name.left(dot) + text + name.mid(dot));
    }
    return builder.take();
}

RenamePlan planReplace(const QStringList &names, int patternLength, const QString &search,
                       const QString &replacement, Qt::CaseSensitivity cs)
{
    PlanBuilder builder(names.size());
    if (search.isEmpty())
        return builder.take();
    const DatePartSplitter splitter(DatePartExpression::DatePartRestExtension, patternLength);
    for (const QString &name : names) {
        QStringList parts = splitter.split(name); // date part, middle, extension
        if (parts.isEmpty() || !parts.at(1).contains(search, cs))
            continue;
        parts[1].replace(search, replacement, cs);
        builder.add(name, parts.join(QString()));
    }
    return builder.take();
}

std::optional<qint32> shiftSeconds(qint64 days, qint64 hours, qint64 minutes, qint64 seconds)
{
    qint64 fromDays, fromHours, fromMinutes, total;
    if (qMulOverflow(days, qint64(86400), &fromDays) || qMulOverflow(hours, qint64(3600), &fromHours)
        || qMulOverflow(minutes, qint64(60), &fromMinutes)
        || qAddOverflow(fromDays, fromHours, &total) || qAddOverflow(total, fromMinutes, &total)
        || qAddOverflow(total, seconds, &total)) {
        return std::nullopt;
    }
    if (total < std::numeric_limits<qint32>::min() || total > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(total);
}

RenamePlan planShift(const QStringList &names, const QString &pattern, qint32 seconds)
{
    PlanBuilder builder(names.size());
    // The rest: all that follows the date part, empty for a name that is no longer.
    const DatePartSplitter splitter(DatePartExpression::AfterDatePart, int(pattern.size()));
    for (const QString &name : names) {
        DateFields date;
        if (!parseDateName(name, pattern, date)) {
            builder.skip(name, QStringLiteral("the name does not start with a date in the pattern %1").arg(pattern));
            continue;
        }
        if (const QString problem = notARealMoment(date); !problem.isEmpty()) {
            builder.skip(name, problem);
            continue;
        }
        // Elapsed time, not clock time: through UTC, so a daylight-saving change on the
        // way shows in the written clock time. A clock time in the spring gap lands on the
        // same moment as one an hour later; the clash this causes is caught by the builder.
        const std::optional<qint64> start = localSecsSinceEpoch(
            QDate(date.year, date.month, date.day), QTime(date.hour, date.minute, date.second));
        const QDateTime shifted = start
            ? QDateTime::fromSecsSinceEpoch(*start + seconds, Qt::LocalTime)
            : QDateTime();
        // A year before 1 has no digits a pattern could write without losing its sign.
        if (!shifted.isValid() || shifted.date().year() < 1) {
            builder.skip(name, QStringLiteral("the shifted date lies outside the years a name can hold"));
            continue;
        }
        const QDate day = shifted.date();
        const QTime time = shifted.time();
        const DateFields moved{day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second()};
        builder.add(name, formatDateName(pattern, moved) + splitter.split(name).value(0));
    }
    return builder.take();
}

RenamePlan planConvertPattern(const QStringList &names, const QString &fromPattern,
                              const QString &toPattern)
{
    PlanBuilder builder(names.size());
    const int length = int(fromPattern.size());
    const DatePartSplitter withExtension(DatePartExpression::DatePartOptRestExtension, length);
    const DatePartSplitter withoutExtension(DatePartExpression::AfterDatePart, length);
    for (const QString &name : names) {
        DateFields date;
        if (!parseDateName(name, fromPattern, date)) {
            builder.skip(name, QStringLiteral("the name does not start with a date in the pattern %1").arg(fromPattern));
            continue;
        }
        // Rest and extension are carried over as they stand. A name without extension
        // keeps all that follows its date part instead of losing it.
        const QStringList parts = withExtension.split(name);
        const QString rest = parts.isEmpty() ? withoutExtension.split(name).value(0)
                                             : parts.at(1) + parts.at(2);
        builder.add(name, formatDateName(toPattern, date) + rest);
    }
    return builder.take();
}

QString previewLine(const QString &oldName, const QString &newName, const QString &note)
{
    return oldName + QStringLiteral(" -> ") + newName + (note.isEmpty() ? QString() : QStringLiteral("  ") + note);
}
