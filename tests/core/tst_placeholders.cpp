// Filling argument templates from a file, its picture, its GPS position and a screen, and
// the report of a run.
#include "core/placeholders.h"

#include <QTest>

namespace {

// The GPS readers a row can choose; calls counts every read.
int gpsCalls = 0;
bool noPosition(const QString &, double &, double &)
{
    ++gpsCalls;
    return false;
}
bool southWest(const QString &, double &latitude, double &longitude)
{
    ++gpsCalls;
    latitude = -33.8567844;
    longitude = -70.5;
    return true;
}
bool wholeDegrees(const QString &, double &latitude, double &longitude)
{
    ++gpsCalls;
    latitude = 47;
    longitude = 8;
    return true;
}

PlaceholderValues sampleValues(const QString &filePath = QStringLiteral("/photos/a b.jpg"),
                               std::optional<QSize> imageSize = QSize(4000, 3000))
{
    // A second screen to the left of and above the primary one.
    return {filePath, imageSize, 1, QRect(-1920, -200, 1920, 1080)};
}

} // namespace

Q_DECLARE_METATYPE(PlaceholderValues)
Q_DECLARE_METATYPE(GpsReader)

class tst_Placeholders : public QObject
{
    Q_OBJECT
private slots:
    void init() { gpsCalls = 0; }
    void expand_data();
    void expand();
    void argumentsStopAtTheFirstMissingPosition();
    void positionIsReadForEachArgumentThatNeedsIt();
    void report_data();
    void report();
    void mostCoveringArea_data();
    void mostCoveringArea();
};

void tst_Placeholders::expand_data()
{
    QTest::addColumn<QString>("argumentTemplate");
    QTest::addColumn<PlaceholderValues>("values");
    QTest::addColumn<GpsReader>("readGps");
    QTest::addColumn<QString>("expected"); // a null text: the run stops for want of a position

    const PlaceholderValues values = sampleValues();
    const GpsReader none = noPosition;
    QTest::newRow("no placeholder") << "--fullscreen" << values << none << "--fullscreen";
    QTest::newRow("path twice") << "<FilePath>|<FilePath>" << values << none
                                << "/photos/a b.jpg|/photos/a b.jpg";
    QTest::newRow("wrong letter case") << "<filepath> <IMGWIDTH>" << values << none
                                       << "<filepath> <IMGWIDTH>";
    QTest::newRow("unknown and unclosed") << "<Foo> <ScreenX" << values << none << "<Foo> <ScreenX";
    QTest::newRow("image size") << "<ImgWidth>x<ImgHeight>" << values << none << "4000x3000";
    QTest::newRow("no image") << "<ImgWidth>x<ImgHeight>" << sampleValues({}, std::nullopt) << none
                              << "<ImgWidth>x<ImgHeight>";
    QTest::newRow("image that did not load") << "<ImgWidth>x<ImgHeight>"
                                             << sampleValues({}, QSize(0, 0)) << none << "0x0";
    QTest::newRow("screen left of and above the primary")
        << "<ScreenInd>:<ScreenX>,<ScreenY>,<ScreenWidth>,<ScreenHeight>" << values << none
        << "1:-1920,-200,1920,1080";
    QTest::newRow("south and west, six decimals") << "--geo=<Latitude>,<Longitude>" << values
                                                  << GpsReader(southWest)
                                                  << "--geo=-33.856784,-70.500000";
    QTest::newRow("whole degrees") << "<Latitude> <Longitude>" << values << GpsReader(wholeDegrees)
                                   << "47.000000 8.000000";
    QTest::newRow("latitude with text around") << "lat=<Latitude>;" << values
                                               << GpsReader(wholeDegrees) << "lat=47.000000;";
    QTest::newRow("no position") << "x <Longitude>" << values << none << QString();
    // What a replacement inserts is never scanned again: the path reaches the program as
    // it is, and a name holding a coordinate placeholder asks for no position.
    QTest::newRow("path holding placeholders")
        << "<FilePath>" << sampleValues(QStringLiteral("/p/<ScreenX>&<Latitude>.jpg")) << none
        << "/p/<ScreenX>&<Latitude>.jpg";
    QTest::newRow("path that is not UTF-8") << "<FilePath>"
                                            << sampleValues(QStringLiteral("/p/b\xdcfcro.jpg"))
                                            << none << QStringLiteral("/p/b\xdcfcro.jpg");
}

