#include "core/placeholders.h"

#include "core/constants.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CommandReport", text);
}

QString parseHeading()
{
    return QStringLiteral("<b>") + tr("1. Parse arguments") + QStringLiteral("</b><br>");
}

} // namespace

std::optional<QString> expandPlaceholders(const QString &argumentTemplate,
                                          const PlaceholderValues &values, GpsReader readGps)
{
    using namespace Kestrune;
    QString latitude;
    QString longitude;
    if (argumentTemplate.contains(placeholderLatitude) || argumentTemplate.contains(placeholderLongitude)) {
        double lat = 0;
        double lon = 0;
        if (!readGps || !readGps(values.filePath, lat, lon))
            return std::nullopt;
        latitude = formatCoordinate(lat);
        longitude = formatCoordinate(lon);
    }
    const QRect &screen = values.screenGeometry;
    const std::optional<QString> width =
        values.imageSize ? std::optional(QString::number(values.imageSize->width())) : std::nullopt;
    const std::optional<QString> height =
        values.imageSize ? std::optional(QString::number(values.imageSize->height())) : std::nullopt;
    // A placeholder without a value (the picture's size when there is none) stays as written.
    const QList<std::pair<QLatin1StringView, std::optional<QString>>> replacements{
        {placeholderFilePath, QDir::toNativeSeparators(values.filePath)},
        {placeholderImgWidth, width},
        {placeholderImgHeight, height},
        {placeholderLatitude, latitude},
        {placeholderLongitude, longitude},
        {placeholderScreenInd, QString::number(values.screenIndex)},
        {placeholderScreenX, QString::number(screen.left())},
        {placeholderScreenY, QString::number(screen.top())},
        {placeholderScreenWidth, QString::number(screen.width())},
        {placeholderScreenHeight, QString::number(screen.height())},
    };

    QString result;
    result.reserve(argumentTemplate.size());
    const QStringView text(argumentTemplate);
    qsizetype i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text.at(i) == u'<') {
            for (const auto &[placeholder, value] : replacements) {
                if (value && text.sliced(i).startsWith(placeholder)) {
                    result += *value;
                    i += placeholder.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            result += text.at(i++);
    }
    return result;
}

std::optional<QStringList> expandArguments(const QStringList &templates,
                                           const PlaceholderValues &values, GpsReader readGps)
{
    QStringList arguments;
    arguments.reserve(templates.size());
    for (const QString &argumentTemplate : templates) {
        std::optional<QString> argument = expandPlaceholders(argumentTemplate, values, readGps);
        if (!argument)
            return std::nullopt;
        arguments << *argument;
    }
    return arguments;
}

QString formatCoordinate(double degrees)
{
    return QString::number(degrees, 'f', 6);
}

QString displayArgument(const QString &text)
{
    bool blank = text.isEmpty();
    for (const QChar c : text)
        blank = blank || c.isSpace();
    if (!blank)
        return text.toHtmlEscaped() + u' ';
    // Rich text folds runs of white space into one blank; this span keeps them as typed.
    return QStringLiteral("\"<span style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</span>\" ");
}

QString commandReport(const QString &program, const QStringList &arguments, int exitCode)
{
    QString report = parseHeading() + tr("Ok") + QStringLiteral("<br>");
    report += QStringLiteral("<b>") + tr("2. Execute") + QStringLiteral("</b><br>");
    report += displayArgument(QDir::toNativeSeparators(program));
    for (const QString &argument : arguments)
        report += displayArgument(argument);
    report += QStringLiteral("<br><b>") + tr("3. Exit Code") + QStringLiteral("</b><br>") + QString::number(exitCode);
    return report;
}

QString noGpsReport()
{
    return parseHeading() + tr("fail");
}

int mostCoveringArea(const QRect &rect, const QList<QRect> &areas, int fallback)
{
    int best = fallback;
    qint64 bestCover = 0;
    for (int i = 0; i < areas.size(); ++i) {
        const QRect common = rect.intersected(areas.at(i));
        const qint64 cover = qint64(common.width()) * common.height();
        if (cover > bestCover) {
            best = i;
            bestCover = cover;
        }
    }
    return best;
}
