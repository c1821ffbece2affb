#include "core/filename.h"

#include <QChar>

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
