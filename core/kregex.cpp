#include "core/kregex.h"

QRegularExpression kregex(const QString &pattern, Qt::CaseSensitivity cs)
{
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption
                                                 | QRegularExpression::UseUnicodePropertiesOption;
    if (cs == Qt::CaseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(pattern, options);
}
