// The slideshow as the user drives it: where it starts, moving with the keys and the
// player's callback, the texts over the picture, the menu, sound, commands and viewers,
// and the file the workspace selects when it ends.
#include "slideshow/slideshow.h"

#include "commands/slideshowexecute.h"
#include "core/settings.h"
#include "core/camerainfo.h"
#include "core/filepath.h"
#include "player/mediaplayer.h"
#include "slideshow/fullscreenwindow.h"
#include "slideshow/imageelement.h"
#include "slideshow/mediaelement.h"
#include "tests/support/exifwriter.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testpictures.h"
#include "tests/support/testsettings.h"
#include "tests/support/testsounds.h"
#include "tests/support/widgetlookups.h"
#include "workspace/fileeditpage.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace TestPictures;

namespace {

// What the command and viewer runs would have started.
QStringList runs;

int recordRun(const QString &program, const QStringList &arguments)
{
    runs << (QStringList{program} + arguments).join(u' ');
    return 0;
}

// Files by name: ".jpg" (any letter case) a picture (640 x 480, mid blue), "bad.jpg" no picture,
// "late.jpg" a picture whose header reads and whose scans are refused, ".wav" a 30 s sound,
// anything else a few bytes.
void addFiles(const TempFolder &folder, const QStringList &names)
{
    static const QByteArray picture = [] {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor(30, 60, 160));
        return encoded(image, "JPEG", 90);
    }();
    for (const QString &name : names) {
        QByteArray content = "x";
        if (name.startsWith(QLatin1String("bad")))
            content = "no picture";
        else if (name.startsWith(QLatin1String("late")))
            content = scanBomb(progressiveJpeg(QImage(640, 480, QImage::Format_RGB32)), 200);
        else if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
            content = picture;
        else if (name.endsWith(QLatin1String(".wav")))
            content = TestSounds::wav(30);
        QVERIFY(folder.add(name, {}, content));
    }
}

QString currentName()
{
    const MediaElement *element = currentMediaElement();
    return element ? element->fileInfo().mid(element->fileInfo().lastIndexOf(u'/') + 1) : QString();
}

FullScreenViewport *surface()
{
    return slideshowWindow()->surface();
}

// The current file's picture is on the screen (its refinement may still be under way).
bool currentShown()
{
    return QTest::qWaitFor([] {
        const auto *image = qobject_cast<const ImageElement *>(currentMediaElement());
        return image && image->state() >= ImageElement::Averaging && image->state() <= ImageElement::Done
               && surface()->hasPicture();
    }, 20000);
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(slideshowWindow(), Qt::Key(key), modifiers);
}

// The entries of the slideshow's menu, separators as "-"; the entry at choose (counted
// without separators) is taken, or none when choose is negative.
QStringList menuEntries(int choose = -1)
{
    QStringList shown;
    QTimer driver;
    driver.callOnTimeout([&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !shown.isEmpty())
            return;
        QList<QAction *> entries;
        for (QAction *action : menu->actions()) {
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!action->isSeparator())
                entries << action;
        }
        if (choose < 0 || choose >= entries.size()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        menu->setActiveAction(entries.at(choose));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    driver.start(10);
    // A right click reaches the surface first and goes on to the window.
    const QPoint pos(20, 20);
    QContextMenuEvent request(QContextMenuEvent::Mouse, pos, surface()->mapToGlobal(pos));
    QApplication::sendEvent(surface(), &request); // returns once the menu has closed
    return shown;
}

// How many pixels of the grabbed surface in the rectangle are near white and near black.
QPair<int, int> whiteAndBlack(const QImage &image, const QRect &area)
{
    int white = 0;
    int black = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            white += qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230;
            black += qRed(p) < 25 && qGreen(p) < 25 && qBlue(p) < 25;
        }
    }
    return {white, black};
}

} // namespace

class tst_Slideshow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        isolateSettings();
        setProgramRunnerForTesting(recordRun);
        m_session = std::make_unique<SlideshowSession>();
    }
    void cleanupTestCase()
    {
        m_session.reset();
        setProgramRunnerForTesting(nullptr);
    }
    void init()
    {
        clearSettings();
        runs.clear();
    }
    void cleanup()
    {
        stopSlideshow();
        QVERIFY(m_mainWindow.isEnabled());
    }

    void start_data();
    void start();
    void soundShowsWindow_data();
    void soundShowsWindow();
    void moves_data();
    void moves();
    void failingAfterItsHeader_data();
    void failingAfterItsHeader();
    void overlay();
    void informationOverlay();
    void description();
    void keys_data();
    void keys();
    void contextMenu();
    void closeEndsSlideshow();
    void automaticAdvance();
    void escapeWithSound_data();
    void escapeWithSound();
    void playerCallback_data();
    void playerCallback();
    void commandOnShownPicture();
    void viewerBeforeBuiltInDisplay();
    void pageSelectsLastFile();

