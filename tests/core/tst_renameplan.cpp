// The name computations of every rename edit: rename to date, append, replace, shift and
// pattern conversion.
#include "core/renameplan.h"
#include "tests/support/localzone.h"
#include "tests/support/testsettings.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <limits>
#include <memory>

namespace {

// The names spelled out in the rows below are written in this pattern, YYYY.MM.DD-hh.mm.ss, whose
// date part is 19 characters long. A different default pattern would break those rows and the
// literal pattern length 19.
const QString builtIn = QString::fromLatin1(kDefaultDatePattern);
// The readers below look at the file name alone, so they open nothing in this folder; the folder
// matters to the test that compares the paths read.
const QString folderPath = QStringLiteral("/photos/trip");

// The date reader of these tests: dates by file name, and a record of every path read.
QHash<QString, DateFields> &tableDates()
{
    // IMG_0001 and IMG_0002 share a second and IMG_0004 is one second later, which gives both
    // equal and neighbouring dates. IMG_0003.WAV has a date of its own, so a plan that read a
    // member instead of its head would show the wrong day.
    static QHash<QString, DateFields> dates{
        {"IMG_0001.JPG", {2014, 11, 29, 13, 5, 7}}, {"IMG_0002.JPG", {2014, 11, 29, 13, 5, 7}},
        {"IMG_0004.JPG", {2014, 11, 29, 13, 5, 8}}, {"IMG_0003.JPG", {2014, 11, 29, 14, 0, 0}},
        {"IMG_0003.WAV", {2014, 12, 24, 18, 0, 0}}, {"IMG_0005", {2014, 11, 29, 15, 0, 0}},
        {"IMG_0006", {2014, 11, 29, 15, 0, 0}},     {"IMG_1.jpg", {2014, 11, 29, 16, 0, 0}},
        {"IMG_7.jpg", {2014, 11, 29, 16, 0, 0}},
    };
    // Returned by reference because longRunsStayDistinctAndInOrder() adds heads for one plan and
    // removes them again; the table is shared by all tests.
    return dates;
}
// A log shared by all tests and emptied by init(), so a test sees just the reads of its own row.
QStringList &readPaths()
{
    static QStringList paths;
    return paths;
}
bool tableDate(const QString &path, DateFields &date)
{
    // Logged before the lookup, so a path without a date is recorded too. The append has no lock,
    // so this reader must not run on two threads at once; the large selection uses numberedDate()
    // instead.
    readPaths() << path;
    // The lookup ignores the folder and is case-sensitive: IMG_1.jpg has a date, img_1.JPG has
    // none.
    const auto found = tableDates().constFind(QFileInfo(path).fileName());
    if (found == tableDates().cend())
        return false;
    date = found.value();
    return true;
}

// A fallback reader: every name starting with "fb" was made at noon of 1 May 2020.
bool fallbackDate(const QString &path, DateFields &date)
{
    // The prefix is matched case-sensitively, and date is left untouched when the reader refuses a
    // name, as in the other readers here.
    if (!QFileInfo(path).fileName().startsWith(QLatin1String("fb")))
        return false;
    date = {2020, 5, 1, 12, 0, 0};
    return true;
}

// Keeps the order of the plan's skipped entries and drops their reasons, so comparing the result
// with a list checks the order as well.
QStringList skippedNames(const RenamePlan &plan)
{
    QStringList names;
    for (const RenamePlan::Skipped &skipped : plan.skipped)
        names << skipped.name;
    return names;
}

// "S<ss>_..." was taken at 13:05:<ss> on 29 November 2014.
bool secondDate(const QString &path, DateFields &date)
{
    const QString name = QFileInfo(path).fileName();
    // An upper-case S is required. The row with the member s07_1.jpg still gives a valid plan
    // because the date comes from its head, S07_1.JPG.
    if (!name.startsWith(u'S'))
        return false;
    // The two characters after the S are the seconds: S07_2.JPG gives "07" and so 13:05:07, while
    // S08_1.JPG gives 13:05:08. The part after the underscore tells apart files of one second.
    date = DateFields{2014, 11, 29, 13, 5, name.mid(1, 2).toInt()};
    return true;
}

} // namespace

// Qt Test calls a slot's _data partner first and then the slot once for each row it added. A
// failed QCOMPARE or QVERIFY leaves the function at once, so shared state has to be restored
// before the checks or in cleanup().
class tst_RenamePlan : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so what is set here holds for every row, whereas init()
    // runs again before each one.
    void initTestCase()
    {
        isolateSettings();
        // The edge cases of a shift assume a clock without daylight-saving changes.
        m_utc.reset(new LocalZone("UTC"));
    }
    void cleanupTestCase() { m_utc.reset(); }
    void init()
    {
        clearSettings();
        readPaths().clear();
        // Two-digit years need a fixed current year: with 2014 the row 990101 is read as 1999,
        // whatever day the test runs.
        DateClock::setCurrentYearForTesting(2014);
    }
    // Qt Test calls this after failed rows too, so the year set by init() does not outlive its
    // row.
    void cleanup() { DateClock::setCurrentYearForTesting(0); }

    void renameToDate_data();
    void renameToDate();
    void renameToDateReadsHeadsInFolder();
    void renameToDateWithFallback();
    void renameToDateLargeSelection_data();
    void renameToDateLargeSelection();
    void dateSuffix_data();
    void dateSuffix();
    void ticked_data();
    void ticked();
    void longRunsStayDistinctAndInOrder();
    void append_data();
    void append();
    void nameListedTwiceIsPlannedOnce();
    void replace_data();
    void replace();
    void shiftSeconds_data();
    void shiftSeconds();
    void shift_data();
    void shift();
    void shiftNamesTheProblem_data();
    void shiftNamesTheProblem();
    void shiftAcrossDaylightSaving_data();
    void shiftAcrossDaylightSaving();
    void convert_data();
    void convert();

private:
    // A pointer, so that the zone can start in initTestCase() and end in cleanupTestCase(),
    // independent of when the test object is built and destroyed. shiftAcrossDaylightSaving() puts
    // a zone of its own on top of it for the length of a row.
    std::unique_ptr<LocalZone> m_utc;
};

