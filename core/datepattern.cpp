#include "core/datepattern.h"

#include "core/kregex.h"
#include "core/settings.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

std::atomic<int> yearOverride{0};

// The field a pattern letter stands for (year 0 to second 5), or -1 for an ordinary
// character.
int fieldIndex(QChar letter)
{
    switch (letter.unicode()) {
    case u'Y': return 0;
    case u'M': return 1;
    case u'D': return 2;
    case u'h': return 3;
    case u'm': return 4;
    case u's': return 5;
    default: return -1;
    }
}

int decimalDigits(qint64 value)
{
    int digits = 1;
    for (value = value < 0 ? -value : value; value >= 10; value /= 10)
        ++digits;
    return digits;
}

} // namespace

int DateClock::currentYear()
{
    const int pinned = yearOverride.load();
    if (pinned != 0)
        return pinned;
    // The local date costs a time zone conversion, and a folder's names are read by the ten
    // thousand: the year of the same second is asked only once. The year is stored before
    // its second, so whoever sees the second sees its year.
    static std::atomic<qint64> askedAt{std::numeric_limits<qint64>::min()};
    static std::atomic<int> year{0};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (askedAt.load() != now) {
        year.store(QDate::currentDate().year());
        askedAt.store(now);
    }
    return year.load();
}

void DateClock::setCurrentYearForTesting(int year)
{
    yearOverride.store(year);
}

QString formatDateName(const QString &pattern, const DateFields &date)
{
    // Work on absolute values in 64 bits: -2147483648 has no 32-bit absolute value.
    qint64 rest[6] = {date.year, date.month, date.day, date.hour, date.minute, date.second};
    for (qint64 &value : rest)
        value = value < 0 ? -value : value;
    QString result(pattern.size(), Qt::Uninitialized);
    for (qsizetype i = pattern.size() - 1; i >= 0; --i) {
        const QChar c = pattern.at(i);
        const int field = fieldIndex(c);
        if (field < 0) {
            result[i] = c;
            continue;
        }
        qint64 &value = rest[field];
        result[i] = QChar(u'0' + int(value % 10));
        value /= 10;
    }
    return result;
}

bool parseDateName(QStringView name, const QString &pattern, DateFields &date)
{
    date = DateFields();
    qint64 fields[6] = {};
    int yearDigits = 0;
    const qsizetype length = std::min(name.size(), pattern.size());
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = name.at(i);
        const QChar p = pattern.at(i);
        if (const int field = fieldIndex(p); field >= 0) {
            if (!c.isDigit())
                return false;
            qint64 &value = fields[field];
            value = value * 10 + c.digitValue();
            // A pattern with more letters than a 32-bit field holds reads no date.
            if (value > std::numeric_limits<int>::max())
                return false;
            if (p == u'Y')
                ++yearDigits;
        } else if (c != p) {
            return false;
        }
    }

    qint64 year = fields[0];
    const qint64 current = DateClock::currentYear();
    if (yearDigits < decimalDigits(current)) {
        qint64 power = 1;
        for (int k = 0; k < yearDigits; ++k)
            power *= 10;
        const qint64 remainder = current % power;
        if (current != remainder) {
            const qint64 read = year;
            year += current - remainder;
            if (read > remainder)
                year -= power;
        }
    }

    const qint64 month = fields[1], day = fields[2], hour = fields[3], minute = fields[4];
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59)
        return false;
    date.year = int(year);
    date.month = int(month);
    date.day = int(day);
    date.hour = int(hour);
    date.minute = int(minute);
    date.second = int(fields[5]);
    return true;
}

bool parseActiveDateName(QStringView name, DateFields &date)
{
    return parseDateName(name, readSelectedDatePattern(), date);
}

QString datePartExpression(DatePartExpression kind, int patternLength)
{
    const QString n = QString::number(patternLength);
    const QString ext = QStringLiteral(R"(\.%1+)").arg(QLatin1StringView(kWordClass));
    switch (kind) {
    case DatePartExpression::DatePartRestExtension:
        return QStringLiteral("^(.{%1})(.+)(%2)\\z").arg(n, ext);
    case DatePartExpression::AfterDatePart:
        return QStringLiteral("^.{%1}(.+)\\z").arg(n);
    case DatePartExpression::DatePartOptRestExtension:
        return QStringLiteral("^(.{%1})(.*)(%2)\\z").arg(n, ext);
    case DatePartExpression::Description:
        return QStringLiteral("^.{%1}(.+)%2\\z").arg(n, ext);
    }
    return {};
}

DatePartSplitter::DatePartSplitter(DatePartExpression kind, int patternLength)
    : m_expression(kregex(datePartExpression(kind, std::max(patternLength, 0))))
    , m_patternLength(patternLength)
{
}

QStringList DatePartSplitter::split(const QString &name) const
{
    if (m_patternLength < 0)
        return {};
    // The expression engine reads whole code points, and matches nothing at all in text
    // that is not valid UTF-16 (a lone surrogate, as a kept byte is). So it sees a copy
    // of the same length: every surrogate of the date part, and every lone one, becomes
    // one U+FFFD, which "." matches and the extension class does not; the groups' places
    // then hold in the name itself.
    const QChar *units = name.constData();
    const qsizetype size = name.size();
    qsizetype first = 0;
    while (first < size && !units[first].isSurrogate())
        ++first;
    QString copy;
    if (first < size) {
        copy = name;
        QChar *out = copy.data();
        for (qsizetype i = first; i < size; ++i) {
            if (!out[i].isSurrogate())
                continue;
            if (i >= m_patternLength && out[i].isHighSurrogate() && i + 1 < size && out[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    const QRegularExpressionMatch found = m_expression.match(first < size ? copy : name);
    if (!found.hasMatch())
        return {};
    QStringList groups;
    const int count = m_expression.captureCount();
    groups.reserve(count);
    for (int group = 1; group <= count; ++group)
        groups << name.mid(found.capturedStart(group), found.capturedLength(group));
    return groups;
}
