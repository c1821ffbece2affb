#include "bench/bench_cli.h"

#include "bench/benchengine.h"
#include "bench/benchutil.h"
#include "core/capturedate.h"
#include "core/fileorder.h"
#include "core/folderlisting.h"
#include "core/renameplan.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QString pattern = QStringLiteral("YYYY.MM.DD-hh.mm.ss");

// The whole process, from its start to its exit, with records kept in a folder of its own.
double commandTime(const QString &folder, const QString &state)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), state);
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(KESTRUNE_RENAME_PROGRAM),
                  {QStringLiteral("--to-date"), QStringLiteral("--source"), QStringLiteral("capture"),
                   QStringLiteral("--apply"), folder});
    process.waitForFinished(-1);
    const double ms = msSince(timer);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        say(QStringLiteral("  !! kestrune-rename did not succeed: %1").arg(QString::fromLocal8Bit(process.readAllStandardError())));
    if (!sortIntoLists(listFolderFiles(folder), pattern, ExactMatching).unrenamed.isEmpty())
        say(QStringLiteral("  !! kestrune-rename left files unrenamed"));
    return ms;
}

} // namespace

void commandLineFigures(int n, const QStringList &bases, int rounds)
{
    say(QStringLiteral("== kestrune-rename --to-date --source capture --apply, whole process"));
    for (const QString &baseFolder : bases) {
        QTemporaryDir base(baseFolder + QStringLiteral("/kestrune_bench-XXXXXX"));
        QTemporaryDir state;
        if (!base.isValid() || !state.isValid()) {
            say(QStringLiteral("  cannot make a temporary folder in %1").arg(baseFolder));
            continue;
        }
        double ours = 0, floor = 0, jhead = 0;
        const auto best = [](double &kept, double ms) { kept = kept > 0 ? std::min(kept, ms) : ms; };
        int files = 0;
        for (int round = 0; round < rounds; ++round) {
            const QString folder = freshFolder(base.path() + QStringLiteral("/cli"), n, JpegKind::CameraSized);
            files = int(listFolderFiles(folder).size());
            // The floor renames what the command renames: the plan of the same folder.
            const RenamePlan plan = planRenameToDate(folder, sortIntoLists(listFolderFiles(folder), pattern, ExactMatching).unrenamed,
                                                     captureDate, pattern);
            best(ours, commandTime(folder, state.path()));
            removeFolder(folder);

            const QString floorFolder = freshFolder(base.path() + QStringLiteral("/floor"), n, JpegKind::CameraSized);
            best(floor, floorTime(floorFolder, plan.oldNames, plan.newNames));
            removeFolder(floorFolder);

            const QString jheadFolder = freshFolder(base.path() + QStringLiteral("/jhead"), n, JpegKind::CameraSized);
            if (const double ms = jheadTime(jheadFolder); ms > 0)
                best(jhead, ms);
            removeFolder(jheadFolder);
        }
        say(QStringLiteral("-- %1: %2 camera-sized JPEGs, %3 files with their WAV companions").arg(baseFolder).arg(n).arg(files));
        const QString bestOf = QStringLiteral("best of %1").arg(rounds);
        row(n, "kestrune-rename, whole process", ours, bestOf);
        row(n, "floor: read 64 KiB + two rename(2) per file", floor,
            QStringLiteral("kestrune-rename = %1 x floor (target <= 1.2: %2)")
                .arg(ours / floor, 0, 'f', 2).arg(ours <= 1.2 * floor ? QStringLiteral("met") : QStringLiteral("NOT MET")));
        if (jhead > 0)
            row(n, "jhead -n%Y.%m.%d-%H.%M.%S", jhead,
                QStringLiteral("kestrune-rename = %1 x jhead (target < 1: %2)")
                    .arg(ours / jhead, 0, 'f', 2).arg(ours < jhead ? QStringLiteral("met") : QStringLiteral("NOT MET")));
        else
            say(QStringLiteral("  (jhead not installed: apt-get install jhead to compare)"));
    }
}