// A text such as "IMG_0003.JPG:IMG_0003.WAV" is one group whose first name is the head. An empty
// error means that the plan must be valid; otherwise newNames must be empty.
void tst_RenamePlan::renameToDate_data()
{
    using L = QStringList;
    QTest::addColumn<L>("groupTexts"); // head first, members after ":"
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<L>("newNames");
    QTest::addColumn<QString>("error");
    const QString noError;
    QTest::newRow("same second lettered, next second not")
        << L{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0004.JPG"} << builtIn
        << L{"2014.11.29-13.05.07a.jpg", "2014.11.29-13.05.07b.jpg", "2014.11.29-13.05.08.jpg"} << noError;
    // Letters are given by date across the whole selection, while the new names stay in the order
    // of the heads: a, the other date, then b.
    QTest::newRow("equal dates lettered though not neighbours")
        << L{"IMG_0001.JPG", "IMG_0004.JPG", "IMG_0002.JPG"} << builtIn
        << L{"2014.11.29-13.05.07a.jpg", "2014.11.29-13.05.08.jpg", "2014.11.29-13.05.07b.jpg"} << noError;
    // The pattern has no seconds, so 13:05:07 and 13:05:08 are both written as 13.05 and need
    // letters although the dates differ.
    QTest::newRow("equality of the written text")
        << L{"IMG_0001.JPG", "IMG_0004.JPG"} << "YYYY.MM.DD-hh.mm"
        << L{"2014.11.29-13.05a.jpg", "2014.11.29-13.05b.jpg"} << noError;
    // The WAV is dated 24 December in the table and must still be named 29 November like its head.
    // Extensions are kept but lower-cased, .WAV to .wav.
    QTest::newRow("group takes the head's date, members keep their extension")
        << L{"IMG_0003.JPG:IMG_0003.WAV"} << builtIn
        << L{"2014.11.29-14.00.00.jpg", "2014.11.29-14.00.00.wav"} << noError;
    QTest::newRow("head without extension")
        << L{"IMG_0005", "IMG_0004.JPG"} << builtIn
        << L{"2014.11.29-15.00.00", "2014.11.29-13.05.08.jpg"} << noError;
    QTest::newRow("heads without extension lettered")
        << L{"IMG_0005", "IMG_0006"} << builtIn
        << L{"2014.11.29-15.00.00a", "2014.11.29-15.00.00b"} << noError;
    // The first three names all end up as .jpg. The first keeps the plain name and numbering
    // starts at 2; the .wav collides with nothing and gets no number.
    QTest::newRow("members alike after lower-casing are numbered")
        << L{"IMG_1.jpg:img_1.JPG:Img_1.Jpg:IMG_1.WAV"} << builtIn
        << L{"2014.11.29-16.00.00.jpg", "2014.11.29-16.00.00-2.jpg", "2014.11.29-16.00.00-3.jpg",
             "2014.11.29-16.00.00.wav"}
        << noError;
    // Two levels work together: the letter tells groups of one date apart, and the number tells
    // members of one group apart. It comes after the letter, as in 07a-2, and starts again in each
    // group.
    QTest::newRow("numbering within lettered groups")
        << L{"IMG_1.jpg:IMG_1.JPG", "IMG_7.jpg:IMG_07.jpg"} << builtIn
        << L{"2014.11.29-16.00.00a.jpg", "2014.11.29-16.00.00a-2.jpg", "2014.11.29-16.00.00b.jpg",
             "2014.11.29-16.00.00b-2.jpg"}
        << noError;
    // One head without a date stops the whole plan. The dated heads before and after it are not
    // planned either, so no selection is half renamed.
    QTest::newRow("second head without date: nothing planned")
        << L{"IMG_0001.JPG", "NOEXIF.JPG", "IMG_0002.JPG"} << builtIn << L{}
        << "Date not found for NOEXIF.JPG";
}

// Turns the row's texts into the heads list and the group map that this overload takes, then
// checks old and new names position by position.
void tst_RenamePlan::renameToDate()
{
    QFETCH(QStringList, groupTexts);
    QFETCH(QString, pattern);
    QFETCH(QStringList, newNames);
    QFETCH(QString, error);

    QStringList heads, oldNames;
    QMap<QString, QStringList> groups;
    for (const QString &text : std::as_const(groupTexts)) {
        const QStringList group = text.split(u':');
        // The order of the plan has to come from this list, since the QMap sorts its groups by
        // key.
        heads << group.first();
        groups.insert(group.first(), group);
        // Heads and members flattened group by group, which is the order in which the plan must
        // list its old names.
        oldNames << group;
    }
    const RenamePlan plan = planRenameToDate(folderPath, heads, groups, tableDate, pattern);
    QCOMPARE(plan.error, error);
    QCOMPARE(plan.isValid(), error.isEmpty());
    // With an error the old names must be empty too, so the two lists keep the same length.
    QCOMPARE(plan.oldNames, error.isEmpty() ? oldNames : QStringList());
    QCOMPARE(plan.newNames, newNames);
    QVERIFY(plan.skipped.isEmpty());
}

// A head the reader cannot read takes the fallback's date, and its group is told apart; a
// head that neither reads stops the plan, and without a fallback the first one does.
void tst_RenamePlan::renameToDateWithFallback()
{
    // This overload takes the groups as a list, each with its head first. The two fb groups share
    // noon of 1 May 2020, so they get the letters a and b, and fb1.wav takes the a of its head.
    const QList<QStringList> groups{{"IMG_0001.JPG"}, {"fb1.mov", "fb1.wav"}, {"fb2.png"}, {"IMG_0004.JPG"}};
    RenamePlan plan = planRenameToDate(folderPath, groups, tableDate, builtIn, fallbackDate);
    QVERIFY(plan.isValid());
    QCOMPARE(plan.oldNames, (QStringList{"IMG_0001.JPG", "fb1.mov", "fb1.wav", "fb2.png", "IMG_0004.JPG"}));
    QCOMPARE(plan.newNames, (QStringList{"2014.11.29-13.05.07.jpg", "2020.05.01-12.00.00a.mov", "2020.05.01-12.00.00a.wav",
                                         "2020.05.01-12.00.00b.png", "2014.11.29-13.05.08.jpg"}));
    // Holds the old names of whole groups, not just of the heads whose date came from the
    // fallback.
    QCOMPARE(plan.fromFallback, (QSet<QString>{"fb1.mov", "fb1.wav", "fb2.png"}));

    // The same groups without a fallback: the plan fails at fb1.mov, the first head that
    // tableDate() cannot read.
    plan = planRenameToDate(folderPath, groups, tableDate, builtIn);
    QCOMPARE(plan.error, QStringLiteral("Date not found for fb1.mov"));
    QVERIFY(plan.fromFallback.isEmpty());
    // nodate.png is in neither the table nor the fallback's range, so a fallback alone does not
    // keep the plan alive.
    plan = planRenameToDate(folderPath, groups + QList<QStringList>{{"nodate.png"}}, tableDate, builtIn, fallbackDate);
    QCOMPARE(plan.error, QStringLiteral("Date not found for nodate.png"));
    QVERIFY(plan.newNames.isEmpty());
}

void tst_RenamePlan::renameToDateReadsHeadsInFolder()
{
    // A lone head missing from the group map is a group of one.
    const QMap<QString, QStringList> groups{{"IMG_0003.JPG", {"IMG_0003.JPG", "IMG_0003.WAV"}}};
    const RenamePlan plan =
        planRenameToDate(folderPath, {"IMG_0003.JPG", "IMG_0004.JPG"}, groups, tableDate, builtIn);
    // An exact comparison: each head is read once, with the folder put before its name, and the
    // member IMG_0003.WAV is not read at all.
    QCOMPARE(readPaths(), QStringList({folderPath + "/IMG_0003.JPG", folderPath + "/IMG_0004.JPG"}));
    QCOMPARE(plan.oldNames, QStringList({"IMG_0003.JPG", "IMG_0003.WAV", "IMG_0004.JPG"}));
    QCOMPARE(plan.newNames.last(), QStringLiteral("2014.11.29-13.05.08.jpg"));
}

namespace {
// A reader safe on any thread: head i of "IMG_i.JPG" was taken i seconds after midnight,
// except that every tenth shares the second of the one before; "NODATE_i.JPG" has no date.
bool numberedDate(const QString &path, DateFields &date)
{
    // Works on its arguments and locals alone, without the shared table or log, which is what lets
    // several threads call it together.
    const QString name = QFileInfo(path).fileName();
    if (!name.startsWith(QLatin1String("IMG_")))
        return false;
    // Takes the five digits after "IMG_", so the names must be padded to that width: IMG_00019.JPG
    // gives 19.
    const int i = name.mid(4, 5).toInt();
    // Makes pairs of equal dates: 19 becomes 18, so heads 18 and 19 share 00:00:18 and must be
    // lettered a and b.
    const int second = i % 10 == 9 ? i - 1 : i;
    // Splits the second of the day: 2999 becomes 2998, which is 0 hours, 49 minutes and 58
    // seconds. The division by 60 needs the remainder, or minutes would pass 59 after the first
    // hour.
    date = DateFields{2014, 11, 29, second / 3600, second / 60 % 60, second % 60};
    return true;
}
} // namespace

// Enough heads to be read on several threads: every date where it belongs, and of the
// heads without a date always the first in order named, however the threads ran.
void tst_RenamePlan::renameToDateLargeSelection_data()
{
    // Indexes of the heads that get a name without a date. Their order in the list has no effect,
    // because the test asks only whether an index is contained.
    QTest::addColumn<QList<int>>("undated");
    QTest::addColumn<int>("named"); // the head the error names, -1 for none
    QTest::newRow("all dated") << QList<int>{} << -1;
    // The late heads may well be found on another thread before head 3 is, yet the error has to
    // name head 3.
    QTest::newRow("early and late heads without date") << QList<int>{3, 1700, 2999} << 3;
    QTest::newRow("late heads without date") << QList<int>{2998, 1700} << 1700;
    // Undated heads side by side check that the earliest is named among close neighbours too, not
    // just among distant ones.
    QTest::newRow("neighbours without date") << QList<int>{1701, 1700, 1702} << 1700;
}

void tst_RenamePlan::renameToDateLargeSelection()
{
    QFETCH(QList<int>, undated);
    QFETCH(int, named);
    const int count = 3000;
    QList<QStringList> groups;
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        // Zero-padded to five digits, the width that numberedDate() cuts out of the name.
        const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        groups << QStringList{(undated.contains(i) ? QStringLiteral("NODATE_") : QStringLiteral("IMG_")) + number
                              + QStringLiteral(".JPG")};
        DateFields date;
        // The result is ignored on purpose. A NODATE head leaves date as it was, and the expected
        // names are not compared in rows that have such a head.
        numberedDate(groups.last().first(), date);
        // Mirrors the pairs of numberedDate(): the head ending in 8 comes first and gets a, the
        // one ending in 9 gets b, and the others have a second to themselves.
        const QString suffix = i % 10 == 8 ? QStringLiteral("a") : i % 10 == 9 ? QStringLiteral("b") : QString();
        expected << formatDateName(builtIn, date) + suffix + QStringLiteral(".jpg");
    }
    // Repeated because threads finish in a different order from run to run; a result that depended
    // on that order could pass a single round.
    for (int round = 0; round < 20; ++round) {
        const RenamePlan plan = planRenameToDate(folderPath, groups, numberedDate, builtIn);
        if (named >= 0) {
            QCOMPARE(plan.error, QStringLiteral("Date not found for ") + groups.at(named).first());
            QCOMPARE(plan.newNames, QStringList());
        } else {
            QCOMPARE(plan.error, QString());
            QCOMPARE(plan.newNames, expected);
        }
    }
}