void tst_Placeholders::expand()
{
    QFETCH(QString, argumentTemplate);
    QFETCH(PlaceholderValues, values);
    QFETCH(GpsReader, readGps);
    QFETCH(QString, expected);

    const std::optional<QString> result = expandPlaceholders(argumentTemplate, values, readGps);
    QCOMPARE(result.has_value(), !expected.isNull());
    if (result)
        QCOMPARE(*result, expected);
}

void tst_Placeholders::argumentsStopAtTheFirstMissingPosition()
{
    const QStringList templates{"a", "<Latitude>", "<Longitude>"};
    QCOMPARE(expandArguments(templates, sampleValues(), noPosition), std::nullopt);
    QCOMPARE(gpsCalls, 1);
    QCOMPARE(expandArguments({}, sampleValues(), noPosition), QStringList());
}

void tst_Placeholders::positionIsReadForEachArgumentThatNeedsIt()
{
    const QStringList templates{"<Latitude>", "<FilePath>", "<Longitude>"};
    QCOMPARE(expandArguments(templates, sampleValues(), wholeDegrees),
             QStringList({"47.000000", "/photos/a b.jpg", "8.000000"}));
    QCOMPARE(gpsCalls, 2);
}

void tst_Placeholders::report_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected");

    const QString parsed = "<b>1. Parse arguments</b><br>Ok<br><b>2. Execute</b><br>";
    const QString exit = "<br><b>3. Exit Code</b><br>";
    QTest::newRow("no arguments") << "/usr/bin/viewer" << QStringList() << 0
                                  << parsed + "/usr/bin/viewer " + exit + "0";
    QTest::newRow("spaces are quoted") << "/opt/my viewer/run" << QStringList{"-f", "a b.jpg"} << 3
                                       << parsed
                                              + "\"<span style=\"white-space:pre-wrap\">/opt/my "
                                                "viewer/run</span>\" -f "
                                                "\"<span style=\"white-space:pre-wrap\">a "
                                                "b.jpg</span>\" "
                                              + exit + "3";
    QTest::newRow("empty argument stays visible")
        << "run" << QStringList{""} << -2
        << parsed + "run \"<span style=\"white-space:pre-wrap\"></span>\" " + exit + "-2";
    QTest::newRow("markup shows as typed") << "a<b>&c" << QStringList{"<br>", "x>y"} << -1
                                           << parsed + "a&lt;b&gt;&amp;c &lt;br&gt; x&gt;y " + exit
                                                  + "-1";
}

void tst_Placeholders::report()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    QCOMPARE(commandReport(program, arguments, exitCode), expected);
    QCOMPARE(noGpsReport(), QStringLiteral("<b>1. Parse arguments</b><br>fail"));
}

void tst_Placeholders::mostCoveringArea_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside the first") << QRect(100, 100, 400, 300) << 0;
    QTest::newRow("mostly on the left one") << QRect(-500, 0, 800, 300) << 1;
    QTest::newRow("mostly on the first") << QRect(-200, 0, 800, 300) << 0;
    QTest::newRow("on neither") << QRect(5000, 5000, 10, 10) << 7;
}

void tst_Placeholders::mostCoveringArea()
{
    QFETCH(QRect, rect);
    QFETCH(int, expected);
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)};
    QCOMPARE(::mostCoveringArea(rect, screens, 7), expected);
}

QTEST_GUILESS_MAIN(tst_Placeholders)
#include "tst_placeholders.moc"