private:
    std::unique_ptr<SlideshowSession> m_session;
    QWidget m_mainWindow;
};

void tst_Slideshow::start_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("current"); // empty: the slideshow ended at once
    QTest::addColumn<QStringList>("ended"); // the file the workspace is told to select
    QTest::addColumn<QString>("message");   // the one message that says why it ended
    const QStringList four{"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    QTest::newRow("a file in the middle") << four << "c.jpg" << "c.jpg" << QStringList{} << "";
    QTest::newRow("the folder") << four << "" << "a.jpg" << QStringList{} << "";
    QTest::newRow("letter case ignored in file order") << QStringList{"B.JPG", "a.JPG", "notes.txt"} << ""
                                                       << "a.JPG" << QStringList{} << "";
    QTest::newRow("no media") << QStringList{"notes.txt", "list.pdf"} << "" << "" << QStringList{}
                              << "This folder holds no file that the slideshow can show.";
    QTest::newRow("start file not among the media")
        << QStringList{"a.jpg", "notes.txt"} << "notes.txt" << "" << QStringList{}
        << "notes.txt cannot be shown: the slideshow shows pictures, videos and sounds, and the files your "
           "viewers take.";
    QTest::newRow("first picture undecodable") << QStringList{"bad.jpg", "b.jpg"} << "bad.jpg" << ""
                                               << QStringList{"bad.jpg"}
                                               << "bad.jpg cannot be shown: its picture cannot be read.";
}

void tst_Slideshow::start()
{
    QFETCH(QStringList, files);
    QFETCH(QString, start);
    QFETCH(QString, current);
    QFETCH(QStringList, ended);
    QFETCH(QString, message);
    TempFolder folder;
    addFiles(folder, files);
    QSignalSpy endedSpy(m_session.get(), &SlideshowSession::slideshowEnded);
    bool enabledUnderMessage = false;
    QList<DialogStep> answers;
    if (!message.isEmpty()) {
        answers << [&](QWidget *box) {
            enabledUnderMessage = m_mainWindow.isEnabled();
            qobject_cast<QDialog *>(box)->accept();
        };
    }
    const DialogRun run = runWithDialogs([&] { startSlideshow(folder.path(), start, 0, &m_mainWindow); }, answers);
    QCOMPARE(run.messages, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(run.unexpected(), QStringList{});
    QCOMPARE(enabledUnderMessage, !message.isEmpty()); // the slideshow has ended by then
    QCOMPARE(isSlideshowRunning(), !current.isEmpty());
    QCOMPARE(m_mainWindow.isEnabled(), current.isEmpty());
    QCOMPARE(currentName(), current);
    QStringList told;
    for (const QList<QVariant> &arguments : endedSpy)
        told << arguments.at(0).toString();
    QCOMPARE(told, ended);
    if (current.isEmpty()) {
        QVERIFY(!slideshowWindow()->isVisible());
        return;
    }
    QVERIFY(currentShown());
    QVERIFY(slideshowWindow()->isVisible());
}

void tst_Slideshow::soundShowsWindow_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("moves"); // Page Ups; a video there cannot be played and ends at once
    QTest::addColumn<QString>("sound"); // the current file, whose name is on the black screen
    QTest::newRow("started on a sound after a video") << QStringList{"v.mp4", "w.wav"} << "w.wav" << ""
                                                      << "w.wav";
    QTest::newRow("after the video ended") << QStringList{"v.mp4", "w.wav"} << "v.mp4" << "" << "w.wav";
    QTest::newRow("reached backwards, then after the video")
        << QStringList{"a.jpg", "b.mp4", "c.wav", "d.jpg"} << "d.jpg" << "pp" << "c.wav";
    QTest::newRow("voice memos only") << QStringList{"memo 1.wav", "memo 2.wav"} << "" << "" << "memo 1.wav";
}

