// A fresh temporary folder per test, with files of chosen names, contents and times.
#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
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
    // closing it would reset the time.
    bool add(const QString &name, const QDateTime &modified = {}, const QByteArray &content = "x") const
    {
        QFile file(filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
        file.flush();
        if (modified.isValid() && !file.setFileTime(modified, QFileDevice::FileModificationTime))
            return false;
        return true;
    }

    // Copies a file in (samples are read-only where they come from).
    bool copyIn(const QString &source, const QString &name = {}) const
    {
        const QString target = filePath(name.isEmpty() ? QFileInfo(source).fileName() : name);
        if (!QFile::copy(source, target))
            return false;
        return QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                 | QFile::ReadOther);
    }

    // Every entry's name, hidden ones included, sorted by code units.
    QStringList names() const
    {
        QStringList list = QDir(path()).entryList(QDir::Files | QDir::Hidden | QDir::System
                                                  | QDir::NoDotAndDotDot, QDir::Name);
        return list;
    }

    QByteArray contents(const QString &name) const
    {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};
