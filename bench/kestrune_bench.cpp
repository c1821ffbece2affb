// Prints how long the naming engine and the workspace page take on generated folders.
// Usage: kestrune_bench [--quick] [--only SECTION] [--folder PATH] [--rounds N]
// (--quick: 1,000 and 4,000 files instead of 5,000/20,000)
#include "bench/bench_cli.h"
#include "bench/bench_dates.h"
#include "bench/bench_hostile.h"
#include "bench/bench_decoders.h"
#include "bench/bench_pictures.h"
#include "bench/bench_slideshow.h"
#include "bench/bench_video.h"
#include "bench/benchfolder.h"
#include "bench/benchengine.h"
#include "bench/benchutil.h"

#include "core/batchjournal.h"
#include "core/capturedate.h"
#include "core/datepattern.h"
#include "core/fileorder.h"
#include "core/renamebatch.h"
#include "core/renameplan.h"

#include "workspace/fileeditpage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream out(stdout);

QMap<QString, QStringList> groupMap(const QList<QStringList> &groups, QStringList &heads)
{
    QMap<QString, QStringList> map;
    for (const QStringList &group : groups) {
        heads << group.first();
        map.insert(group.first(), group);
    }
    return map;
}

// The page's budget for the folder as it is now: twice the core's own
// list-sort-classify-group time plus the time to fill two list widgets with its lists.
double pageBudget(int n, const QString &folder, const char *state)
{
    QElapsedTimer timer;
    timer.start();
    const FolderLists lists = sortIntoLists(listFolderFiles(folder), kDefaultDatePattern, NumberMatching);
    const double coreMs = msSince(timer);
    timer.restart();
    {
        QListWidget unrenamed, work;
        for (const QStringList &group : lists.unrenamed)
            unrenamed.addItem(groupText(group));
        for (const QString &name : lists.workFiles)
            work.addItem(name);
    }
    const double fillMs = msSince(timer);
    const double budget = 2 * (coreMs + fillMs);
    row(n, qPrintable(QStringLiteral("%1: core lists + filling widgets").arg(QLatin1StringView(state))),
        coreMs + fillMs,
        QStringLiteral("core %1 ms, filling %2 ms; page target %3 ms")
            .arg(coreMs, 0, 'f', 1).arg(fillMs, 0, 'f', 1).arg(budget, 0, 'f', 1));
    return budget;
}

// The workspace page on a folder of n files against that budget.
void pageFigures(int n, const QString &base)
{
    const QString folder = base + QStringLiteral("/page");
    QDir().mkpath(folder);
    makeCameraFolder(folder, n);
    warm(folder);
    pageBudget(n, folder, "unrenamed folder");

    QAction actions[7];
    QElapsedTimer timer;
    timer.start();
    auto page = std::make_unique<FileEditPage>(folder, QString(), nullptr, &actions[0], &actions[1],
                                               &actions[2], &actions[3], &actions[4], &actions[5],
                                               &actions[6]);
    row(n, "page: opening the folder", msSince(timer));

    timer.restart();
    page->fileRefresh();
    row(n, "page: Refresh", msSince(timer));

    if (auto *grouping = page->findChild<QComboBox *>()) {
        timer.restart();
        grouping->setCurrentIndex(NumberMatching);
        emit grouping->activated(NumberMatching);
        row(n, "page: grouping mode -> number matching", msSince(timer));
    }

    // A batch's rebuild is a refresh on a folder whose files moved to the work list.
    const FolderLists lists = sortIntoLists(listFolderFiles(folder), kDefaultDatePattern, NumberMatching);
    QStringList heads;
    const QMap<QString, QStringList> groups = groupMap(lists.unrenamed, heads);
    const RenamePlan plan = planRenameToDate(folder, heads, groups, exifDateTimeOriginal, kDefaultDatePattern);
    RenameBatch(folder, plan.oldNames, plan.newNames).execute();
    pageBudget(n, folder, "renamed folder");
    timer.restart();
    page->fileRefresh();
    row(n, "page: rebuilding after the batch", msSince(timer));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], kThumbnailListArgument) == 0)
        return thumbnailListChild(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kSlideshowArgument) == 0)
        return slideshowChild(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kVideoArgument) == 0)
        return videoChild(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Batches keep their records as the program's do, but never among the user's own.
    QTemporaryDir records;
    setBatchJournalFolder(records.path());
    const QStringList arguments = app.arguments();
    const bool quick = arguments.contains(QStringLiteral("--quick"));
    const QList<int> sizes = quick ? QList<int>{1000, 4000} : QList<int>{5000, 20000};

    // --folder PATH: where the naming engine's folders are made (/dev/shm for tmpfs, a
    // folder on disk for disk; the system's temporary folder by default). --rounds N: how
    // often each whole rename to date runs, the best counting (3). --only SECTION: one
    // section alone (engine, page, pictures, decoders, slideshow, dates, cli, video or hostile).
    const qsizetype folderAt = arguments.indexOf(QStringLiteral("--folder"));
    const qsizetype roundsAt = arguments.indexOf(QStringLiteral("--rounds"));
    const qsizetype onlyAt = arguments.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt > 0 ? arguments.value(onlyAt + 1) : QString();
    const auto wanted = [&](const char *section) { return only.isEmpty() || only == QLatin1String(section); };
    if (wanted("engine")) {
        const QString folder = folderAt > 0 ? arguments.value(folderAt + 1) : QDir::tempPath();
        QTemporaryDir base(folder + QStringLiteral("/kestrune_bench-XXXXXX"));
        if (!base.isValid()) {
            out << "cannot make a temporary folder in " << folder << Qt::endl;
            return 1;
        }
        engineFigures(sizes, base.path(), roundsAt > 0 ? std::max(1, arguments.value(roundsAt + 1).toInt()) : 3);
    }
    if (wanted("page")) {
        QTemporaryDir base;
        pageFigures(sizes.last(), base.path());
    }
    if (wanted("pictures")) {
        QTemporaryDir base;
        pictureFigures(base.path(), quick);
    }
    if (wanted("decoders")) {
        QTemporaryDir base;
        decoderFigures(base.path());
    }
    if (wanted("slideshow")) {
        QTemporaryDir base;
        slideshowFigures(base.path());
    }
    if (wanted("dates")) {
        QTemporaryDir base;
        captureDateFigures(base.path());
    }
    if (wanted("cli")) {
        // On tmpfs and on the disk that holds the system's temporary folder (or --folder).
        const QString disk = folderAt > 0 ? arguments.value(folderAt + 1) : QDir::tempPath();
        commandLineFigures(sizes.last(), {QStringLiteral("/dev/shm"), disk},
                           roundsAt > 0 ? std::max(1, arguments.value(roundsAt + 1).toInt()) : 3);
    }
    if (wanted("video")) {
        QTemporaryDir base;
        videoFigures(base.path());
    }
    if (wanted("hostile")) {
        QTemporaryDir base;
        hostileFigures(base.path());
    }
    return 0;
}