// Whatever came before, a sound plays on a window of its own that Escape closes: a
// window left hidden by a video, with the main window disabled, would take no key at all.
void tst_Slideshow::soundShowsWindow()
{
    QFETCH(QStringList, files);
    QFETCH(QString, start);
    QFETCH(QString, moves);
    QFETCH(QString, sound);
    setPlayerOutputsForTesting(QStringLiteral("null"), QStringLiteral("null"));
    MediaPlayerSession player;
    TempFolder folder;
    addFiles(folder, files);
    startSlideshow(folder.path(), start, 0, &m_mainWindow);
    for (qsizetype i = 0; i < moves.size(); ++i)
        press(Qt::Key_PageUp);
    // The video holds no picture: the player calls back to move on from it.
    QTRY_COMPARE_WITH_TIMEOUT(currentName(), sound, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(slideshowWindow()->isVisible(), 20000);
    QVERIFY(!surface()->hasPicture());
    QCOMPARE(surface()->caption(), sound);
    QTRY_COMPARE_WITH_TIMEOUT(GetPlayStatus(), 1, 20000);
    QVERIFY(menuEntries().contains(QStringLiteral("Pause audio\tSpace")));
    QVERIFY(!m_mainWindow.isEnabled());
    press(Qt::Key_Escape);
    QVERIFY(!isSlideshowRunning());
    QVERIFY(!slideshowWindow()->isVisible());
    QVERIFY(m_mainWindow.isEnabled());
}

void tst_Slideshow::moves_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys"); // n Page Down, p Page Up, h Home, e End
    QTest::addColumn<QStringList>("current");
    const QStringList files{"a.jpg", "bad.jpg", "c.jpg", "d.jpg"};
    QTest::newRow("down to the end and past it") << files << "a.jpg" << "nnn" << QStringList{"c.jpg", "d.jpg", "d.jpg"};
    QTest::newRow("up to the start and past it") << files << "d.jpg" << "ppp" << QStringList{"c.jpg", "a.jpg", "a.jpg"};
    QTest::newRow("nothing showable towards the end") << QStringList{"a.jpg", "b.jpg", "bad1.jpg", "bad2.jpg"}
                                                      << "a.jpg" << "nnp" << QStringList{"b.jpg", "b.jpg", "a.jpg"};
    QTest::newRow("Home and End") << files << "c.jpg" << "ehhe" << QStringList{"d.jpg", "a.jpg", "a.jpg", "d.jpg"};
    QTest::newRow("Home skips what cannot be shown") << QStringList{"bad.jpg", "b.jpg", "c.jpg"} << "c.jpg" << "h"
                                                     << QStringList{"b.jpg"};
}

void tst_Slideshow::moves()
{
    QFETCH(QStringList, files);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QStringList, current);
    TempFolder folder;
    addFiles(folder, files);
    startSlideshow(folder.path(), start, 0, &m_mainWindow);
    QStringList seen;
    const QHash<QChar, Qt::Key> byLetter{
        {u'n', Qt::Key_PageDown}, {u'p', Qt::Key_PageUp}, {u'h', Qt::Key_Home}, {u'e', Qt::Key_End}};
    for (const QChar key : keys) {
        press(byLetter.value(key));
        seen << currentName();
        QVERIFY(currentShown());
    }
    QCOMPARE(seen, current);
}

void tst_Slideshow::failingAfterItsHeader_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("current"); // empty: the slideshow ended
    // Started on it, it is activated on its header alone: its failure comes after.
    QTest::newRow("onwards") << QStringList{"a.jpg", "late.jpg", "c.jpg"} << "c.jpg";
    QTest::newRow("at the end: back to the one before") << QStringList{"a.jpg", "late.jpg"} << "a.jpg";
    QTest::newRow("nothing else: the slideshow ends") << QStringList{"late.jpg"} << "";
}

