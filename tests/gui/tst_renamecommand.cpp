// kestrune-rename, run for real: dry runs, the same names as the window's plans, exit
// codes, JSON lines, a kill in the middle of a batch, and undo across the two front ends.
#include "core/batchjournal.h"
#include "core/capturedate.h"
#include "core/filepath.h"
#include "core/fileorder.h"
#include "core/folderlisting.h"
#include "core/renameplan.h"
#include "tests/support/exifwriter.h"
#include "tests/support/modaldriver.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"
#include "tests/support/widgetlookups.h"
#include "workspace/fileeditpage.h"

#include <QAction>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

// The macro must expand to a string literal, because QStringLiteral takes nothing else.
// initTestCase() checks that one known photo exists there.
const QString samples = QStringLiteral(KESTRUNE_SAMPLES_DIR);

// The defaults are what run() returns when the program does not start or does not end in time.
// Exit code -1 matches no code the tests expect, so such a run fails its first check.
struct Run
{
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

// Runs the program with arguments given as exact bytes, and waits for it to end.
Run run(const QList<QByteArray> &arguments, const QByteArray &killAfter = {})
{
    QProcess process;
    // The child starts from this process's environment, so it gets the same state folder as the
    // test and both sides see the same batch records.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The count goes over in an environment variable, not as an option. With the default empty
    // count, nothing is added to the inherited environment.
    if (!killAfter.isEmpty())
        environment.insert(QStringLiteral("KESTRUNE_RENAME_KILL_AFTER"), QString::fromLatin1(killAfter));
    process.setProcessEnvironment(environment);
    QStringList texts;
    // QProcess takes strings and encodes them again for the child, so the bytes are decoded here
    // with Qt's own file name coding to come out the same on the other side.
    for (const QByteArray &argument : arguments)
        texts << QFile::decodeName(argument);
    process.start(QStringLiteral(KESTRUNE_RENAME_PROGRAM), texts);
    Run result;
    // The limit is two minutes. A program that cannot be started also ends up here, with the
    // defaults of Run.
    if (!process.waitForFinished(120000))
        return result;
    // The exit code has a meaning only after a normal exit, so a kill is reported in a field of
    // its own.
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray bytes(const QString &text)
{
    // The inverse of the decodeFileName() used by outputLines(). Folder paths go to the program in
    // this form, and names read back from JSON are compared in it.
    return encodeFileName(text);
}

// The content of every file, by name: what a batch must never lose.
QMap<QString, QByteArray> contents(const TempFolder &folder)
{
    // Keyed by name and holding a hash of the content, the map shows a lost file as a missing key
    // and two files mixed up as changed values. A file that cannot be opened is left out, so it
    // counts as lost.
    QMap<QString, QByteArray> map;
    for (const QString &name : folder.names()) {
        QFile file;
        if (openForReading(file, folder.filePath(name)))
            map.insert(name, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
    }
    return map;
}

// The date is written in the Exif form, such as "2014:05:01 10:00:00". The capture time is the one
// tag put in the block.
QByteArray dated(const char *when)
{
    using namespace ExifWriter;
    Block block;
    block.exif = {ascii(kDateTimeOriginal, z(when))};
    return jpegHead(block);
}

// The lines the window's preview shows for the plan of its rename to date over every
// unrenamed file of the folder.
QStringList windowPlan(const QString &folder, DateReader reader, DateReader fallback, int grouping)
{
    // The pattern is the same in both calls. The program is never told a pattern, so its output
    // matches these lines only while it uses this one too.
    const FolderLists lists = sortIntoLists(listFolderFiles(folder), QStringLiteral("YYYY.MM.DD-hh.mm.ss"), grouping);
    const RenamePlan plan = planRenameToDate(folder, lists.unrenamed, reader, QStringLiteral("YYYY.MM.DD-hh.mm.ss"), fallback);
    QStringList lines;
    // The two name lists run in parallel. A file whose date came from the fallback reader gets the
    // "(file date)" note, which the program has to print as well.
    for (qsizetype i = 0; i < plan.oldNames.size(); ++i)
        lines << previewLine(plan.oldNames.at(i), plan.newNames.at(i),
                             plan.fromFallback.contains(plan.oldNames.at(i)) ? QStringLiteral("(file date)") : QString());
    return lines;
}

QStringList outputLines(const QByteArray &out)
{
    // The newline at the end of the output leaves an empty last piece, which is skipped. Each line
    // is decoded by itself, so a name with odd bytes cannot upset its neighbours.
    QStringList lines;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.isEmpty())
            lines << decodeFileName(line);
    }
    return lines;
}

} // namespace

