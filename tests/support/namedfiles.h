// Folders of files that each hold their own name's bytes, so that after renames every
// file can be traced to the name it started with, on any file system (paths, not QDir).
#pragma once

#include "core/filepath.h"
#include "core/folderlisting.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

// Makes each file new (never over an existing one) with its name as content.
inline bool fillWithOwnNames(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        const int fd = ::open(encodeFileName(folder + QLatin1Char('/') + name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray content = encodeFileName(name);
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        ::close(fd);
        if (!written)
            return false;
    }
    return true;
}

// "name:content" for every entry of the folder, sorted; "?" for what cannot be read.
inline QStringList folderSnapshot(const QString &folder)
{
    QStringList list;
    for (const QString &name : listFolderEntryNames(folder)) {
        QFile file;
        list << name + QLatin1Char(':')
                    + (openForReading(file, folder + QLatin1Char('/') + name) ? decodeFileName(file.readAll())
                                                                              : QStringLiteral("?"));
    }
    list.sort();
    return list;
}