// Activated, then found not to decode: the slideshow does not stay on a black screen.
void tst_Slideshow::failingAfterItsHeader()
{
    QFETCH(QStringList, files);
    QFETCH(QString, current);
    TempFolder folder;
    addFiles(folder, files);
    startSlideshow(folder.path(), QStringLiteral("late.jpg"), 0, &m_mainWindow);
    QVERIFY(isSlideshowRunning());
    QCOMPARE(currentName(), QStringLiteral("late.jpg"));
    if (current.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(!isSlideshowRunning(), 20000);
        QVERIFY(!slideshowWindow()->isVisible());
        QVERIFY(m_mainWindow.isEnabled());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(currentName(), current, 20000);
    QVERIFY(currentShown());
}

// The date at a sixth of the height, the description at five sixths, the file name at
// seven eighths instead, each in white over black copies, on the offscreen screen.
void tst_Slideshow::overlay()
{
    TempFolder folder;
    addFiles(folder, {"2014.05.01-10.00.00-Italy-Rome.jpg"});
    startSlideshow(folder.path(), {}, 0, &m_mainWindow);
    QVERIFY(currentShown());
    const int W = surface()->width();
    const int H = surface()->height();
    QCOMPARE(QSize(W, H), slideshowScreenSize());
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    font.setPixelSize(W / 30 + 5);
    const QFontMetrics big(font);
    font.setPixelSize(W / 57 + 5);
    const QFontMetrics small(font);
    const int E = W / 430 + 1;
    const auto textArea = [&](const QFontMetrics &metrics, int baseline, const QString &text) {
        return QRect(13 - E, baseline - metrics.ascent() - E, metrics.horizontalAdvance(text) + 2 * E,
                     metrics.height() + 2 * E);
    };
    const QString description = QStringLiteral("Italy - Rome");
    const QRect descriptionArea = textArea(big, 5 * H / 6, description);
    const QRect dateArea = textArea(big, H / 6, surface()->dateText());
    const QRect fileNameArea = textArea(small, 7 * H / 8, currentName());
    QCOMPARE(surface()->description(), description);

    const auto drawnIn = [](const QImage &image, const QRect &area) {
        const QPair<int, int> counts = whiteAndBlack(image, area);
        return counts.first > 20 && counts.second > 20;
    };
    QImage shown = surface()->grab().toImage();
    QVERIFY(drawnIn(shown, descriptionArea));
    QVERIFY(!drawnIn(shown, dateArea));
    QCOMPARE(whiteAndBlack(shown, QRect(0, H / 3, W, H / 3)).first, 0); // nothing between

    press(Qt::Key_D);
    press(Qt::Key_F);
    shown = surface()->grab().toImage();
    QVERIFY(drawnIn(shown, dateArea));
    QVERIFY(drawnIn(shown, fileNameArea));
    // The file name takes the description's place, in smaller letters.
    QCOMPARE(whiteAndBlack(shown, descriptionArea.adjusted(0, 0, 0, -(fileNameArea.bottom() - descriptionArea.top())))
                 .first, 0);
    press(Qt::Key_D);
    press(Qt::Key_F);
}

// Shift+I shows what the camera and the file tell, top right, and follows the pictures.
void tst_Slideshow::informationOverlay()
{
    using namespace ExifWriter;
    TempFolder folder;
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(30, 60, 160));
    Block block = photoBlock({});
    block.ifd0 = {ascii(0x010F, z("Canon")), ascii(0x0110, z("Canon EOS M50"))};
    block.exif = {rationals(0x829A, {1, 250}), rationals(0x829D, {28, 10}), integer(0x8827, Short, 400),
                  rationals(0x920A, {35, 1})};
    block.gps = {ascii(kLatitudeRef, z("N")), coordinate(kLatitude, 47, 37, 3762, 100), ascii(kLongitudeRef, z("W")),
                 coordinate(kLongitude, 122, 20, 1440, 100)};
    const QByteArray camera = withExif(encoded(picture, "JPEG", 90), block);
    QVERIFY(writeFile(folder.filePath("a.jpg"), camera));
    addFiles(folder, {"b.jpg"});
    const qint64 plainSize = QFileInfo(folder.filePath("b.jpg")).size();
    startSlideshow(folder.path(), {}, 0, &m_mainWindow);
    QVERIFY(currentShown());
    const int W = surface()->width();
    const int H = surface()->height();
    const QRect topRight(W / 2, 0, W / 2, 2 * H / 3); // above the description
    QCOMPARE(whiteAndBlack(surface()->grab().toImage(), topRight).first, 0);

    press(Qt::Key_I, Qt::ShiftModifier);
    QVERIFY(surface()->showsInformation());
    QCOMPARE(surface()->information(),
             (QStringList{"Canon EOS M50", "1/250 s  f/2.8  ISO 400  35 mm", "640 \u00d7 480",
                          fileSizeText(camera.size()), "47.62712\u00b0 N, 122.33733\u00b0 W"}));
    const QPair<int, int> drawn = whiteAndBlack(surface()->grab().toImage(), topRight);
    QVERIFY(drawn.first > 20 && drawn.second > 20);
    QCOMPARE(surface()->description(), QString()); // I alone would have reset it; Shift+I did not

    press(Qt::Key_PageDown); // a picture without EXIF data: what the file tells
    QVERIFY(currentShown());
    QCOMPARE(surface()->information(), (QStringList{"640 \u00d7 480", fileSizeText(plainSize)}));
    press(Qt::Key_I, Qt::ShiftModifier);
    QVERIFY(!surface()->showsInformation());
    QCOMPARE(whiteAndBlack(surface()->grab().toImage(), topRight).first, 0);
}

