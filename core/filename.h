// Splitting file names into base and extension, the way every list and rename here does.
#pragma once

#include <QString>
#include <QStringView>

// True for a letter, digit, mark or underscore: the characters an extension consists of.
bool isExtensionChar(char32_t ucs4);

// Index of the dot that starts the name's extension: the last dot that has at least one
// character before it and only letters, digits, marks or underscores (at least one)
// after it, as "^(.+)(\.[\d\w]+)$" splits a name. -1 when the name has no extension.
qsizetype extensionDot(QStringView name);

// The extension with its dot ("" when there is none) and the base before it (the whole
// name when there is no extension).
QString extensionOf(const QString &name);
QString baseOf(const QString &name);

// name.toLower() and name.toCaseFolded(), with a quick way for names of ASCII characters
// only (nearly all of them), which a folder of tens of thousands of files asks for.
QString lowerCased(const QString &name);
QString caseFolded(const QString &name);

// Why a name typed or read for a file of a folder would not name a file of that folder: a
// separator would move the file elsewhere, "." and ".." name folders, and an embedded NUL
// would cut the path short and name another file.
enum class FileNameProblem { None, Empty, Dot, Separator, Nul };
FileNameProblem fileNameProblem(const QString &name);
inline bool isPlainFileName(const QString &name) { return fileNameProblem(name) == FileNameProblem::None; }
