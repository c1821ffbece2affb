// A fresh temporary folder per test, with files of chosen names, contents and times.
#pragma once

#include "core/filepath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TempFolder
{
public:
    TempFolder() { QVERIFY2(m_dir.isValid(), "cannot make a temporary folder"); }

    // Qt removes entries by names it decoded, which loses the bytes of a name that is not
    // UTF-8; such files are removed here by their bytes first.
    ~TempFolder()
    {
        const QByteArray folder = QFile::encodeName(m_dir.path());
        if (DIR *dir = ::opendir(folder.constData())) {
            while (const dirent *entry = ::readdir(dir))
                ::unlink((folder + '/' + entry->d_name).constData()); // folders stay for Qt
            ::closedir(dir);
        }
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Writes a file; the modification time is set while the file is still open, since
    // closing it would reset the time. Names are exact bytes (encodeFileName), so a name
    // made by decodeFileName makes a file whose name is not UTF-8.
    bool add(const QString &name, const QDateTime &modified = {}, const QByteArray &content = "x") const
    {
        const int fd = ::open(encodeFileName(filePath(name)).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        QFile file;
        if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        if (file.write(content) != content.size())
            return false;
        file.flush();
        if (modified.isValid() && !file.setFileTime(modified, QFileDevice::FileModificationTime))
            return false;
        return true;
    }

    // Copies a file in, writable (samples are read-only where they come from).
    bool copyIn(const QString &source, const QString &name = {}) const
    {
        QFile in(source);
        return in.open(QIODevice::ReadOnly)
               && add(name.isEmpty() ? QFileInfo(source).fileName() : name, {}, in.readAll());
    }

    // Every entry's name but folders, hidden ones included, sorted by code units; names
    // that are not UTF-8 as decodeFileName gives them.
    QStringList names() const
    {
        QStringList list;
        const QByteArray folder = encodeFileName(m_dir.path());
        if (DIR *dir = ::opendir(folder.constData())) {
            while (const dirent *entry = ::readdir(dir)) {
                struct stat info;
                if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                    && !S_ISDIR(info.st_mode))
                    list << decodeFileName(entry->d_name, qsizetype(qstrlen(entry->d_name)));
            }
            ::closedir(dir);
        }
        list.sort();
        return list;
    }

    QByteArray contents(const QString &name) const
    {
        QFile file;
        return openForReading(file, filePath(name)) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};