// Only what differs from the previous picture's words is shown, and I hides it.
void tst_Slideshow::description()
{
    TempFolder folder;
    // The window keeps the words of the last picture it showed, from an earlier slideshow
    // too: the first picture has none, so the second shows all of its own.
    const QStringList names{"2014.05.01-09.00.00.jpg", "2014.05.01-10.00.00-Italy-Rome-Colosseum.jpg",
                            "2014.05.01-11.00.00-Italy-Rome-Forum.jpg", "2014.05.01-12.00.00-Italy-Venice.jpg",
                            "2014.05.01-13.00.00-Italy-Venice.jpg", "2014.05.01-14.00.00.jpg",
                            "2014.05.01-15.00.00-Italy-Venice.jpg"};
    addFiles(folder, names);
    startSlideshow(folder.path(), names.first(), 0, &m_mainWindow);
    QVERIFY(currentShown());
    QStringList descriptions{surface()->description()};
    for (int i = 1; i < names.size(); ++i) {
        press(Qt::Key_PageDown);
        QVERIFY(currentShown());
        descriptions << surface()->description();
    }
    QCOMPARE(descriptions, (QStringList{"", "Italy - Rome - Colosseum", "Forum", "Venice", "", "", "Italy - Venice"}));

    press(Qt::Key_I);
    QCOMPARE(surface()->description(), QString());
    press(Qt::Key_PageUp);
    QVERIFY(currentShown());
    QCOMPARE(surface()->description(), QString()); // no words at all
    press(Qt::Key_PageUp);
    QVERIFY(currentShown());
    QCOMPARE(surface()->description(), QStringLiteral("Italy - Venice"));

    // A zoom and back: the words are those of the picture before, so none are shown.
    press(Qt::Key_Plus, Qt::ControlModifier);
    QTRY_VERIFY(surface()->isZoomed()); // its pixels are read again for the zoom
    press(Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(!surface()->isZoomed());
    QCOMPARE(surface()->description(), QString());
    // Where "+" needs Shift, Ctrl++ arrives with it.
    press(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(surface()->isZoomed());
}

void tst_Slideshow::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("fileName");
    QTest::addColumn<bool>("description");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("D shows the date") << int(Qt::Key_D) << none << true << false << true;
    QTest::newRow("Shift+D does nothing") << int(Qt::Key_D) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
                                          << false << true;
    QTest::newRow("Ctrl+D does nothing") << int(Qt::Key_D) << Qt::KeyboardModifiers(Qt::ControlModifier) << false
                                         << false << true;
    QTest::newRow("F shows the file name") << int(Qt::Key_F) << none << false << true << true;
    QTest::newRow("I hides the description") << int(Qt::Key_I) << none << false << false << false;
    QTest::newRow("an unknown key") << int(Qt::Key_Q) << none << false << false << true;
}

void tst_Slideshow::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, date);
    QFETCH(bool, fileName);
    QFETCH(bool, description);
    TempFolder folder;
    // Words no other test shows, so that they are new to the window.
    const QString words = QString::fromLatin1(QTest::currentDataTag()).remove(u' ').remove(u'+');
    addFiles(folder, QStringList{QStringLiteral("2014.05.01-10.00.00-%1.jpg").arg(words)});
    startSlideshow(folder.path(), {}, 0, &m_mainWindow);
    QVERIFY(currentShown());
    const bool dateBefore = surface()->showsDate();
    const bool fileNameBefore = surface()->showsFileName();
    press(key, modifiers);
    QCOMPARE(surface()->showsDate() != dateBefore, date);
    QCOMPARE(surface()->showsFileName() != fileNameBefore, fileName);
    QCOMPARE(!surface()->description().isEmpty(), description);
    QVERIFY(isSlideshowRunning());
    // The window lives on between slideshows, and so do these two.
    stopSlideshow();
    startSlideshow(folder.path(), {}, 0, &m_mainWindow);
    QVERIFY(currentShown());
    QCOMPARE(surface()->showsDate() != dateBefore, date);
    QCOMPARE(surface()->showsFileName() != fileNameBefore, fileName);
    if (date)
        press(Qt::Key_D);
    if (fileName)
        press(Qt::Key_F);
}

