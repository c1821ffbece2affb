// Runs one journaled batch and dies by SIGKILL after a chosen number of rename calls, the
// way a crash or a power cut would stop the program: the recovery tests start it as a
// child process and pick up what it leaves.
//
// batchcrasher <record folder> <folder> <kill after N renames, -1 for never> <list file>
// The list file holds one "old new" pair a line, each name as the hex of its bytes.
#include "core/batchjournal.h"
#include "core/filepath.h"
#include "core/renamebatch.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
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
    const RenameBatchResult result = RenameBatch(args.at(2), oldNames, newNames).execute(dying, true);
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    return result.succeeded() ? 0 : 1;
}
