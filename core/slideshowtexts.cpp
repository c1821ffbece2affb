// The slideshow's texts over a picture: the date and the description.
#include "core/slideshowtexts.h"

#include "core/capturedate.h"
#include "core/settings.h"

#include <QDateTime>

SlideshowDate slideshowDate(const QString &name, const QString &path)
{
    SlideshowDate result;
    if (parseActiveDateName(name, result.date)) {
        result.patternLength = int(readSelectedDatePattern().size());
        return result;
    }
    for (const QString &pattern : readDatePatterns()) {
        if (parseDateName(name, pattern, result.date)) {
            result.patternLength = int(pattern.size());
            return result;
        }
    }
    result.date = {};
    if (captureDate(path, result.date))
        return result;
    result.date = {};
    if (!fileModifiedDate(path, result.date))
        result.date = {};
    return result;
}

QString withoutTimeZone(const QString &format)
{
    QString out;
    out.reserve(format.size());
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted; // a doubled quote, a literal one, toggles twice
            out += c;
            continue;
        }
        if (quoted || c != u't') {
            out += c;
            continue;
        }
        while (i + 1 < format.size() && format.at(i + 1) == u't')
            ++i;
        // The zone goes with the blanks before it, and with brackets left holding nothing.
        while (out.endsWith(u' '))
            out.chop(1);
        if (i + 1 < format.size() && ((out.endsWith(u'(') && format.at(i + 1) == u')')
                                      || (out.endsWith(u'[') && format.at(i + 1) == u']'))) {
            out.chop(1);
            ++i;
            while (out.endsWith(u' '))
                out.chop(1);
        }
    }
    return out.trimmed();
}

QString slideshowDateText(const DateFields &date, const QLocale &locale)
{
    const QDate day(date.year, date.month, date.day);
    const QTime time(date.hour, date.minute, date.second);
    const QDateTime moment(day, time);
    if (day.isValid() && time.isValid() && moment.isValid()) {
        const QString text = locale.toString(moment, withoutTimeZone(locale.dateTimeFormat(QLocale::LongFormat)));
        if (!text.isEmpty())
            return text;
    }
    return formatDateName(QString::fromLatin1(kDefaultDatePattern), date);
}

QStringList descriptionParts(const QString &name, int patternLength)
{
    if (patternLength < 0)
        return {};
    // The splitter, not a bare expression: a name that is not UTF-8 (a kept byte is a lone
    // surrogate) matches no expression at all, and "." takes a whole character outside the
    // basic plane where the pattern's length counts two units for it. For the same reason
    // the rest is cut by hand.
    const QStringList groups = DatePartSplitter(DatePartExpression::Description, patternLength).split(name);
    if (groups.isEmpty())
        return {};
    QString text = groups.first();
    const qsizetype firstDash = text.indexOf(u'-');
    if (firstDash < 0)
        return {};
    text.remove(0, firstDash + 1);
    // A final ".something" without "-" is a counter or a second extension, no word.
    const qsizetype lastDot = text.lastIndexOf(u'.');
    if (lastDot >= 0 && lastDot + 1 < text.size() && text.indexOf(u'-', lastDot) < 0)
        text.truncate(lastDot);
    return text.split(u'-');
}

QString changedDescription(const QStringList &lastParts, const QStringList &parts)
{
    qsizetype same = 0;
    while (same < lastParts.size() && same < parts.size() && lastParts.at(same) == parts.at(same))
        ++same;
    return parts.mid(same).join(QStringLiteral(" - "));
}