void tst_Slideshow::contextMenu()
{
    addUserDefinedCommand(QStringLiteral("Edit"), QStringLiteral("Ctrl+E"), QStringLiteral("/bin/edit"), {});
    TempFolder folder;
    addFiles(folder, {"a.jpg", "b.jpg"});
    startSlideshow(folder.path(), {}, 0, &m_mainWindow);
    QVERIFY(currentShown());
    const QString zoomIn = QKeySequence(QKeySequence::ZoomIn).toString(QKeySequence::NativeText);
    const QString zoomOut = QKeySequence(QKeySequence::ZoomOut).toString(QKeySequence::NativeText);
    const QStringList navigation{"Next\tPage down", "Previous\tPage up", "First\tHome", "Last\tEnd",
                                 "Automatic advance every 5 s\tS", "Automatic advance interval"};
    const QStringList withPicture = navigation + QStringList{"-",
                                  "Toggle display date\tD", "Toggle display file name\tF", "Reset display info\tI",
                                  "Toggle display information\tShift+I", "-",
                                  "Zoom in\t" + zoomIn, "Zoom out\t" + zoomOut, "Zoom fit width\tCtrl+W",
                                  "Zoom fit height\tCtrl+H", "-", "Edit\tCtrl+E", "-", "Stop slideshow\tEsc"};
    QCOMPARE(menuEntries(), withPicture);

    QCOMPARE(menuEntries(0).size(), withPicture.size()); // Next
    QCOMPARE(currentName(), QStringLiteral("b.jpg"));
    QVERIFY(currentShown());
    const bool date = surface()->showsDate();
    menuEntries(6); // Toggle display date
    QCOMPARE(surface()->showsDate(), !date);
    menuEntries(6);
    menuEntries(14); // the command
    QCOMPARE(runs.size(), 1);
    menuEntries(2); // First
    QCOMPARE(currentName(), QStringLiteral("a.jpg"));
    QVERIFY(currentShown());
    menuEntries(3); // Last
    QCOMPARE(currentName(), QStringLiteral("b.jpg"));
    QVERIFY(currentShown());

    menuEntries(4); // Automatic advance
    QVERIFY(isAdvancingAutomatically());
    QVERIFY(menuEntries().contains(QStringLiteral("Stop automatic advance\tS")));
    menuEntries(4);
    QVERIFY(!isAdvancingAutomatically());

    surface()->clearPicture();
    QCOMPARE(menuEntries(), (navigation + QStringList{"-", "Stop slideshow\tEsc"}));
    menuEntries(6); // Stop
    QVERIFY(!isSlideshowRunning());
}

// S moves on every few seconds, driven here by the timer's own action: a playing sound
// and a video hold it, the last file ends it, and any move by hand stops it.
void tst_Slideshow::automaticAdvance()
{
    setPlayerOutputsForTesting(QStringLiteral("null"), QStringLiteral("null"));
    MediaPlayerSession player;
    TempFolder folder;
    addFiles(folder, {"a.jpg", "b.jpg", "c.wav", "d.mp4", "e.jpg"});
    startSlideshow(folder.path(), QStringLiteral("a.jpg"), 0, &m_mainWindow);
    QVERIFY(currentShown());
    QTimer *timer = automaticAdvanceTimer();
    QVERIFY(!isAdvancingAutomatically());
    QVERIFY(!timer->isActive());

    press(Qt::Key_S);
    QVERIFY(isAdvancingAutomatically());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 5000);
    advanceAutomatically();
    QCOMPARE(currentName(), QStringLiteral("b.jpg"));
    QVERIFY(timer->isActive()); // the new file has its time

    advanceAutomatically();
    QCOMPARE(currentName(), QStringLiteral("c.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(GetPlayStatus(), 1, 20000);
    advanceAutomatically(); // the sound plays: it is looked at again shortly
    QCOMPARE(currentName(), QStringLiteral("c.wav"));
    QVERIFY(timer->isActive());
    // Paused, it holds the slideshow no longer, as when it has ended. The video after it
    // cannot be played and ends at once; its end moves on and arms the timer.
    press(Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(GetPlayStatus(), 2, 20000);
    advanceAutomatically();
    QTRY_COMPARE_WITH_TIMEOUT(currentName(), QStringLiteral("e.jpg"), 20000);
    QVERIFY(isAdvancingAutomatically());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 5000);
    advanceAutomatically(); // the last file: no wrap-around
    QCOMPARE(currentName(), QStringLiteral("e.jpg"));
    QVERIFY(!isAdvancingAutomatically());
    QVERIFY(!timer->isActive());

    // Any move by hand stops it; the interval is the setting's.
    writeSlideshowAdvanceSeconds(12);
    for (const Qt::Key key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End}) {
        press(Qt::Key_S);
        QCOMPARE(timer->interval(), 12000);
        press(key);
        QVERIFY2(!isAdvancingAutomatically(), qPrintable(QKeySequence(key).toString()));
        QVERIFY(!timer->isActive());
    }
    press(Qt::Key_S);
    press(Qt::Key_S); // S again stops it too
    QVERIFY(!isAdvancingAutomatically());
    press(Qt::Key_S);
    press(Qt::Key_Escape);
    QVERIFY(!timer->isActive());
    startSlideshow(folder.path(), QStringLiteral("a.jpg"), 0, &m_mainWindow);
    QVERIFY(!isAdvancingAutomatically()); // a new slideshow starts without
}

