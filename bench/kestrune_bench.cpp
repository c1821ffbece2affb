// Prints how long the naming engine and the workspace page take on generated folders.
// Usage: kestrune_bench [--quick | --hostile]   (--quick: 1,000 and 4,000 files instead of
// 5,000/20,000; --hostile: only the crafted EXIF blocks)
#include "bench/bench_hostile.h"
#include "bench/bench_pictures.h"
#include "bench/benchfolder.h"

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
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QTextStream out(stdout);

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void row(int n, const char *what, double ms, const QString &extra = {})
{
    out << QStringLiteral("N=%1  %2 %3 ms").arg(n, 6).arg(QLatin1StringView(what), -44).arg(ms, 9, 'f', 1);
    if (!extra.isEmpty())
        out << "   " << extra;
    out << Qt::endl;
}

// Reads every file once so that all timings run on a warm cache.
void warm(const QString &folder)
{
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    }
}

QMap<QString, QStringList> groupMap(const QList<QStringList> &groups, QStringList &heads)
{
    QMap<QString, QStringList> map;
    for (const QStringList &group : groups) {
        heads << group.first();
        map.insert(group.first(), group);
    }
    return map;
}

// The whole rename to date as the program does it, without the user's wait.
double renameToDateEndToEnd(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    FolderLists lists = sortIntoLists(listFolderFiles(folder), kDefaultDatePattern, NumberMatching);
    QStringList heads;
    const QMap<QString, QStringList> groups = groupMap(lists.unrenamed, heads);
    const RenamePlan plan = planRenameToDate(folder, heads, groups, exifDateTimeOriginal, kDefaultDatePattern);
    RenameBatch batch(folder, plan.oldNames, plan.newNames);
    if (!plan.isValid() || batch.check() || !batch.execute().succeeded())
        out << "  !! end-to-end rename did not succeed" << Qt::endl;
    lists = sortIntoLists(listFolderFiles(folder), kDefaultDatePattern, NumberMatching);
    if (!lists.unrenamed.isEmpty())
        out << "  !! files left unrenamed: " << lists.unrenamed.size() << Qt::endl;
    return msSince(timer);
}

// What no program can beat: open every file and read its head, then two plain renames per
// file through temporary names.
double floorTime(const QString &folder, const QStringList &oldNames, const QStringList &newNames)
{
    QElapsedTimer timer;
    timer.start();
    const QStringList names = listFolderFiles(folder);
    static char buffer[64 * 1024];
    for (const QString &name : names) {
        const int fd = ::open(QFile::encodeName(folder + u'/' + name).constData(), O_RDONLY);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t got = ::read(fd, buffer, sizeof buffer);
            ::close(fd);
        }
    }
    for (const QString &name : oldNames) {
        const QByteArray from = QFile::encodeName(folder + u'/' + name);
        std::rename(from.constData(), (from + ".tmp").constData());
    }
    for (qsizetype i = 0; i < oldNames.size(); ++i) {
        const QByteArray from = QFile::encodeName(folder + u'/' + oldNames[i]) + ".tmp";
        std::rename(from.constData(), QFile::encodeName(folder + u'/' + newNames[i]).constData());
    }
    return msSince(timer);
}

