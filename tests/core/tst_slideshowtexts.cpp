// The slideshow's texts over a picture: where the date comes from, how it reads, and the
// description words of a dated name.
#include "core/slideshowtexts.h"
#include "tests/support/exifwriter.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"

#include <QTest>

Q_DECLARE_METATYPE(DateFields)

class tst_SlideshowTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolateSettings(); }
    void init()
    {
        clearSettings();
        DateClock::setCurrentYearForTesting(2024);
    }
    void cleanup() { DateClock::setCurrentYearForTesting(0); }

    void parts_data();
    void parts();
    void changed_data();
    void changed();
    void dateSource_data();
    void dateSource();
    void dateText_data();
    void dateText();
};

void tst_SlideshowTexts::parts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("patternLength");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("three words") << "2014.05.01-10.00.00-Italy-Rome-Colosseum.jpg" << 19
                                 << QStringList{"Italy", "Rome", "Colosseum"};
    QTest::newRow("date only") << "2014.05.01-10.00.00.jpg" << 19 << QStringList{};
    QTest::newRow("letter before the dash") << "2014.05.01-10.00.00a-Italy.jpg" << 19 << QStringList{"Italy"};
    QTest::newRow("counter after a dot") << "2014.05.01-10.00.00-Italy.2.jpg" << 19 << QStringList{"Italy"};
    QTest::newRow("empty word kept") << "2014.05.01-10.00.00-Italy--Rome.jpg" << 19
                                     << QStringList{"Italy", "", "Rome"};
    QTest::newRow("no dash after the date") << "2014.05.01-10.00.00 Italy.jpg" << 19 << QStringList{};
    QTest::newRow("no extension") << "2014.05.01-10.00.00-Italy" << 19 << QStringList{};
    QTest::newRow("date not from the name") << "2014.05.01-10.00.00-Italy.jpg" << -1 << QStringList{};
    QTest::newRow("shorter pattern") << "140501-Italy-Rome.jpg" << 6 << QStringList{"Italy", "Rome"};
}

void tst_SlideshowTexts::parts()
{
    QFETCH(QString, name);
    QFETCH(int, patternLength);
    QFETCH(QStringList, parts);
    QCOMPARE(descriptionParts(name, patternLength), parts);
}

void tst_SlideshowTexts::changed_data()
{
    using L = QStringList;
    QTest::addColumn<L>("last");
    QTest::addColumn<L>("parts");
    QTest::addColumn<QString>("description");
    const L colosseum{"Italy", "Rome", "Colosseum"};
    QTest::newRow("last word differs") << colosseum << L{"Italy", "Rome", "Forum"} << "Forum";
    QTest::newRow("second word differs") << colosseum << L{"Italy", "Venice"} << "Venice";
    QTest::newRow("same words") << colosseum << colosseum << "";
    QTest::newRow("no words") << colosseum << L{} << "";
    QTest::newRow("first picture") << L{} << colosseum << "Italy - Rome - Colosseum";
    QTest::newRow("a word more") << L{"Italy"} << L{"Italy", "Rome"} << "Rome";
}

void tst_SlideshowTexts::changed()
{
    QFETCH(QStringList, last);
    QFETCH(QStringList, parts);
    QFETCH(QString, description);
    QCOMPARE(changedDescription(last, parts), description);
}

void tst_SlideshowTexts::dateSource_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withExif");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("patternLength");
    // The active pattern is "YYMMDD_hhmmss", the list holds the built-in one too.
    QTest::newRow("active pattern") << "140501_100000-Rome.jpg" << true << "2014-05-01 10:00:00" << 13;
    QTest::newRow("another pattern of the list") << "2015.06.02-11.30.00-Rome.jpg" << true
                                                 << "2015-06-02 11:30:00" << 19;
    QTest::newRow("EXIF date") << "IMG_0001.jpg" << true << "2016-07-03 12:00:05" << -1;
    QTest::newRow("raw file's EXIF date") << "DSC_0001.NEF" << true << "2016-07-03 12:00:05" << -1;
    QTest::newRow("file time") << "IMG_0002.jpg" << false << "2017-08-04 13:15:00" << -1;
}

void tst_SlideshowTexts::dateSource()
{
    QFETCH(QString, name);
    QFETCH(bool, withExif);
    QFETCH(QString, date);
    QFETCH(int, patternLength);
    addDatePattern(QStringLiteral("YYMMDD_hhmmss"));
    writeSelectedDatePatternIndex(1);
    TempFolder folder;
    const ExifWriter::Block block = ExifWriter::photoBlock(QDateTime(QDate(2016, 7, 3), QTime(12, 0, 5)));
    // A raw file is a TIFF file with the same EXIF IFDs.
    const QByteArray content = !withExif ? QByteArray("no picture")
        : name.endsWith(QLatin1String(".NEF")) ? ExifWriter::tiff(block)
                                               : ExifWriter::jpegHead(block);
    QVERIFY(folder.add(name, QDateTime(QDate(2017, 8, 4), QTime(13, 15)), content));

    const SlideshowDate got = slideshowDate(name, folder.filePath(name));
    const DateFields &d = got.date;
    QCOMPARE(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second),
             date);
    QCOMPARE(got.patternLength, patternLength);
}

void tst_SlideshowTexts::dateText_data()
{
    QTest::addColumn<DateFields>("date");
    QTest::addColumn<QString>("text");
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    QTest::newRow("calendar date") << DateFields{2014, 5, 1, 10, 0, 0}
                                   << english.toString(QDateTime(QDate(2014, 5, 1), QTime(10, 0)), QLocale::LongFormat);
    QTest::newRow("31 February") << DateFields{2014, 2, 31, 10, 0, 0} << "2014.02.31-10.00.00";
    QTest::newRow("second 75") << DateFields{2014, 2, 3, 10, 0, 75} << "2014.02.03-10.00.75";
    QTest::newRow("nothing read") << DateFields{} << "0000.00.00-00.00.00";
}

void tst_SlideshowTexts::dateText()
{
    QFETCH(DateFields, date);
    QFETCH(QString, text);
    QCOMPARE(slideshowDateText(date, QLocale(QLocale::English, QLocale::UnitedKingdom)), text);
}

QTEST_GUILESS_MAIN(tst_SlideshowTexts)
#include "tst_slideshowtexts.moc"
