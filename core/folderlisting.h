// Reading a folder's names, fast enough for folders of tens of thousands of files.
#pragma once

#include <QString>
#include <QStringList>

// Every name comes as decodeFileName (core/filepath.h) gives it: a name that is not valid
// UTF-8 keeps its bytes, and encodeFileName turns it back into the very same file.

// The names of the folder's files: regular files and links to them; no folders, no
// hidden (dot) entries and no system entries (sockets, devices, broken links). In no
// particular order. A folder that does not exist or cannot be read gives an empty list.
QStringList listFolderFiles(const QString &folderPath);

// Every name in the folder but "." and "..": hidden files, folders and broken links
// included, since each of them takes a name. Empty when the folder cannot be read.
QStringList listFolderEntryNames(const QString &folderPath);
