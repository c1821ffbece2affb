// Writing and reading dates in file names with date patterns.
#include "core/datepattern.h"
#include "core/kregex.h"
#include "tests/support/testsettings.h"

#include <QTest>

Q_DECLARE_METATYPE(DateFields)

namespace {
DateFields fields(int y, int mo, int d, int h, int mi, int s)
{
    return DateFields{y, mo, d, h, mi, s};
}
} // namespace

namespace QTest {
template<>
char *toString(const DateFields &d)
{
    return qstrdup(QStringLiteral("%1-%2-%3 %4:%5:%6")
                       .arg(d.year).arg(d.month).arg(d.day).arg(d.hour).arg(d.minute).arg(d.second)
                       .toUtf8().constData());
}
} // namespace QTest

class tst_DatePattern : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { isolateSettings(); }
    void init()
    {
        clearSettings();
        DateClock::setCurrentYearForTesting(2014);
    }
    void cleanup() { DateClock::setCurrentYearForTesting(0); }

    void format_data();
    void format();
    void parse_data();
    void parse();
    void roundTrip();
    void activePattern();
    void expressions_data();
    void expressions();
};

void tst_DatePattern::format_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<DateFields>("date");
    QTest::addColumn<QString>("expected");
    QTest::newRow("built-in") << kDefaultDatePattern << fields(2014, 11, 29, 13, 5, 7) << "2014.11.29-13.05.07";
    QTest::newRow("padded month") << "MM" << fields(2014, 7, 1, 0, 0, 0) << "07";
    QTest::newRow("six year letters") << "YYYYYY" << fields(2014, 1, 1, 0, 0, 0) << "002014";
    QTest::newRow("two year letters") << "YY" << fields(2014, 1, 1, 0, 0, 0) << "14";
    QTest::newRow("one month letter") << "M" << fields(2014, 11, 1, 0, 0, 0) << "1";
    QTest::newRow("spread year") << "YY-MM-YY" << fields(2014, 11, 1, 0, 0, 0) << "20-11-14";
    QTest::newRow("other letters stand for themselves") << "yHdS:s" << fields(1, 1, 1, 1, 1, 7) << "yHdS:7";
    QTest::newRow("empty pattern") << "" << fields(2014, 11, 29, 13, 5, 7) << "";
    // A damaged date must still give digits, never '/' or other characters below '0'.
    QTest::newRow("negative fields") << kDefaultDatePattern << fields(-5, -11, 0, -1, 0, -59) << "0005.11.00-01.00.59";
    QTest::newRow("smallest int") << "YYYYYYYYYY" << fields(std::numeric_limits<int>::min(), 1, 1, 0, 0, 0) << "2147483648";
}

void tst_DatePattern::format()
{
    QFETCH(QString, pattern);
    QFETCH(DateFields, date);
    QFETCH(QString, expected);
    QCOMPARE(formatDateName(pattern, date), expected);
}

void tst_DatePattern::parse_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<DateFields>("date");
    const QString builtIn = kDefaultDatePattern;
    const DateFields none;
    QTest::newRow("plain") << "2014.11.29-13.05.07.jpg" << builtIn << true << fields(2014, 11, 29, 13, 5, 7);
    QTest::newRow("with text") << "2014.11.29-13.05.07-Paris.jpg" << builtIn << true << fields(2014, 11, 29, 13, 5, 7);
    QTest::newRow("separator differs") << "2014.11.29.jpg" << builtIn << false << none;
    QTest::newRow("shorter, no extension") << "2014.11.29" << builtIn << true << fields(2014, 11, 29, 0, 0, 0);
    QTest::newRow("year alone") << "2014" << builtIn << false << none;
    QTest::newRow("month 13") << "2014.13.01-00.00.00.jpg" << builtIn << false << none;
    QTest::newRow("hour 24") << "2014.11.29-24.00.00.jpg" << builtIn << false << none;
    QTest::newRow("minute 60") << "2014.11.29-23.60.00.jpg" << builtIn << false << none;
    QTest::newRow("day 0") << "2014.11.00-23.00.00.jpg" << builtIn << false << none;
    QTest::newRow("day and seconds unchecked") << "2014.02.31-10.00.75.jpg" << builtIn << true << fields(2014, 2, 31, 10, 0, 75);
    QTest::newRow("not a date") << "IMG_0001.jpg" << builtIn << false << none;
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("٢٠١٤.١١.٢٩-١٣.٠٥.٠٧.jpg") << builtIn << true << fields(2014, 11, 29, 13, 5, 7);
    QTest::newRow("two-digit year this century") << "141129_130507.jpg" << "YYMMDD_hhmmss" << true << fields(2014, 11, 29, 13, 5, 7);
    QTest::newRow("two-digit year 05") << "050101_000000.jpg" << "YYMMDD_hhmmss" << true << fields(2005, 1, 1, 0, 0, 0);
    QTest::newRow("two-digit year 15 is last century") << "150101_000000.jpg" << "YYMMDD_hhmmss" << true << fields(1915, 1, 1, 0, 0, 0);
    QTest::newRow("two-digit year 99") << "991231_235959.jpg" << "YYMMDD_hhmmss" << true << fields(1999, 12, 31, 23, 59, 59);
    QTest::newRow("no year letters") << "11-29.jpg" << "MM-DD" << true << fields(2014, 11, 29, 0, 0, 0);
    QTest::newRow("no month letters") << "2014-29.jpg" << "YYYY-DD" << false << none;
    QTest::newRow("no day letters") << "2014-11.jpg" << "YYYY-MM" << false << none;
    QTest::newRow("more digits than a field holds") << "99999999999-01-01" << "YYYYYYYYYYY-MM-DD" << false << none;
}

