#include "core/filename.h"

#include <QChar>
#include <QDir>

bool isExtensionChar(char32_t ucs4)
{
    if (ucs4 == U'_')
        return true;
    switch (QChar::category(ucs4)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

qsizetype extensionDot(QStringView name)
{
    // Walk back over extension characters (pairing surrogates) to the nearest dot.
    qsizetype i = name.size();
    while (i > 0) {
        const QChar c = name.at(i - 1);
        if (c == u'.')
            break;
        char32_t ucs4 = c.unicode();
        qsizetype width = 1;
        if (c.isLowSurrogate() && i >= 2 && name.at(i - 2).isHighSurrogate()) {
            ucs4 = QChar::surrogateToUcs4(name.at(i - 2), c);
            width = 2;
        }
        if (!isExtensionChar(ucs4))
            return -1;
        i -= width;
    }
    const qsizetype dot = i - 1;
    // Needs a dot, at least one character before it and at least one after it.
    if (dot < 1 || dot == name.size() - 1)
        return -1;
    return dot;
}

QString extensionOf(const QString &name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot);
}

QString baseOf(const QString &name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

namespace {

// Lower-cases an ASCII name by hand. Null when the name holds a character outside ASCII;
// the name itself, shared, when it holds no capital letter.
QString asciiLowerCased(const QString &name)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(name.constData());
    const qsizetype size = name.size();
    qsizetype firstCapital = -1;
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i] >= 0x80)
            return QString();
        if (firstCapital < 0 && units[i] >= u'A' && units[i] <= u'Z')
            firstCapital = i;
    }
    if (firstCapital < 0)
        return name; // a null name comes back null and takes the long way: no harm
    QString lowered = name;
    QChar *out = lowered.data();
    for (qsizetype i = firstCapital; i < size; ++i) {
        if (out[i] >= u'A' && out[i] <= u'Z')
            out[i] = QChar(out[i].unicode() + (u'a' - u'A'));
    }
    return lowered;
}

} // namespace

QString lowerCased(const QString &name)
{
    // In ASCII lower-casing and case folding both turn A..Z into a..z and nothing else.
    QString lowered = asciiLowerCased(name);
    return lowered.isNull() ? name.toLower() : lowered;
}

QString caseFolded(const QString &name)
{
    QString folded = asciiLowerCased(name);
    return folded.isNull() ? name.toCaseFolded() : folded;
}

FileNameProblem fileNameProblem(const QString &name)
{
    if (name.isEmpty())
        return FileNameProblem::Empty;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return FileNameProblem::Dot;
    if (name.contains(QLatin1Char('/')) || name.contains(QDir::separator()))
        return FileNameProblem::Separator;
    if (name.contains(QChar(0)))
        return FileNameProblem::Nul;
    return FileNameProblem::None;
}