// Each test fills a temporary folder, runs the program on it as a child process, and compares
// names and contents before and after. Where the window takes part, it works in this process
// through FileEditPage and shares the batch records with the child.
class tst_RenameCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void dryRunChangesNothingAndApplyGivesThePlan_data();
    void dryRunChangesNothingAndApplyGivesThePlan();
    void exitCodes_data();
    void exitCodes();
    void jsonLinesKeepNamesThatAreNotUtf8();
    void killedBatchIsRecoveredEitherWay_data();
    void killedBatchIsRecoveredEitherWay();
    void undoAcrossTheTwoFrontEnds();

private:
    // Three camera photos, a sound companion and a PNG without a capture date.
    void addCameraFolder(const TempFolder &folder);
};

void tst_RenameCommand::initTestCase()
{
    // Has to come first, since the next statement reads the state folder from the environment.
    isolateSettings();
    // The program keeps its records under the state folder isolateSettings() made; the
    // window's side of the test reads and writes the same ones.
    setBatchJournalFolder(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kestrune/batches"));
    // A wrong samples folder stops the whole run here, with the path in the message, instead of
    // failing in each test that copies photos.
    QVERIFY2(QFileInfo::exists(samples + "/Nikon D40.jpg"), qPrintable(samples));
}

void tst_RenameCommand::init()
{
    clearSettings();
    // No row may find the batch record of an earlier one: "nothing to undo" needs an empty
    // history, and an unsettled batch makes the program refuse other work.
    QDir(batchJournalFolder()).removeRecursively();
}

void tst_RenameCommand::addCameraFolder(const TempFolder &folder)
{
    // A failing check in this helper leaves the helper alone, and the calling test goes on. The
    // failure is still recorded.
    QVERIFY(folder.copyIn(samples + "/Nikon D40.jpg"));
    QVERIFY(folder.copyIn(samples + "/Nikon D5000.jpg"));
    QVERIFY(folder.copyIn(samples + "/Apple iPhone 5.jpg"));
    // Shares the base name "Apple iPhone 5" with the photo above, so the folder holds a pair for
    // the grouping modes to work on.
    QVERIFY(folder.add("Apple iPhone 5.wav", QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), "RIFF sound"));
    // The content is no image, so there is no capture date to find. The file time gives the name
    // 2021.05.06-07.08.09.png, which exitCodes() occupies to provoke a conflict.
    QVERIFY(folder.add("Screenshot.png", QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9)), "not read"));
}

void tst_RenameCommand::dryRunChangesNothingAndApplyGivesThePlan_data()
{
    // The options go to the program, and the other three columns build the window's plan. Both
    // have to describe the same choice, or the comparison means nothing.
    QTest::addColumn<QByteArrayList>("options");
    QTest::addColumn<int>("grouping");
    QTest::addColumn<bool>("fileDates"); // file time as the reader (else capture)
    QTest::addColumn<bool>("fallback");

    // No --grouping is passed although exact matching is expected, so this row also pins the
    // program's default.
    QTest::newRow("file time, grouped") << QByteArrayList{"--source", "file"} << int(ExactMatching) << true << false;
    QTest::newRow("file time, no grouping") << QByteArrayList{"--source", "file", "--grouping", "none"}
                                            << int(NoGrouping) << true << false;
    QTest::newRow("capture else file") << QByteArrayList{"--source", "capture-else-file"} << int(ExactMatching)
                                       << false << true;
}