// The count of the run fixes the length of the suffix and the index picks the letters, so all
// suffixes of one run are equally long and sort in index order.
void tst_RenamePlan::dateSuffix_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("first of two") << 0 << 2 << "a";
    QTest::newRow("second of two") << 1 << 2 << "b";
    QTest::newRow("last of 26") << 25 << 26 << "z";
    // One letter covers 26 names. With 27, even the first gets two letters: "a" and "aa" in one
    // run would not keep the names in step with their order.
    QTest::newRow("first of 27") << 0 << 27 << "aa";
    // Index 26 is 1 * 26 + 0, hence "ba".
    QTest::newRow("27th of 27") << 26 << 27 << "ba";
    // Index 675 is 25 * 26 + 25, the last that two letters can write; a run of 677 needs three.
    QTest::newRow("last of 676") << 675 << 676 << "zz";
    QTest::newRow("first of 677") << 0 << 677 << "aaa";
    // Index 676 is 1 * 676 + 0 * 26 + 0, hence "baa".
    QTest::newRow("last of 677") << 676 << 677 << "baa";
    // Valid indexes run from 0 to count - 1; outside that range the suffix is empty.
    QTest::newRow("index past the run") << 2 << 2 << "";
    QTest::newRow("negative index") << -1 << 30 << "";
}