// Returns the end-to-end time of the rename to date.
double coreFigures(int n, const QString &base)
{
    const QString folder = base + QStringLiteral("/engine");
    QDir().mkpath(folder);
    makeCameraFolder(folder, n);
    warm(folder);
    const int files = int(QDir(folder).entryList(QDir::Files).size());
    out << QStringLiteral("-- %1 JPEGs, %2 files in all").arg(n).arg(files) << Qt::endl;

    QElapsedTimer timer;
    timer.start();
    QStringList names = listFolderFiles(folder);
    row(n, "listing", msSince(timer));

    timer.restart();
    sortFileNames(names);
    row(n, "sorting", msSince(timer));

    timer.restart();
    QStringList unrenamed;
    DateFields date;
    for (const QString &name : names) {
        if (!parseDateName(name, kDefaultDatePattern, date))
            unrenamed << name;
    }
    row(n, "classifying", msSince(timer));

    timer.restart();
    const QList<QStringList> groups = groupFiles(unrenamed, NumberMatching);
    row(n, "grouping (number matching)", msSince(timer), QStringLiteral("%1 groups").arg(groups.size()));

    timer.restart();
    const FolderLists lists = sortIntoLists(listFolderFiles(folder), kDefaultDatePattern, NumberMatching);
    row(n, "list + sort + classify + group", msSince(timer));

    timer.restart();
    int dated = 0;
    for (const QString &name : names) {
        if (name.endsWith(u".JPG") && exifDateTimeOriginal(folder + u'/' + name, date))
            ++dated;
    }
    const double exifMs = msSince(timer);
    row(n, "reading every EXIF date", exifMs,
        QStringLiteral("%1 us per file (%2 dates)").arg(exifMs * 1000.0 / n, 0, 'f', 1).arg(dated));

    QStringList heads;
    const QMap<QString, QStringList> groupsByHead = groupMap(lists.unrenamed, heads);
    timer.restart();
    const RenamePlan plan = planRenameToDate(folder, heads, groupsByHead, exifDateTimeOriginal, kDefaultDatePattern);
    row(n, "planning rename to date (dates read)", msSince(timer),
        QStringLiteral("%1 renames").arg(plan.oldNames.size()));

    timer.restart();
    RenameBatch batch(folder, plan.oldNames, plan.newNames);
    const bool clash = bool(batch.check());
    const bool ok = batch.execute().succeeded();
    row(n, "executing the batch (check + two phases)", msSince(timer), ok && !clash ? "ok" : "FAILED");

    // Fresh copies of the same folder for the three whole runs.
    const QString ours = base + QStringLiteral("/ours"), floorDir = base + QStringLiteral("/floor"),
                  jheadDir = base + QStringLiteral("/jhead");
    for (const QString &dir : {ours, floorDir, jheadDir}) {
        QDir().mkpath(dir);
        makeCameraFolder(dir, n);
        warm(dir);
    }
    const double endToEnd = renameToDateEndToEnd(ours);
    row(n, "rename to date, end to end", endToEnd);

    const double floor = floorTime(floorDir, plan.oldNames, plan.newNames);
    row(n, "floor: read 64 KiB + two rename(2) per file", floor,
        QStringLiteral("end to end = %1 x floor").arg(endToEnd / floor, 0, 'f', 2));

    const QString jhead = QStandardPaths::findExecutable(QStringLiteral("jhead"));
    if (jhead.isEmpty()) {
        out << "  (jhead not installed: apt-get install jhead to compare)" << Qt::endl;
    } else {
        QStringList arguments{QStringLiteral("-q"), QStringLiteral("-n%Y.%m.%d-%H.%M.%S")};
        for (const QString &name : QDir(jheadDir).entryList({QStringLiteral("*.JPG")}, QDir::Files))
            arguments << name;
        QProcess process;
        process.setWorkingDirectory(jheadDir);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        timer.restart();
        process.start(jhead, arguments);
        process.waitForFinished(-1);
        const double jheadMs = msSince(timer);
        row(n, "jhead -n%Y.%m.%d-%H.%M.%S", jheadMs,
            QStringLiteral("end to end = %1 x jhead").arg(endToEnd / jheadMs, 0, 'f', 2));
    }
    return endToEnd;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    if (app.arguments().contains(QStringLiteral("--hostile"))) {
        QTemporaryDir base;
        hostileFigures(base.path());
        return 0;
    }
    const QList<int> sizes = quick ? QList<int>{1000, 4000} : QList<int>{5000, 20000};

    QMap<int, double> endToEnd;
    for (int n : sizes) {
        QTemporaryDir base;
        if (!base.isValid()) {
            out << "cannot make a temporary folder" << Qt::endl;
            return 1;
        }
        endToEnd.insert(n, coreFigures(n, base.path()));
    }
    {
        QTemporaryDir base;
        pageFigures(sizes.last(), base.path());
    }
    {
        QTemporaryDir base;
        pictureFigures(base.path(), quick);
    }
    {
        QTemporaryDir base;
        hostileFigures(base.path());
    }
    out << QStringLiteral("rename to date end to end, %1 files / %2 files: %3 x (linear: %4 x)")
               .arg(sizes.last()).arg(sizes.first())
               .arg(endToEnd.value(sizes.last()) / endToEnd.value(sizes.first()), 0, 'f', 2)
               .arg(double(sizes.last()) / sizes.first(), 0, 'f', 0)
        << Qt::endl;
    return 0;
}
