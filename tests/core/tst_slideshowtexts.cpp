// The slideshow's texts over a picture: where the date comes from, how it reads, and the
// description words of a dated name.
#include "core/slideshowtexts.h"

#include "core/filepath.h"
#include "tests/support/localzone.h"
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
    void zoneLeftOut_data();
    void zoneLeftOut();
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
    // A byte kept from a name that is not UTF-8 is a lone surrogate, in which no
    // expression finds anything.
    QTest::newRow("name not UTF-8") << decodeFileName("2014.05.01-10.00.00-Caf\xe9-Rome.jpg") << 19
                                    << QStringList{decodeFileName("Caf\xe9"), "Rome"};
    QTest::newRow("name not UTF-8, counter after a dot") << decodeFileName("2014.05.01-10.00.00-\xe9t\xe9.2.jpg")
                                                         << 19 << QStringList{decodeFileName("\xe9t\xe9")};
    // The pattern "YYYY\U0001F600MM" is 8 UTF-16 units long; its date part is 7 characters.
    QTest::newRow("pattern beyond the basic plane") << "2014\U0001F60005-Italy-Rome.jpg" << 8
                                                    << QStringList{"Italy", "Rome"};
    QTest::newRow("word beyond the basic plane") << "2014.05.01-10.00.00-\U0001F600-Rome.jpg" << 19
                                                 << QStringList{"\U0001F600", "Rome"};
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
    QTest::addColumn<QString>("locale");
    QTest::addColumn<DateFields>("date");
    QTest::addColumn<QString>("text");
    const DateFields first{2014, 5, 1, 10, 0, 1};
    // A camera's clock has no zone: none is written, wherever the locale puts it.
    QTest::newRow("zone last") << "en_GB" << first << "Thursday, 1 May 2014 10:00:01";
    QTest::newRow("zone after AM") << "en_US" << first << "Thursday, May 1, 2014 10:00:01 AM";
    QTest::newRow("zone in the middle") << "zh_CN" << first << "2014年5月1日星期四 10:00:01";
    QTest::newRow("quoted words kept") << "pt_BR" << first << "quinta-feira, 1 de maio de 2014 10:00:01";
    QTest::newRow("31 February") << "en_GB" << DateFields{2014, 2, 31, 10, 0, 0} << "2014.02.31-10.00.00";
    QTest::newRow("second 75") << "en_GB" << DateFields{2014, 2, 3, 10, 0, 75} << "2014.02.03-10.00.75";
    QTest::newRow("nothing read") << "en_GB" << DateFields{} << "0000.00.00-00.00.00";
}

void tst_SlideshowTexts::dateText()
{
    QFETCH(QString, locale);
    QFETCH(DateFields, date);
    QFETCH(QString, text);
    for (const char *zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
        const LocalZone local(zone);
        QCOMPARE(slideshowDateText(date, QLocale(locale)), text);
    }
}

void tst_SlideshowTexts::zoneLeftOut_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("without");
    QTest::newRow("last, after a blank") << "dddd, d MMMM yyyy HH:mm:ss t" << "dddd, d MMMM yyyy HH:mm:ss";
    QTest::newRow("in brackets") << "dddd d MMMM yyyy H:mm:ss (t)" << "dddd d MMMM yyyy H:mm:ss";
    QTest::newRow("in the middle") << "yyyy-MM-dd t HH:mm" << "yyyy-MM-dd HH:mm";
    QTest::newRow("first") << "t HH:mm" << "HH:mm";
    QTest::newRow("long forms") << "HH:mm tttt" << "HH:mm";
    QTest::newRow("quoted t stays") << "HH 'at' mm 't' t" << "HH 'at' mm 't'";
    QTest::newRow("doubled quote is a literal") << "HH''mm t" << "HH''mm";
    QTest::newRow("no zone") << "HH:mm:ss" << "HH:mm:ss";
}

void tst_SlideshowTexts::zoneLeftOut()
{
    QFETCH(QString, format);
    QFETCH(QString, without);
    QCOMPARE(withoutTimeZone(format), without);
}

QTEST_GUILESS_MAIN(tst_SlideshowTexts)
#include "tst_slideshowtexts.moc"