void tst_RenamePlan::dateSuffix()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QString, suffix);
    // The leading :: is needed because inside the class the plain name means this test slot, not
    // the function under test.
    QCOMPARE(::dateSuffix(index, count), suffix);
}

void tst_RenamePlan::longRunsStayDistinctAndInOrder()
{
    // The counts need one, two, three and four letters: 26 * 26 * 26 is 17576, so 20000 is beyond
    // three.
    for (const int count : {26, 27, 1000, 20000}) {
        QStringList suffixes;
        for (int i = 0; i < count; ++i)
            suffixes << ::dateSuffix(i, count);
        // A set drops duplicates, so it has the size of the run only if all suffixes differ. The
        // sort check that follows would accept equal neighbours and cannot show this.
        QCOMPARE(QSet<QString>(suffixes.cbegin(), suffixes.cend()).size(), count);
        QVERIFY2(std::is_sorted(suffixes.cbegin(), suffixes.cend()), qPrintable(QString::number(count)));
        QVERIFY(suffixes.last().size() <= 4);
    }

    // 30 heads of one second: every name distinct, in the heads' order.
    QStringList heads;
    for (int i = 0; i < 30; ++i) {
        heads << QStringLiteral("DSC_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        // Gives the 30 heads one second in the shared table, under DSC names that no fixed entry
        // uses.
        tableDates().insert(heads.last(), {2014, 11, 29, 13, 5, 7});
    }
    // With an empty group map each head is a group of one.
    const RenamePlan plan = planRenameToDate(folderPath, heads, {}, tableDate, builtIn);
    // Removed before the checks, because a failed check returns at once and would leave the 30
    // entries to later tests.
    for (const QString &head : std::as_const(heads))
        tableDates().remove(head);
    QCOMPARE(plan.oldNames, heads);
    QCOMPARE(QSet<QString>(plan.newNames.cbegin(), plan.newNames.cend()).size(), 30);
    QVERIFY(std::is_sorted(plan.newNames.cbegin(), plan.newNames.cend()));
    // 30 heads are more than 26, so the first already has two letters.
    QCOMPARE(plan.newNames.first(), QStringLiteral("2014.11.29-13.05.07aa.jpg"));
}

void tst_RenamePlan::append_data()
{
    QTest::addColumn<QString>("name");
    // Length of the date part at the start of the name, in characters: 19 for YYYY.MM.DD-hh.mm.ss,
    // 8 for YYYYMMDD.
    QTest::addColumn<int>("patternLength");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("newName");
    QTest::newRow("before the extension") << "2014.11.29-13.05.07.jpg" << 19 << "-Paris" << "2014.11.29-13.05.07-Paris.jpg";
    QTest::newRow("extension keeps its case") << "2014.11.29-13.05.07a.JPG" << 19 << "-Paris" << "2014.11.29-13.05.07a-Paris.JPG";
    // The part before the last dot counts as name, so the text lands between .tar and .gz.
    QTest::newRow("only the last extension") << "2014.11.29-13.05.07.tar.gz" << 19 << "-x" << "2014.11.29-13.05.07.tar-x.gz";
    QTest::newRow("no extension: at the end") << "2014.11.29-13.05.07" << 19 << "-Paris" << "2014.11.29-13.05.07-Paris";
    // What follows the last dot has a space in it and does not count as an extension, so the text
    // goes to the very end.
    QTest::newRow("no extension after the last dot") << "2014.11.29-13.05.07.my trip" << 19 << "-Paris" << "2014.11.29-13.05.07.my trip-Paris";
    QTest::newRow("extension right after the date part") << "20141129.jpg" << 8 << "-Paris" << "20141129-Paris.jpg";
    // A name that does not change is still listed in the plan, with old and new name equal.
    QTest::newRow("empty text keeps the name") << "2014.11.29-13.05.07.jpg" << 19 << "" << "2014.11.29-13.05.07.jpg";
}

void tst_RenamePlan::append()
{
    QFETCH(QString, name);
    QFETCH(int, patternLength);
    QFETCH(QString, text);
    QFETCH(QString, newName);
    // The second name is the same in every row. It shows that the text goes into each name of the
    // list, and that the results keep the order of the input.
    const RenamePlan plan = planAppend({name, "2014.01.01-00.00.00.mp4"}, text, patternLength);
    QCOMPARE(plan.oldNames, QStringList({name, "2014.01.01-00.00.00.mp4"}));
    QCOMPARE(plan.newNames, QStringList({newName, "2014.01.01-00.00.00" + text + ".mp4"}));
    QVERIFY(plan.skipped.isEmpty());
}

void tst_RenamePlan::nameListedTwiceIsPlannedOnce()
{
    // Two heads of one date would get two letters: two new names for one file.
    const RenamePlan plan = planRenameToDate(folderPath, {"IMG_0003.JPG", "IMG_0003.JPG"}, {}, tableDate, builtIn);
    // The repeated name is reported as skipped rather than planned again. The letter a remains
    // because the letters were given while both entries still counted as two heads of one date.
    QCOMPARE(plan.oldNames, QStringList{"IMG_0003.JPG"});
    QCOMPARE(plan.newNames, QStringList{"2014.11.29-14.00.00a.jpg"});
    QCOMPARE(skippedNames(plan), QStringList{"IMG_0003.JPG"});
}

void tst_RenamePlan::replace_data()
{
    using L = QStringList;
    QTest::addColumn<L>("names");
    QTest::addColumn<int>("patternLength");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("caseSensitive");
    // Names left out of the plan without a report are in neither this column nor skipped; only a
    // clash of new names puts one into skipped.
    QTest::addColumn<L>("oldNames");
    QTest::addColumn<L>("newNames");
    QTest::addColumn<L>("skipped");
    const L paris{"2014.11.29-13.05.07-Paris-paris.jpg"};
    QTest::newRow("case sensitive") << paris << 19 << "Paris" << "Rome" << true << paris
                                    << L{"2014.11.29-13.05.07-Rome-paris.jpg"} << L{};
    QTest::newRow("case insensitive") << paris << 19 << "Paris" << "Rome" << false << paris
                                      << L{"2014.11.29-13.05.07-Rome-Rome.jpg"} << L{};
    // The seconds of the date part are 07 as well and must stay; just the 07 between date part and
    // extension changes.
    QTest::newRow("only in the middle") << L{"2014.11.29-13.05.07-x07.jpg"} << 19 << "07" << "08" << true
                                        << L{"2014.11.29-13.05.07-x07.jpg"} << L{"2014.11.29-13.05.07-x08.jpg"} << L{};
    QTest::newRow("extension never changes") << L{"2014.11.29-13.05.07-jpg.jpg"} << 19 << "jpg" << "png" << true
                                             << L{"2014.11.29-13.05.07-jpg.jpg"} << L{"2014.11.29-13.05.07-png.jpg"} << L{};
    // The first "aa" is used up by its match, so a single a is left and -aaa becomes -ba.
    QTest::newRow("left to right without overlaps") << L{"2014.11.29-13.05.07-aaa.jpg"} << 19 << "aa" << "b" << true
                                                    << L{"2014.11.29-13.05.07-aaa.jpg"} << L{"2014.11.29-13.05.07-ba.jpg"} << L{};
    QTest::newRow("one character between") << L{"2014.11.29-13.05.07a.jpg"} << 19 << "a" << "b" << true
                                           << L{"2014.11.29-13.05.07a.jpg"} << L{"2014.11.29-13.05.07b.jpg"} << L{};
    // In the first name the extension follows the 19 characters directly, so there is no middle to
    // search and the name is left out, though its seconds match.
    QTest::newRow("nothing between date part and extension")
        << L{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.08-07.jpg"} << 19 << "07" << "x" << true
        << L{"2014.11.29-13.05.08-07.jpg"} << L{"2014.11.29-13.05.08-x.jpg"} << L{};
    // The second name does contain Paris, but without an extension it is left out as well, and
    // neither it nor the first is reported as skipped.
    QTest::newRow("middle without the text, or no extension, left out")
        << L{"2014.11.29-13.05.07-Rome.jpg", "2014.11.29-13.05.08-Paris", "2014.11.29-13.05.09-Paris.jpg"} << 19
        << "Paris" << "Rome" << true << L{"2014.11.29-13.05.09-Paris.jpg"} << L{"2014.11.29-13.05.09-Rome.jpg"} << L{};
    QTest::newRow("empty search text replaces nothing") << paris << 19 << "" << "x" << true << L{} << L{} << L{};
    // Both names become ...-Rome-Rome.jpg. The first in the list keeps the new name, and the
    // second is skipped so that no two files end up with one name.
    QTest::newRow("two names onto one: the later is skipped")
        << L{"2014.11.29-13.05.07-Paris-Rome.jpg", "2014.11.29-13.05.07-Rome-Paris.jpg"} << 19 << "Paris"
        << "Rome" << true << L{"2014.11.29-13.05.07-Paris-Rome.jpg"} << L{"2014.11.29-13.05.07-Rome-Rome.jpg"}
        << L{"2014.11.29-13.05.07-Rome-Paris.jpg"};
    // A character outside the basic plane is two UTF-16 units of the pattern, as of the name.
    QTest::newRow("date part counted in UTF-16 units")
        << L{u"2014\U0001F4F7-Paris.jpg"_qs} << int(u"YYYY\U0001F4F7"_qs.size()) << "-" << "_" << true
        << L{u"2014\U0001F4F7-Paris.jpg"_qs} << L{u"2014\U0001F4F7_Paris.jpg"_qs} << L{};
}

void tst_RenamePlan::replace()
{
    QFETCH(QStringList, names);
    QFETCH(int, patternLength);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, oldNames);
    QFETCH(QStringList, newNames);
    QFETCH(QStringList, skipped);
    // Names the plan leaves out show up through the exact comparison of oldNames, so a row must
    // list just the names that change.
    const RenamePlan plan = planReplace(names, patternLength, search, replacement,
                                        caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    QCOMPARE(plan.oldNames, oldNames);
    QCOMPARE(plan.newNames, newNames);
    QCOMPARE(skippedNames(plan), skipped);
}

void tst_RenamePlan::shiftSeconds_data()
{
    QTest::addColumn<qint64>("days");
    QTest::addColumn<qint64>("hours");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<bool>("inRange");
    QTest::addColumn<qint32>("total");
    // Kept in 64 bits, as the parts are, so that the rows can calculate around the limits without
    // overflowing themselves.
    const qint64 max = std::numeric_limits<qint32>::max(), min = std::numeric_limits<qint32>::min();
    QTest::newRow("one hour") << qint64(0) << qint64(1) << qint64(0) << qint64(0) << true << 3600;
    QTest::newRow("minus an hour plus 30 minutes") << qint64(0) << qint64(-1) << qint64(30) << qint64(0) << true << -1800;
    // 86400 + 3600 + 60 + 1 = 90061.
    QTest::newRow("all four") << qint64(1) << qint64(1) << qint64(1) << qint64(1) << true << 90061;
    QTest::newRow("largest") << qint64(0) << qint64(0) << qint64(0) << max << true << qint32(max);
    QTest::newRow("smallest") << qint64(0) << qint64(0) << qint64(0) << min << true << qint32(min);
    // One minute adds 60 to the largest value less 59, which is one more than 32 bits can hold.
    // The next row mirrors this at the lower end.
    QTest::newRow("one past the largest") << qint64(0) << qint64(0) << qint64(1) << max - 59 << false << 0;
    QTest::newRow("one below the smallest") << qint64(0) << qint64(0) << qint64(-1) << min + 59 << false << 0;
    // 24856 * 86400 is 2147558400, just above the limit of 2147483647; 24855 days would still fit.
    QTest::newRow("24856 days") << qint64(24856) << qint64(0) << qint64(0) << qint64(0) << false << 0;
    // The days alone are out of range, but the hours take them back and 5 seconds remain. The
    // range therefore applies to the sum, not to the single parts.
    QTest::newRow("parts cancel") << qint64(24856) << qint64(-24856 * 24) << qint64(0) << qint64(5) << true << 5;
    // Here the multiplication by 86400 would overflow 64 bits, so it has to be caught before the
    // sum is compared with the 32-bit limits.
    QTest::newRow("days beyond 64 bits") << std::numeric_limits<qint64>::max() << qint64(0) << qint64(0)
                                        << qint64(0) << false << 0;
    // Each part still fits into 64 bits once turned into seconds, and only adding them overflows.
    QTest::newRow("sum beyond 64 bits") << qint64(0) << qint64(0) << std::numeric_limits<qint64>::max() / 60
                                        << std::numeric_limits<qint64>::max() << false << 0;
}

void tst_RenamePlan::shiftSeconds()
{
    QFETCH(qint64, days);
    QFETCH(qint64, hours);
    QFETCH(qint64, minutes);
    QFETCH(qint64, seconds);
    QFETCH(bool, inRange);
    QFETCH(qint32, total);
    const std::optional<qint32> shift = ::shiftSeconds(days, hours, minutes, seconds);
    QCOMPARE(shift.has_value(), inRange);
    // In the rows out of range total is just a filler, and reading the empty optional would be
    // undefined.
    if (inRange)
        QCOMPARE(*shift, total);
}

void tst_RenamePlan::shift_data()
{
    using L = QStringList;
    QTest::addColumn<L>("names");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<qint32>("seconds");
    QTest::addColumn<L>("newNames");
    QTest::addColumn<L>("skipped");
    QTest::newRow("one hour") << L{"2014.11.29-13.05.07.jpg"} << builtIn << 3600 << L{"2014.11.29-14.05.07.jpg"} << L{};
    // Five seconds past midnight less eight is 23:59:57 of the day before, so day, month and year
    // all change.
    QTest::newRow("back over the new year") << L{"2014.01.01-00.00.05.jpg"} << builtIn << -8
                                            << L{"2013.12.31-23.59.57.jpg"} << L{};
    QTest::newRow("minus half an hour") << L{"2014.11.29-13.05.07.jpg"} << builtIn << -1800
                                        << L{"2014.11.29-12.35.07.jpg"} << L{};
    QTest::newRow("one day keeps the rest") << L{"2014.11.29-13.05.07-Paris.jpg"} << builtIn << 86400
                                            << L{"2014.11.30-13.05.07-Paris.jpg"} << L{};
    // The letter belongs to the rest of the name and moves along unchanged; letters are not given
    // anew by a shift.
    QTest::newRow("letter suffix carried over") << L{"2014.11.29-13.05.07a.jpg"} << builtIn << 1
                                                << L{"2014.11.29-13.05.08a.jpg"} << L{};
    // The first new name is still the second file's old name at planning time. That is no clash,
    // because the second file gets a new name in the same plan.
    QTest::newRow("first takes the second's old name")
        << L{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.08.jpg"} << builtIn << 1
        << L{"2014.11.29-13.05.08.jpg", "2014.11.29-13.05.09.jpg"} << L{};
    QTest::newRow("exactly the date part") << L{"2014.11.29"} << "YYYY.MM.DD" << 86400 << L{"2014.11.30"} << L{};
    QTest::newRow("leap day") << L{"2012.02.28-12.00.00.jpg"} << builtIn << 86400 << L{"2012.02.29-12.00.00.jpg"} << L{};
    // 99 is read as 1999, one second later it is 2000, and the pattern writes that as 00.
    QTest::newRow("two-digit year stays two digits") << L{"991231_235959.jpg"} << "YYMMDD_hhmmss" << 1
                                                     << L{"000101_000000.jpg"} << L{};
    // Impossible values are reported, not rolled over into 3 March or 10:01:15, and the valid name
    // between them is still planned.
    QTest::newRow("31 February and second 75 reported")
        << L{"2014.02.31-10.00.00.jpg", "2014.11.29-13.05.07.jpg", "2014.02.28-10.00.75.jpg"} << builtIn << 60
        << L{"2014.11.29-13.06.07.jpg"} << L{"2014.02.31-10.00.00.jpg", "2014.02.28-10.00.75.jpg"};
    QTest::newRow("not a date in the pattern") << L{"IMG_0001.jpg"} << builtIn << 60 << L{} << L{"IMG_0001.jpg"};
    // Unicode digits read as the same date as ASCII ones; both cannot get the same name.
    QTest::newRow("two names onto one: the later is skipped")
        << L{"2014.11.29-13.05.07.jpg", u"\u0662\u0660\u0661\u0664.11.29-13.05.07.jpg"_qs} << builtIn << 1
        << L{"2014.11.29-13.05.08.jpg"} << L{u"\u0662\u0660\u0661\u0664.11.29-13.05.07.jpg"_qs};
    // Ten seconds back from 00:00:05 leaves year 1, the earliest year accepted.
    QTest::newRow("before year 1") << L{"0001.01.01-00.00.05.jpg"} << builtIn << -10 << L{}
                                   << L{"0001.01.01-00.00.05.jpg"};
    QTest::newRow("year zero is no date") << L{"0000.06.01-00.00.00.jpg"} << builtIn << 10 << L{}
                                          << L{"0000.06.01-00.00.00.jpg"};
    // The year is the largest 32-bit integer, so it can be read from the name, but no shifted date
    // can be calculated from it and the name is skipped.
    QTest::newRow("year too large for a clock") << L{"2147483647.01.01.jpg"} << "YYYYYYYYYY.MM.DD" << 10 << L{}
                                                << L{"2147483647.01.01.jpg"};
}

void tst_RenamePlan::shift()
{
    QFETCH(QStringList, names);
    QFETCH(QString, pattern);
    QFETCH(qint32, seconds);
    QFETCH(QStringList, newNames);
    QFETCH(QStringList, skipped);
    const RenamePlan plan = planShift(names, pattern, seconds);
    QStringList oldNames = names;
    // A shift accounts for every name: what is not skipped must be planned, in the order given.
    // That is why the rows need no column of old names.
    for (const QString &name : std::as_const(skipped))
        oldNames.removeOne(name);
    QCOMPARE(plan.oldNames, oldNames);
    QCOMPARE(plan.newNames, newNames);
    QCOMPARE(skippedNames(plan), skipped);
    // Every skipped name must say why it was skipped, also in rows added later.
    for (const RenamePlan::Skipped &skip : plan.skipped)
        QVERIFY2(!skip.reason.isEmpty(), qPrintable(skip.name));
}

void tst_RenamePlan::shiftNamesTheProblem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    // The reason shows the values as read from the name, in ISO form, so the user can see which
    // part is impossible.
    QTest::newRow("31 February") << "2014.02.31-10.00.00.jpg" << "date 2014-02-31";
    QTest::newRow("second 75") << "2014.02.28-10.00.75.jpg" << "time 10:00:75";
    // Without any readable date the reason names the pattern that the file name should have
    // followed.
    QTest::newRow("no date") << "IMG_0001.jpg" << "YYYY.MM.DD-hh.mm.ss";
}

void tst_RenamePlan::shiftNamesTheProblem()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    const RenamePlan plan = planShift({name}, builtIn, 60);
    QCOMPARE(plan.skipped.size(), 1);
    QVERIFY2(plan.skipped.first().reason.contains(problem), qPrintable(plan.skipped.first().reason));
}

void tst_RenamePlan::shiftAcrossDaylightSaving_data()
{
    using L = QStringList;
    QTest::addColumn<L>("names");
    QTest::addColumn<qint32>("seconds");
    QTest::addColumn<L>("newNames");
    QTest::addColumn<L>("skipped");
    // In Berlin the clocks went forward on 30 March 2014 and back on 26 October 2014.
    QTest::newRow("spring: a day of 23 hours") << L{"2014.03.29-13.00.00.jpg"} << 86400
                                               << L{"2014.03.30-14.00.00.jpg"} << L{};
    // The opposite case: 13:00 summer time is 11:00 UTC, and a day later 11:00 UTC shows as 12:00
    // in winter time.
    QTest::newRow("autumn: a day of 25 hours") << L{"2014.10.25-13.00.00.jpg"} << 86400
                                               << L{"2014.10.26-12.00.00.jpg"} << L{};
    // 03:30 summer time is 01:30 UTC; one hour earlier, 00:30 UTC, is 01:30 winter time, so the
    // clock goes back two hours.
    QTest::newRow("back over the spring change") << L{"2014.03.30-03.30.00.jpg"} << -3600
                                                 << L{"2014.03.30-01.30.00.jpg"} << L{};
    // 02:30 on 30 March never showed on a Berlin clock; moved on, it meets 03:30.
    QTest::newRow("a clock time in the gap meets a real one")
        << L{"2014.03.30-02.30.00.jpg", "2014.03.30-03.30.00.jpg"} << 3600 << L{"2014.03.30-04.30.00.jpg"}
        << L{"2014.03.30-03.30.00.jpg"};
}

void tst_RenamePlan::shiftAcrossDaylightSaving()
{
    QFETCH(QStringList, names);
    QFETCH(qint32, seconds);
    QFETCH(QStringList, newNames);
    QFETCH(QStringList, skipped);
    // Must exist before planShift() runs and lasts until the function returns. The rows of shift()
    // expect a clock without changes and would not fit this zone.
    const LocalZone berlin("Europe/Berlin");
    const RenamePlan plan = planShift(names, builtIn, seconds);
    QCOMPARE(plan.newNames, newNames);
    QCOMPARE(skippedNames(plan), skipped);
    // No name may get lost: each is either planned or skipped.
    QCOMPARE(plan.oldNames.size() + plan.skipped.size(), names.size());
}

void tst_RenamePlan::convert_data()
{
    using L = QStringList;
    QTest::addColumn<L>("names");
    QTest::addColumn<QString>("fromPattern");
    QTest::addColumn<QString>("toPattern");
    QTest::addColumn<L>("newNames");
    QTest::addColumn<L>("skipped");
    // Letter, text and the case of the extension are carried over as they are; just the date part
    // is written anew.
    QTest::newRow("to a pattern without separators")
        << L{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07a-Paris.JPG"} << builtIn << "YYYYMMDD_hhmmss"
        << L{"20141129_130507.jpg", "20141129_130507a-Paris.JPG"} << L{};
    // The old pattern has no time, so the new name shows midnight.
    QTest::newRow("two-digit year completed") << L{"990101.jpg"} << "YYMMDD" << builtIn
                                              << L{"1999.01.01-00.00.00.jpg"} << L{};
    QTest::newRow("four-digit year keeps its last two") << L{"2014.11.29-13.05.07.jpg"} << builtIn << "YYMMDD_hhmmss"
                                                        << L{"141129_130507.jpg"} << L{};
    QTest::newRow("no extension keeps the rest") << L{"2014.11.29-13.05.07-Paris", "2014.11.29-13.05.07"} << builtIn
                                                 << "YYYYMMDD_hhmmss"
                                                 << L{"20141129_130507-Paris", "20141129_130507"} << L{};
    // The name ends after the day although the pattern goes on. The fields it has are enough for a
    // date, and the missing time is written as zeros.
    QTest::newRow("name shorter than the pattern") << L{"2014.11.29"} << builtIn << "YYYYMMDD_hhmmss"
                                                   << L{"20141129_000000"} << L{};
    // Without seconds the first two names become the same. A conversion gives no letters, unlike a
    // rename to date, so the later one is skipped.
    QTest::newRow("same new name: the later is skipped")
        << L{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.08.jpg", "2014.11.29-13.06.00.jpg"} << builtIn
        << "YYYY.MM.DD-hh.mm" << L{"2014.11.29-13.05.jpg", "2014.11.29-13.06.jpg"} << L{"2014.11.29-13.05.08.jpg"};
    // The second name already has the target pattern, but it cannot be read in the old one and is
    // therefore reported like any other name that does not match.
    QTest::newRow("not in the from pattern") << L{"IMG_0001.JPG", "141129_130507.jpg"} << builtIn << "YYMMDD_hhmmss"
                                             << L{} << L{"IMG_0001.JPG", "141129_130507.jpg"};
}

void tst_RenamePlan::convert()
{
    QFETCH(QStringList, names);
    QFETCH(QString, fromPattern);
    QFETCH(QString, toPattern);
    QFETCH(QStringList, newNames);
    QFETCH(QStringList, skipped);
    const RenamePlan plan = planConvertPattern(names, fromPattern, toPattern);
    QStringList oldNames = names;
    // As with a shift, every name is either planned or skipped, so the expected old names are the
    // input less the skipped ones.
    for (const QString &name : std::as_const(skipped))
        oldNames.removeOne(name);
    QCOMPARE(plan.oldNames, oldNames);
    QCOMPARE(plan.newNames, newNames);
    QCOMPARE(skippedNames(plan), skipped);
}

void tst_RenamePlan::ticked_data()
{
    QTest::addColumn<QString>("edit");           // "date" (groups ":"-joined) or "append"
    QTest::addColumn<QStringList>("groups");
    // One entry per group; the test turns it into one tick per row of the plan.
    QTest::addColumn<QList<bool>>("tickedGroups"); // per group, given at its head's row
    QTest::addColumn<QStringList>("runs");       // "old>new" of every row that runs

    using B = QList<bool>;
    using L = QStringList;
    QTest::newRow("all ticked, as planned")
        << "date" << L{"S07_1.JPG", "S07_2.JPG"} << B{true, true}
        << L{"S07_1.JPG>2014.11.29-13.05.07a.jpg", "S07_2.JPG>2014.11.29-13.05.07b.jpg"};
    // Planned as a, b and c. With the middle one gone, the third moves up to b, so no gap is left
    // in the letters.
    QTest::newRow("middle of three unticked: lettered again")
        << "date" << L{"S07_1.JPG", "S07_2.JPG", "S07_3.JPG"} << B{true, false, true}
        << L{"S07_1.JPG>2014.11.29-13.05.07a.jpg", "S07_3.JPG>2014.11.29-13.05.07b.jpg"};
    // A letter is there to tell equal dates apart, so the last one left of its date loses it.
    QTest::newRow("one left of its date: no letter")
        << "date" << L{"S07_1.JPG", "S07_2.JPG"} << B{false, true} << L{"S07_2.JPG>2014.11.29-13.05.07.jpg"};
    QTest::newRow("unticked head takes its group")
        << "date" << L{"S07_1.JPG:S07_1.wav", "S07_2.JPG:S07_2.wav"} << B{false, true}
        << L{"S07_2.JPG>2014.11.29-13.05.07.jpg", "S07_2.wav>2014.11.29-13.05.07.wav"};
    QTest::newRow("ticked head keeps its group, letter dropped")
        << "date" << L{"S07_1.JPG:S07_1.wav", "S07_2.JPG"} << B{true, false}
        << L{"S07_1.JPG>2014.11.29-13.05.07.jpg", "S07_1.wav>2014.11.29-13.05.07.wav"};
    // The -2 comes from two members that both end in .jpg, which unticking another group does not
    // change; only the letter goes.
    QTest::newRow("a group's own numbering stays")
        << "date" << L{"S07_1.JPG:s07_1.jpg", "S07_2.JPG"} << B{true, false}
        << L{"S07_1.JPG>2014.11.29-13.05.07.jpg", "s07_1.jpg>2014.11.29-13.05.07-2.jpg"};
    // The letters are worked out per date: 13:05:07 is down to one file and loses its letter,
    // while both files of 13:05:08 keep a and b.
    QTest::newRow("other dates untouched")
        << "date" << L{"S07_1.JPG", "S08_1.JPG", "S07_2.JPG", "S08_2.JPG"} << B{true, true, false, true}
        << L{"S07_1.JPG>2014.11.29-13.05.07.jpg", "S08_1.JPG>2014.11.29-13.05.08a.jpg",
             "S08_2.JPG>2014.11.29-13.05.08b.jpg"};
    QTest::newRow("none ticked") << "date" << L{"S07_1.JPG", "S07_2.JPG"} << B{false, false} << L{};
    // Appending makes each new name from its old name alone, so unticking b.jpg leaves the other
    // two as they were.
    QTest::newRow("independent names: the rest as planned")
        << "append" << L{"a.jpg", "b.jpg", "c.jpg"} << B{true, false, true}
        << L{"a.jpg>a-x.jpg", "c.jpg>c-x.jpg"};
}

// A preview's unticked rows leave the batch; what stays is named as if planned alone.
void tst_RenamePlan::ticked()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, groups);
    QFETCH(QList<bool>, tickedGroups);
    QFETCH(QStringList, runs);
    QList<QStringList> split;
    for (const QString &group : groups)
        split << group.split(u':');
    // The append edit takes the plain names, which works because the append rows contain no groups
    // joined by ":".
    const RenamePlan plan = edit == QLatin1String("date")
        ? planRenameToDate(folderPath, split, secondDate, builtIn)
        : planAppend(groups, QStringLiteral("-x"));
    QVERIFY(plan.isValid());
    // Every member row says the opposite of its head: only the head's tick counts.
    QList<bool> ticked;
    // Builds one tick for each row in the order of plan.oldNames: head first, then its members.
    // The size check after the loop guards this match between rows and ticks.
    for (qsizetype g = 0; g < split.size(); ++g) {
        ticked << tickedGroups.at(g);
        for (qsizetype member = 1; member < split.at(g).size(); ++member)
            ticked << !tickedGroups.at(g);
    }
    QCOMPARE(ticked.size(), plan.oldNames.size());
    const RenamePlan part = planTicked(plan, ticked);
    QStringList got;
    for (qsizetype i = 0; i < part.oldNames.size(); ++i)
        got << part.oldNames.at(i) + u'>' + part.newNames.at(i);
    QCOMPARE(got, runs);
    // Ticking everything again gives the plan back.
    const RenamePlan whole = planTicked(part, {});
    QCOMPARE(whole.newNames, part.newNames);
}

// The main function made here starts no GUI, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_RenamePlan)
#include "tst_renameplan.moc"
