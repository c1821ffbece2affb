// Runs one journaled batch and dies by SIGKILL after a chosen number of rename calls, the
// way a crash or a power cut would stop the program: the recovery tests start it as a
// child process and pick up what it leaves.
//
// batchcrasher <record folder> <folder> <kill after N renames, -1 for never> <list file> [placeholder]
// The list file holds one "old new" pair a line, each name as the hex of its bytes.
// With "placeholder" every rename takes the way of file systems without a no-replace
// rename (an empty placeholder first, then the rename onto it), and the process dies
// inside the (N+1)th of them: its placeholder made, the file not yet moved.
#include "core/batchjournal.h"
#include "core/filepath.h"
#include "core/renamebatch.h"

#include <QCoreApplication>
#include <QFile>

#include <QDir>

#include <csignal>
#include <cstdio>

#include <dlfcn.h>
#include <fcntl.h>

namespace {
int renamesBeforeDeath = -1; // the renameat calls left to make, -1 for no limit
}

// Stands in for the C library's renameat (the core library is linked in statically, so
// its calls come here): dies where the count says, else hands the call on.
extern "C" int renameat(int oldFolder, const char *oldPath, int newFolder, const char *newPath)
{
    using Renameat = int (*)(int, const char *, int, const char *);
    static const auto real = reinterpret_cast<Renameat>(::dlsym(RTLD_NEXT, "renameat"));
    // The batch's renames name files by their paths; the record's own are relative to
    // the open record folder and do not count.
    if (oldFolder == AT_FDCWD && renamesBeforeDeath == 0)
        std::raise(SIGKILL);
    if (oldFolder == AT_FDCWD && renamesBeforeDeath > 0)
        --renamesBeforeDeath;
    return real(oldFolder, oldPath, newFolder, newPath);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && !(args.size() == 6 && args.at(5) == QLatin1String("placeholder")))
        return 2;
    const bool placeholder = args.size() == 6;
    setBatchJournalFolder(args.at(1));
    const int killAfter = args.at(3).toInt();
    QFile list(args.at(4));
    if (!list.open(QIODevice::ReadOnly))
        return 2;
    QStringList oldNames;
    QStringList newNames;
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 2)
            continue;
        oldNames << decodeFileName(QByteArray::fromHex(fields.at(0)));
        newNames << decodeFileName(QByteArray::fromHex(fields.at(1)));
    }
    int calls = 0;
    const RenamePrimitive byPlaceholder = [](const FolderRenamer &folder, const QString &from, const QString &to,
                                             QString *reason) {
        const QDir dir(folder.folderPath());
        return renameNoReplaceByLookup(dir.filePath(from), dir.filePath(to), reason);
    };
    if (placeholder)
        renamesBeforeDeath = killAfter;
    const RenamePrimitive dying = [&](const FolderRenamer &folder, const QString &from, const QString &to,
                                      QString *reason) {
        if (killAfter == 0)
            std::raise(SIGKILL);
        const bool moved = folder.rename(from, to, reason);
        if (++calls == killAfter)
            std::raise(SIGKILL);
        return moved;
    };
    // Tells a parent that kills at random moments when the batch starts.
    std::fputs("go\n", stdout);
    std::fflush(stdout);
    const RenameBatchResult result =
        RenameBatch(args.at(2), oldNames, newNames).execute(placeholder ? byPlaceholder : dying, true);
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    return result.succeeded() ? 0 : 1;
}