void tst_DatePattern::parse()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, ok);
    QFETCH(DateFields, date);
    DateFields read;
    QCOMPARE(parseDateName(name, pattern, read), ok);
    if (ok)
        QCOMPARE(read, date);
}

void tst_DatePattern::roundTrip()
{
    DateClock::setCurrentYearForTesting(0);
    for (int year = 1000; year <= 9999; year += 7) {
        const DateFields date = fields(year, year % 12 + 1, year % 31 + 1, year % 24, year % 60, year % 61);
        DateFields read;
        QVERIFY(parseDateName(formatDateName(kDefaultDatePattern, date), kDefaultDatePattern, read));
        QCOMPARE(read, date);
    }
}

void tst_DatePattern::activePattern()
{
    DateFields date;
    QVERIFY(parseActiveDateName(u"2014.11.29-13.05.07.jpg", date));
    QVERIFY(!parseActiveDateName(u"20141129_130507.jpg", date));

    addDatePattern("YYYYMMDD_hhmmss");
    writeSelectedDatePatternIndex(1);
    QVERIFY(parseActiveDateName(u"20141129_130507.jpg", date));
    QCOMPARE(date, fields(2014, 11, 29, 13, 5, 7));
    QVERIFY(!parseActiveDateName(u"2014.11.29-13.05.07.jpg", date));
}

void tst_DatePattern::expressions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("patternLength");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("groups"); // empty: no match
    using K = DatePartExpression;
    using L = QStringList;
    QTest::newRow("replace split") << int(K::DatePartRestExtension) << 19 << "2014.11.29-13.05.07-Paris.jpg"
                                   << L{"2014.11.29-13.05.07", "-Paris", ".jpg"};
    QTest::newRow("replace needs a middle") << int(K::DatePartRestExtension) << 19 << "2014.11.29-13.05.07.jpg" << L{};
    QTest::newRow("shift rest") << int(K::AfterDatePart) << 19 << "2014.11.29-13.05.07a.jpg" << L{"a.jpg"};
    QTest::newRow("shift, nothing after the date part") << int(K::AfterDatePart) << 19 << "2014.11.29-13.05.07" << L{};
    QTest::newRow("convert, empty middle") << int(K::DatePartOptRestExtension) << 19 << "2014.11.29-13.05.07.JPG"
                                           << L{"2014.11.29-13.05.07", "", ".JPG"};
    QTest::newRow("description") << int(K::Description) << 19 << "2014.11.29-13.05.07 Beach.jpg" << L{" Beach"};
    // "$" would also match before a final line break; the end must be the end.
    QTest::newRow("line break at the end") << int(K::AfterDatePart) << 19 << "2014.11.29-13.05.07x\n" << L{"x\n"};
    QTest::newRow("line break after extension") << int(K::DatePartRestExtension) << 19 << "2014.11.29-13.05.07-a.jpg\n" << L{};
    QTest::newRow("negative pattern length") << int(K::AfterDatePart) << -1 << "abc" << L{};

    // The date part is counted in UTF-16 units, as the pattern's length is.
    QTest::newRow("pattern with a character outside the basic plane")
        << int(K::DatePartRestExtension) << int(u"YYYY\U0001F4F7"_qs.size()) << u"2014\U0001F4F7-Paris.jpg"_qs
        << L{u"2014\U0001F4F7"_qs, "-Paris", ".jpg"};
    QTest::newRow("letter outside the basic plane in the extension")
        << int(K::DatePartRestExtension) << 19 << u"2014.11.29-13.05.07-a.x\U0001D400"_qs
        << L{"2014.11.29-13.05.07", "-a", u".x\U0001D400"_qs};
    // Bytes a name that is not UTF-8 keeps are characters, but no extension characters.
    const QString kept = QString(QChar(0xDCFC));
    QTest::newRow("kept byte in the middle") << int(K::DatePartRestExtension) << 19
                                             << "2014.11.29-13.05.07-M" + kept + "nchen.jpg"
                                             << L{"2014.11.29-13.05.07", "-M" + kept + "nchen", ".jpg"};
    QTest::newRow("kept byte in the date part") << int(K::DatePartOptRestExtension) << 3 << "a" + kept + "b-c.jpg"
                                                << L{"a" + kept + "b", "-c", ".jpg"};
    QTest::newRow("kept byte in the extension") << int(K::Description) << 19
                                                << "2014.11.29-13.05.07 x.jp" + kept << L{};
}

void tst_DatePattern::expressions()
{
    QFETCH(int, kind);
    QFETCH(int, patternLength);
    QFETCH(QString, name);
    QFETCH(QStringList, groups);
    QVERIFY(kregex(datePartExpression(DatePartExpression(kind), std::max(patternLength, 0))).isValid());
    QCOMPARE(DatePartSplitter(DatePartExpression(kind), patternLength).split(name), groups);
}

QTEST_GUILESS_MAIN(tst_DatePattern)
#include "tst_datepattern.moc"
