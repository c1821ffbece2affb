#include "core/folderlisting.h"

#include "core/filepath.h"

#include <QDir>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// Reads the folder with readdir: the entry's kind comes with its name, so only links
// and file systems that do not tell the kind cost a stat. QDir would look at every
// entry besides. Names keep their exact bytes (decodeFileName), so a name that is not
// UTF-8 is never taken for another file that merely looks alike. False when the folder
// could not be read to its end.
template<typename Accept>
bool readFolder(const QString &folderPath, QStringList &names, Accept accept)
{
    DIR *folder = ::opendir(encodeFileName(folderPath).constData());
    if (!folder)
        return false;
    const int fd = ::dirfd(folder);
    bool complete = true;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(folder);
        if (!entry) {
            complete = errno == 0;
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (accept(fd, *entry))
            names << decodeFileName(name, qsizetype(std::strlen(name)));
    }
    ::closedir(folder);
    return complete;
}

bool isVisibleFile(int folderFd, const dirent &entry)
{
    if (entry.d_name[0] == '.')
        return false;
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info;
    return ::fstatat(folderFd, entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}
#endif

} // namespace

QStringList listFolderFiles(const QString &folderPath)
{
    QStringList names;
    if (folderPath.isEmpty())
        return names; // QDir would read the working folder instead
#ifdef Q_OS_UNIX
    // No fallback to QDir: it would give the names that are not UTF-8 as other names.
    if (!readFolder(folderPath, names, isVisibleFile))
        names.clear();
    return names;
#else
    // Without QDir::Hidden and QDir::System: dot files, sockets, devices and broken links
    // stay out.
    return QDir(folderPath).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
#endif
}

QStringList listFolderEntryNames(const QString &folderPath)
{
    QStringList names;
    if (folderPath.isEmpty())
        return names;
#ifdef Q_OS_UNIX
    if (!readFolder(folderPath, names, [](int, const dirent &) { return true; }))
        names.clear();
    return names;
#else
    return QDir(folderPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                          | QDir::NoDotAndDotDot,
                                      QDir::NoSort);
#endif
}