void tst_Slideshow::closeEndsSlideshow()
{
    TempFolder folder;
    addFiles(folder, {"a.jpg"});
    QSignalSpy ended(m_session.get(), &SlideshowSession::slideshowEnded);
    startSlideshow(folder.path(), {}, 0, &m_mainWindow);
    QVERIFY(currentShown());
    QVERIFY(!slideshowWindow()->close()); // refused: the slideshow ends instead
    QVERIFY(!isSlideshowRunning());
    QVERIFY(!slideshowWindow()->isVisible());
    QVERIFY(m_mainWindow.isEnabled());
    QCOMPARE(ended.count(), 1);
}

void tst_Slideshow::escapeWithSound_data()
{
    QTest::addColumn<bool>("pauseFirst");
    QTest::newRow("playing: paused, then stopped") << false;
    QTest::newRow("paused: only stopped") << true;
}

// A sound before its picture plays while the picture is shown; Escape pauses what plays.
void tst_Slideshow::escapeWithSound()
{
    QFETCH(bool, pauseFirst);
    setPlayerOutputsForTesting(QStringLiteral("null"), QStringLiteral("null"));
    MediaPlayerSession player;
    TempFolder folder;
    addFiles(folder, {"IMG_1.jpg", "IMG_1.wav"});
    QSignalSpy ended(m_session.get(), &SlideshowSession::slideshowEnded);
    startSlideshow(folder.path(), QStringLiteral("IMG_1.wav"), 0, &m_mainWindow);
    QCOMPARE(currentName(), QStringLiteral("IMG_1.jpg")); // moved on to its picture
    QCOMPARE(GetPlayStatus(), 1);
    QVERIFY(currentShown());
    QVERIFY(menuEntries().contains(QStringLiteral("Pause audio\tSpace")));
    if (pauseFirst) {
        press(Qt::Key_Space);
        QTRY_COMPARE(GetPlayStatus(), 2);
        QVERIFY(menuEntries().contains(QStringLiteral("Play audio\tSpace")));
    }
    press(Qt::Key_Escape);
    QVERIFY(!isSlideshowRunning());
    QTRY_COMPARE(GetPlayStatus(), 2);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).toString(), QStringLiteral("IMG_1.jpg"));
}

void tst_Slideshow::playerCallback_data()
{
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<QString>("current"); // empty: stopped
    QTest::newRow("0 next") << QList<int>{0} << "c.jpg";
    QTest::newRow("1 previous") << QList<int>{1} << "a.jpg";
    QTest::newRow("2 stop") << QList<int>{2} << "";
    QTest::newRow("3 nothing") << QList<int>{3} << "b.jpg";
    // At the last file the window comes back empty instead of the file again.
    QTest::newRow("0 at the last file") << QList<int>{0, 0} << "c.jpg";
}

void tst_Slideshow::playerCallback()
{
    QFETCH(QList<int>, requests);
    QFETCH(QString, current);
    TempFolder folder;
    addFiles(folder, {"a.jpg", "b.jpg", "c.jpg"});
    startSlideshow(folder.path(), QStringLiteral("b.jpg"), 0, &m_mainWindow);
    QVERIFY(currentShown());
    for (int request : requests)
        QCOMPARE(::playerCallback(request), 0);
    QCOMPARE(currentName(), current);
    QCOMPARE(isSlideshowRunning(), !current.isEmpty());
}

