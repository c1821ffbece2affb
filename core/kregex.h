// Regular expressions in this program's dialect.
#pragma once

#include <QRegularExpression>
#include <QString>

// Builds an expression in which "." matches any character (line breaks too) and "\d"
// and "\w" are Unicode-aware. Write "\z" for the end of the text: "$" would also match
// before a final line break, which a file name may hold.
QRegularExpression kregex(const QString &pattern,
                          Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The character class of an extension's characters: any letter, digit, mark or
// underscore. Spelled out because PCRE's "\w" leaves marks out.
inline constexpr char kWordClass[] = R"([\w\p{M}])";