void tst_RenameCommand::dryRunChangesNothingAndApplyGivesThePlan()
{
    QFETCH(QByteArrayList, options);
    QFETCH(int, grouping);
    QFETCH(bool, fileDates);
    QFETCH(bool, fallback);
    TempFolder folder;
    addCameraFolder(folder);
    // Contents and plan are taken before the first run, because the applied batch removes the old
    // names they are built from.
    const QMap<QString, QByteArray> before = contents(folder);
    const QStringList expected = windowPlan(folder.path(), fileDates ? fileModifiedDate : captureDate,
                                            fallback ? fileModifiedDate : nullptr, grouping);
    // Three photos, the sound and the PNG. Without this check an empty plan would match an empty
    // output and the test would pass on nothing.
    QCOMPARE(expected.size(), 5);

    const Run dry = run(QByteArrayList{"--to-date"} + options + QByteArrayList{bytes(folder.path())});
    QCOMPARE(dry.exitCode, 0);
    QCOMPARE(outputLines(dry.out), expected);
    QCOMPARE(contents(folder), before);

    const Run applied = run(QByteArrayList{"--to-date", "--apply"} + options + QByteArrayList{bytes(folder.path())});
    QCOMPARE(applied.exitCode, 0);
    QCOMPARE(outputLines(applied.out), expected);
    // Every file under the name the plan gave it, with its own content.
    QMap<QString, QByteArray> after;
    for (const QString &line : expected) {
        // A line such as "Screenshot.png -> 2021.05.06-07.08.09.png  (file date)" gives the old
        // name before the arrow and the new one between the arrow and the two blanks of the note.
        // Two files sent to one name would share a key here and fail the comparison.
        const QStringList parts = line.split(QStringLiteral(" -> "));
        after.insert(parts.at(1).split(QStringLiteral("  (")).first(), before.value(parts.at(0)));
    }
    QCOMPARE(contents(folder), after);
}

void tst_RenameCommand::exitCodes_data()
{
    // Code 2 stands for a command line that makes no sense, 1 for a batch that cannot be done, and
    // 0 for success. Code 4, for an unsettled batch, is checked in
    // killedBatchIsRecoveredEitherWay().
    QTest::addColumn<QByteArrayList>("arguments"); // "FOLDER" stands for the folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");          // a part of standard error

    QTest::newRow("no action") << QByteArrayList{"FOLDER"} << 2 << "no action given";
    QTest::newRow("two actions") << QByteArrayList{"--to-date", "--undo", "FOLDER"} << 2 << "one action only";
    QTest::newRow("unknown option") << QByteArrayList{"--to-date", "--fast", "FOLDER"} << 2 << "unknown option --fast";
    QTest::newRow("no folder") << QByteArrayList{"--to-date"} << 2 << "no folder given";
    QTest::newRow("missing folder") << QByteArrayList{"--to-date", "FOLDER/nowhere"} << 2 << "is not a folder";
    QTest::newRow("bad source") << QByteArrayList{"--to-date", "--source", "exif", "FOLDER"} << 2 << "--source takes";
    QTest::newRow("bad shift") << QByteArrayList{"--shift", "1:2:3", "FOLDER"} << 2 << "--shift takes";
    // Has the right form with four fields but moves nothing, and is turned down like a malformed
    // shift.
    QTest::newRow("zero shift") << QByteArrayList{"--shift", "-0:0:0:0", "FOLDER"} << 2 << "--shift takes";
    QTest::newRow("name not in the list") << QByteArrayList{"--to-date", "FOLDER", "--", "other.jpg"} << 2
                                          << "\"other.jpg\" is not an unrenamed file";
    // One file without a date stops the batch for the three dated photos as well.
    QTest::newRow("no capture date") << QByteArrayList{"--to-date", "FOLDER"} << 1 << "Date not found for Screenshot.png";
    QTest::newRow("no capture date: the way out") << QByteArrayList{"--to-date", "FOLDER"} << 1
                                                  << "--source capture-else-file takes the file's time";
    QTest::newRow("name taken") << QByteArrayList{"--to-date", "--source", "file", "FOLDER", "--", "Screenshot.png"}
                                << 1 << "Rename conflict: can't rename \"Screenshot.png\" to \"2021.05.06-07.08.09.png\"";
    QTest::newRow("nothing to undo") << QByteArrayList{"--undo", "FOLDER"} << 1 << "There is no batch rename to undo";
    // The name after "--" limits the batch, so the PNG without a date does not matter here. The
    // empty message is contained in any output.
    QTest::newRow("capture date of the chosen") << QByteArrayList{"--to-date", "--apply", "FOLDER", "--", "Nikon D40.jpg"}
                                                << 0 << "";
    // Works on the one name that already has a date, the PNG that exitCodes() adds.
    QTest::newRow("edit of a dated name") << QByteArrayList{"--append", "-Paris", "--apply", "FOLDER"} << 0 << "";
    QTest::newRow("nothing interrupted") << QByteArrayList{"--recover", "finish", "FOLDER"} << 0 << "no interrupted batch";
}