void tst_Slideshow::commandOnShownPicture()
{
    // A command's shortcut runs it on the picture shown, with the picture's own upright
    // size; the built-in keys come first, and of two commands on one key the first runs.
    addUserDefinedCommand(QStringLiteral("Size"), QStringLiteral("Ctrl+E"), QStringLiteral("/bin/size"),
                          {QStringLiteral("<FilePath>"), QStringLiteral("<ImgWidth>x<ImgHeight>")});
    addUserDefinedCommand(QStringLiteral("Date key"), QStringLiteral("D"), QStringLiteral("/bin/never"), {});
    addUserDefinedCommand(QStringLiteral("First G"), QStringLiteral("G"), QStringLiteral("/bin/first"), {});
    addUserDefinedCommand(QStringLiteral("Second G"), QStringLiteral("G"), QStringLiteral("/bin/second"), {});
    // A key the slideshow took on later stays the user's where a command has it.
    addUserDefinedCommand(QStringLiteral("End key"), QStringLiteral("End"), QStringLiteral("/bin/end"), {});
    TempFolder folder;
    QImage turned(640, 480, QImage::Format_RGB32);
    turned.fill(Qt::gray);
    QVERIFY(writeFile(folder.filePath("turned.jpg"),
                      ExifWriter::withExif(encoded(turned), ExifWriter::photoBlock({}, 6))));
    addFiles(folder, {"video.mp4"});
    startSlideshow(folder.path(), QStringLiteral("turned.jpg"), 0, &m_mainWindow);
    QVERIFY(currentShown());
    press(Qt::Key_E, Qt::ControlModifier);
    press(Qt::Key_D);
    press(Qt::Key_G);
    press(Qt::Key_End);
    QCOMPARE(currentName(), QStringLiteral("turned.jpg")); // the command ran instead
    QCOMPARE(runs, (QStringList{"/bin/size " + folder.filePath("turned.jpg") + " 480x640", "/bin/first", "/bin/end"}));
    QVERIFY(slideshowWindow()->isVisible()); // back after the command

    // Not a picture: no command runs. The video cannot be played without a player, which
    // calls back to move on; it is the last file, so the window comes back empty.
    press(Qt::Key_PageDown);
    QCOMPARE(currentName(), QStringLiteral("video.mp4"));
    QTRY_VERIFY(slideshowWindow()->isVisible());
    QVERIFY(!surface()->hasPicture());
    press(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(runs.size(), 3);
    press(Qt::Key_D);
}

// A viewer takes the files its filter matches ahead of the built-in display, but never
// the picture a sound goes with; after it the screen is black.
void tst_Slideshow::viewerBeforeBuiltInDisplay()
{
    addUserDefinedViewer(QStringLiteral("*.jpg;*.cr2"), QStringLiteral("/bin/viewer"),
                         {QStringLiteral("<FilePath>"), QStringLiteral("<ImgWidth>")});
    TempFolder folder;
    addFiles(folder, {"a.jpg", "IMG_2.cr2", "IMG_3.jpg", "IMG_3.wav"});
    startSlideshow(folder.path(), QStringLiteral("a.jpg"), 0, &m_mainWindow);
    QCOMPARE(runs, QStringList{"/bin/viewer " + folder.filePath("a.jpg") + " <ImgWidth>"});
    QVERIFY(slideshowWindow()->isVisible());
    QVERIFY(!surface()->hasPicture());
    QCOMPARE(menuEntries(), (QStringList{"Next\tPage down", "Previous\tPage up", "First\tHome", "Last\tEnd",
                                         "Automatic advance every 5 s\tS", "Automatic advance interval", "-",
                                         "Stop slideshow\tEsc"}));
    press(Qt::Key_PageDown);
    QCOMPARE(runs.size(), 2);
    QVERIFY(runs.last().contains(QLatin1String("IMG_2.cr2")));
    press(Qt::Key_PageDown); // the sound, then its picture by the built-in display
    QCOMPARE(currentName(), QStringLiteral("IMG_3.jpg"));
    QVERIFY(currentShown());
    QCOMPARE(runs.size(), 2);
}

// Started from the page on its selected file, the slideshow ends with the file shown
// last selected there.
void tst_Slideshow::pageSelectsLastFile()
{
    TempFolder folder;
    addFiles(folder, {"a.jpg", "b.jpg", "c.jpg"});
    QAction slideshowAction;
    FileEditPage page(folder.path(), {}, &m_mainWindow, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      &slideshowAction);
    page.selectFile(QStringLiteral("a.jpg"));
    slideshowAction.trigger();
    QVERIFY(!m_mainWindow.isEnabled());
    QVERIFY(currentShown());
    press(Qt::Key_PageDown);
    press(Qt::Key_PageDown);
    press(Qt::Key_Escape);
    QVERIFY(m_mainWindow.isEnabled());
    auto *unrenamed = page.findChild<QListWidget *>(QStringLiteral("unrenamedList"));
    QVERIFY(unrenamed->currentItem());
    QCOMPARE(unrenamed->currentItem()->text(), QStringLiteral("c.jpg"));
    QCOMPARE(unrenamed->selectedItems().size(), 1);
}

QTEST_MAIN(tst_Slideshow)
#include "tst_slideshow.moc"
