// The first-and-last strip: which labels show, what they show, and the size setting.
#include "slideshow/firstandlastimageview.h"

#include "core/appdir.h"
#include "core/settings.h"
#include "tests/support/placeholdericons.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testpictures.h"
#include "tests/support/testsettings.h"

#include <QLabel>
#include <QTest>

using TestPictures::colourText;
using TestPictures::isNear;

namespace {

const QString samples = QStringLiteral(KESTRUNE_SAMPLES_DIR);

// The icon files beside the "program".
using PlaceholderIcons::solid;
const QColor imageIconColour = PlaceholderIcons::imageColour;
const QColor audioIconColour = PlaceholderIcons::audioColour;
const QColor videoIconColour = PlaceholderIcons::videoColour;
const QColor otherIconColour = PlaceholderIcons::otherColour;

// Photos of distinct solid colours, so that a picture tells which file it came from.
const QList<QColor> photoColours{{220, 0, 0}, {220, 0, 220}, {0, 200, 200}};

QRgb centreOf(const QPixmap &pixmap)
{
    return TestPictures::centreOf(pixmap.toImage());
}

struct Strip
{
    TempFolder folder;
    QDir dir{folder.path()};
    FirstAndLastImageView view{dir};
    QLabel *first = view.findChild<QLabel *>(QStringLiteral("firstImageLabel"));
    QLabel *last = view.findChild<QLabel *>(QStringLiteral("lastImageLabel"));

    // What the workspace page does with a selection.
    void select(const QStringList &names)
    {
        view.hideImages();
        if (!names.isEmpty())
            view.showFirst(names.first());
        if (names.size() > 1)
            view.showLast(names.last());
    }
};

} // namespace

class tst_FirstAndLastImageView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void selection_data();
    void selection();
    void placeholderByKind_data();
    void placeholderByKind();
    void cameraPhotoUpright();
    void resetSize();

private:
    PlaceholderIcons::Folder m_icons;
};

void tst_FirstAndLastImageView::initTestCase()
{
    isolateSettings();
    QVERIFY(m_icons.install());
}

void tst_FirstAndLastImageView::init()
{
    clearSettings();
}

void tst_FirstAndLastImageView::selection_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("firstColour"); // photo colour index, -1: label hidden
    QTest::addColumn<int>("lastColour");
    QTest::newRow("nothing") << 0 << -1 << -1;
    QTest::newRow("one file") << 1 << 0 << -1;
    QTest::newRow("two files") << 2 << 0 << 1;
    QTest::newRow("three files") << 3 << 0 << 2;
}

void tst_FirstAndLastImageView::selection()
{
    QFETCH(int, selected);
    QFETCH(int, firstColour);
    QFETCH(int, lastColour);
    Strip strip;
    QVERIFY(strip.first && strip.last);
    QVERIFY(strip.first->isHidden() && strip.last->isHidden());
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        names.append(QStringLiteral("photo%1.jpg").arg(i + 1));
        QVERIFY(solid(photoColours.at(i)).save(strip.folder.filePath(names.last()), "JPEG", 95));
    }
    strip.select(names); // an earlier selection shows both labels

    strip.select(names.mid(0, selected));
    for (const auto &[label, colour] : {std::pair(strip.first, firstColour), std::pair(strip.last, lastColour)}) {
        QCOMPARE(label->isHidden(), colour < 0);
        if (colour < 0)
            continue;
        QCOMPARE(label->pixmap().size(), QSize(200, 150));
        const QRgb shown = centreOf(label->pixmap());
        QVERIFY2(isNear(shown, photoColours.at(colour)), colourText(shown));
    }
}

void tst_FirstAndLastImageView::placeholderByKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QColor>("iconColour");
    QTest::newRow("video") << "clip.mp4" << QByteArray("x") << videoIconColour;
    QTest::newRow("audio") << "sound.WAV" << QByteArray("x") << audioIconColour;
    QTest::newRow("other") << "notes.txt" << QByteArray("x") << otherIconColour;
    QTest::newRow("damaged image") << "broken.jpg" << QByteArray("\xff\xd8\xff", 3) << imageIconColour;
}

void tst_FirstAndLastImageView::placeholderByKind()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QColor, iconColour);
    Strip strip;
    QVERIFY(strip.folder.add(name, {}, content));

    strip.view.showLast(name);
    QVERIFY(!strip.last->isHidden());
    QCOMPARE(strip.last->pixmap().size(), QSize(200, 200));
    // In the icon's own colours: the strip does not dim its placeholders.
    const QRgb shown = centreOf(strip.last->pixmap());
    QVERIFY2(isNear(shown, iconColour, 4), colourText(shown));
}

void tst_FirstAndLastImageView::cameraPhotoUpright()
{
    Strip strip;
    QVERIFY(strip.folder.copyIn(samples + QStringLiteral("/Nikon D40.jpg")));
    strip.view.showFirst(QStringLiteral("Nikon D40.jpg"));
    // 3008 x 2000 stored, orientation 90: upright it is portrait, 200 high.
    QCOMPARE(strip.first->pixmap().size(), QSize(132, 200));
}

void tst_FirstAndLastImageView::resetSize()
{
    Strip strip;
    QCOMPARE(strip.view.minimumHeight(), 200);
    QCOMPARE(strip.view.maximumHeight(), 200);
    QCOMPARE(strip.view.minimumWidth(), 400);
    QVERIFY(strip.folder.add(QStringLiteral("clip.mp4")));
    strip.select({QStringLiteral("clip.mp4"), QStringLiteral("clip.mp4")});
    QVERIFY(!strip.first->isHidden() && !strip.last->isHidden());

    writeFirstAndLastImageSize(120);
    strip.view.resetSize();
    QVERIFY(strip.first->isHidden() && strip.last->isHidden());
    QCOMPARE(strip.view.minimumHeight(), 120);
    QCOMPARE(strip.view.maximumHeight(), 120);
    QCOMPARE(strip.view.minimumWidth(), 240);

    strip.view.showFirst(QStringLiteral("clip.mp4"));
    QCOMPARE(strip.first->pixmap().size(), QSize(120, 120));
    QVERIFY(isNear(centreOf(strip.first->pixmap()), videoIconColour, 4));

    // A cleared size field stores 0; the view keeps to the dialog's smallest size.
    writeFirstAndLastImageSize(0);
    strip.view.resetSize();
    QCOMPARE(strip.view.minimumHeight(), minFirstAndLastImageSize);
}

QTEST_MAIN(tst_FirstAndLastImageView)
#include "tst_firstandlastimageview.moc"