void tst_RenameCommand::exitCodes()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    TempFolder folder;
    addCameraFolder(folder);
    // Occupies the name Screenshot.png would get from its file time, and is the dated file for the
    // --append row.
    QVERIFY(folder.add("2021.05.06-07.08.09.png"));
    const QMap<QString, QByteArray> before = contents(folder);
    // The loop edits this row's own copy of the list. "FOLDER/nowhere" becomes a path inside the
    // temporary folder that does not exist.
    for (QByteArray &argument : arguments)
        argument.replace("FOLDER", bytes(folder.path()));

    const Run result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
    // A failed call must leave the folder as it was, and a successful one must have changed it.
    // Recovery with nothing interrupted is the exception, since it succeeds without doing
    // anything.
    if (exitCode != 0)
        QCOMPARE(contents(folder), before);
    else if (!arguments.contains("--recover"))
        QVERIFY(contents(folder) != before);
}

void tst_RenameCommand::jsonLinesKeepNamesThatAreNotUtf8()
{
    TempFolder folder;
    // The byte 0xE9 followed by a dot is not valid UTF-8, so the name survives only if the program
    // carries its bytes through unchanged.
    const QString latin1 = decodeFileName(QByteArray("Caf\xe9.jpg"));
    QVERIFY(folder.add(latin1, {}, dated("2014:05:01 10:00:00")));
    QVERIFY(folder.add("2014.05.01-10.00.00.jpg", {}, dated("2014:05:01 10:00:00")));

    // A clash: the new name is taken. The JSON lines name the conflict and the plan.
    const Run clash = run({"--to-date", "--json", bytes(folder.path())});
    QCOMPARE(clash.exitCode, 1);
    QStringList keys;
    QString oldName;
    // Each line has to be a complete JSON document, so the lines are parsed one at a time.
    for (const QByteArray &line : clash.out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
        // QJsonObject sorts its keys, so this is the alphabetically first key and not the first
        // one written. It is enough to tell the two kinds of line apart.
        keys << object.keys().first();
        if (object.contains(QStringLiteral("old")))
            oldName = object.value(QStringLiteral("old")).toString();
    }
    QCOMPARE(keys, (QStringList{"conflict", "fileDate"}));
    // The escape of the byte 0xE9 is the lone surrogate U+DCE9 the program keeps names in.
    QVERIFY2(clash.out.contains("Caf\\udce9.jpg"), clash.out.constData());
    // Parsing the escape and encoding the name again has to give back the original byte.
    QCOMPARE(bytes(oldName), QByteArray("Caf\xe9.jpg"));

    // Plain output carries the name's own bytes.
    QVERIFY(QFile::remove(folder.filePath("2014.05.01-10.00.00.jpg")));
    const Run applied = run({"--to-date", "--apply", bytes(folder.path())});
    QCOMPARE(applied.exitCode, 0);
    QCOMPARE(applied.out, QByteArray("Caf\xe9.jpg -> 2014.05.01-10.00.00.jpg\n"));
    QCOMPARE(folder.names(), QStringList{"2014.05.01-10.00.00.jpg"});
}

void tst_RenameCommand::killedBatchIsRecoveredEitherWay_data()
{
    QTest::addColumn<int>("killAfter");
    QTest::addColumn<bool>("finish");
    // A shift by one second along a chain of seconds: every file waits under a temporary
    // name for the next one's name, so the batch makes 2 renames per file.
    for (int kill = 1; kill <= 7; kill += 2) {
        // Four files make eight renames, and the counts 1, 3, 5 and 7 leave at least one done and
        // one still to do.
        QTest::addRow("killed after rename %d, finish", kill) << kill << true;
        QTest::addRow("killed after rename %d, roll back", kill) << kill << false;
    }
}

