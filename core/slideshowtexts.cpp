// The slideshow's texts over a picture: the date and the description.
#include "core/slideshowtexts.h"

#include "core/capturedate.h"
#include "core/kregex.h"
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

QString slideshowDateText(const DateFields &date, const QLocale &locale)
{
    const QDate day(date.year, date.month, date.day);
    const QTime time(date.hour, date.minute, date.second);
    const QDateTime moment(day, time);
    if (day.isValid() && time.isValid() && moment.isValid()) {
        const QString text = locale.toString(moment, QLocale::LongFormat);
        if (!text.isEmpty())
            return text;
    }
    return formatDateName(QString::fromLatin1(kDefaultDatePattern), date);
}

QStringList descriptionParts(const QString &name, int patternLength)
{
    if (patternLength < 0)
        return {};
    static const QRegularExpression upToFirstDash = kregex(QStringLiteral("^[^-]*-"));
    static const QRegularExpression lastDotWord = kregex(QStringLiteral(R"((?:\.[^-\.]+)?\z)"));
    const QRegularExpressionMatch match =
        kregex(datePartExpression(DatePartExpression::Description, patternLength)).match(name);
    if (!match.hasMatch())
        return {};
    QString text = match.captured(1);
    if (!text.contains(u'-'))
        return {};
    text.remove(upToFirstDash);
    text.remove(lastDotWord);
    return text.split(u'-');
}

QString changedDescription(const QStringList &lastParts, const QStringList &parts)
{
    qsizetype same = 0;
    while (same < lastParts.size() && same < parts.size() && lastParts.at(same) == parts.at(same))
        ++same;
    return parts.mid(same).join(QStringLiteral(" - "));
}