void tst_RenameCommand::killedBatchIsRecoveredEitherWay()
{
    QFETCH(int, killAfter);
    QFETCH(bool, finish);
    TempFolder folder;
    QStringList oldNames;
    QStringList newNames;
    for (int second = 0; second < 4; ++second) {
        // The old names end in 00 to 03 and the new ones in 01 to 04, so three of the four new
        // names are still held by files of the same batch.
        oldNames << QStringLiteral("2020.01.01-10.00.%1.jpg").arg(second, 2, 10, QLatin1Char('0'));
        newNames << QStringLiteral("2020.01.01-10.00.%1.jpg").arg(second + 1, 2, 10, QLatin1Char('0'));
        // Each file gets its own text, so a photo that ends up under its neighbour's name is
        // noticed.
        QVERIFY(folder.add(oldNames.last(), {}, QByteArray("photo ") + QByteArray::number(second)));
    }
    const QMap<QString, QByteArray> before = contents(folder);

    const Run killed = run({"--shift", "+0:0:0:1", "--apply", bytes(folder.path())}, QByteArray::number(killAfter));
    QVERIFY(killed.crashed);
    // Shows that the kill struck after a rename had reached the disk, so there is something to
    // recover.
    QVERIFY(contents(folder) != before);

    // Anything else refuses to run while the batch is unsettled.
    const Run refused = run({"--append", "x", bytes(folder.path())});
    QCOMPARE(refused.exitCode, 4);
    QVERIFY(refused.err.contains("--recover"));

    // Finishing must end with the new names and rolling back with the old ones, wherever the batch
    // was cut.
    const Run recovered = run({"--recover", finish ? "finish" : "rollback", "--apply", bytes(folder.path())});
    QCOMPARE(recovered.exitCode, 0);
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < oldNames.size(); ++i)
        expected.insert(finish ? newNames.at(i) : oldNames.at(i), before.value(oldNames.at(i)));
    QCOMPARE(contents(folder), expected);
    // The record of the running batch has to go too, or the next command would be refused again.
    QVERIFY(!readRunningBatch(folder.path()));
}

void tst_RenameCommand::undoAcrossTheTwoFrontEnds()
{
    TempFolder folder;
    QVERIFY(folder.add("IMG_1.jpg", {}, dated("2019:07:04 18:30:12")));
    QVERIFY(folder.add("IMG_2.jpg", {}, dated("2019:07:04 18:30:13")));
    const QMap<QString, QByteArray> original = contents(folder);

    // Renamed here, undone in the window.
    QCOMPARE(run({"--to-date", "--apply", bytes(folder.path())}).exitCode, 0);
    QCOMPARE(folder.names(), (QStringList{"2019.07.04-18.30.12.jpg", "2019.07.04-18.30.13.jpg"}));
    {
        // The page is given pointers to these actions, so they are declared first and outlive it
        // when the block ends.
        QAction byFile, byExif, append, replace, shift, renameFile, slideshow;
        FileEditPage page(folder.path(), {}, nullptr, &byFile, &byExif, &append, &replace, &shift, &renameFile, &slideshow);
        QStringList preview;
        const DialogRun undone = runWithDialogs([&] { page.undoLastBatch(); }, {answerPreview(preview, "okButton")});
        // A dialog that was not planned for, such as an error message, fails the test with its
        // text.
        QVERIFY2(undone.unexpected().isEmpty(), qPrintable(undone.dialogs.join(u'\n')));
        QCOMPARE(preview, (QStringList{"2019.07.04-18.30.12.jpg -> IMG_1.jpg", "2019.07.04-18.30.13.jpg -> IMG_2.jpg"}));
    }
    QCOMPARE(contents(folder), original);

    // Renamed in the window, undone here.
    {
        QAction byFile, byExif, append, replace, shift, renameFile, slideshow;
        FileEditPage page(folder.path(), {}, nullptr, &byFile, &byExif, &append, &replace, &shift, &renameFile, &slideshow);
        QStringList preview;
        // A swap, where both new names are taken by files of the batch itself.
        runWithDialogs([&] { page.renameFiles({"IMG_1.jpg", "IMG_2.jpg"}, {"IMG_2.jpg", "IMG_1.jpg"}); },
                       {answerPreview(preview, "okButton")});
    }
    // Makes sure the swap took place, since undoing nothing would also end with the original
    // contents.
    QCOMPARE(contents(folder).value("IMG_1.jpg"), original.value("IMG_2.jpg"));
    const Run dry = run({"--undo", bytes(folder.path())});
    QCOMPARE(dry.exitCode, 0);
    // Each pair is turned round but keeps its place: IMG_1 to IMG_2 came first and is undone
    // first, as IMG_2 to IMG_1.
    QCOMPARE(outputLines(dry.out), (QStringList{"IMG_2.jpg -> IMG_1.jpg", "IMG_1.jpg -> IMG_2.jpg"}));
    QCOMPARE(run({"--undo", "--apply", bytes(folder.path())}).exitCode, 0);
    QCOMPARE(contents(folder), original);
    // Undoing uses up the record, so the same batch cannot be undone twice.
    QVERIFY(!hasCompletedBatch(folder.path()));
}

// FileEditPage is a widget and needs the application object this macro creates. The moc file is
// included below because the class is declared in a source file.
QTEST_MAIN(tst_RenameCommand)
#include "tst_renamecommand.moc"
