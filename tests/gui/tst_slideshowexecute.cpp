// Running external programs: arguments arrive verbatim, exit codes, the report, the window
// hidden during a run, and a run stopped for want of a GPS position.
#include "commands/programrun.h"
#include "commands/slideshowexecute.h"

#include "core/filepath.h"
#include "tests/support/modaldriver.h"
#include "tests/support/tempfolder.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes a file by the exact bytes of its path, also when the name is not UTF-8.
bool writeByBytes(const QString &path, const QByteArray &content)
{
    const int fd = ::open(encodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the fake runner saw: the window's visibility while the program "ran", and the
// arguments it was given.
struct RunRecord
{
    int calls = 0;
    bool windowVisible = true;
    QStringList arguments;
};
RunRecord record;
QWidget *watchedWindow = nullptr;

int recordRun(const QString &, const QStringList &arguments)
{
    ++record.calls;
    record.windowVisible = watchedWindow && watchedWindow->isVisible();
    record.arguments = arguments;
    return 0;
}

QString samplePath(const char *name)
{
    return QStringLiteral(KESTRUNE_SAMPLES_DIR "/") + QString::fromUtf8(name);
}

} // namespace

class tst_SlideshowExecute : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void argumentsArriveVerbatim();
    void exitCodes_data();
    void exitCodes();
    void normalRunHidesTheWindow();
    void missingPositionStopsTheRun_data();
    void missingPositionStopsTheRun();
    void positionFromTheFile();
    void uprightImageSize_data();
    void uprightImageSize();

private:
    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<QWidget> m_window;
};

void tst_SlideshowExecute::init()
{
    m_folder = std::make_unique<TempFolder>();
    m_window = std::make_unique<QWidget>();
    m_window->resize(200, 100);
    m_window->show();
    watchedWindow = m_window.get();
    record = {};
}

void tst_SlideshowExecute::cleanup()
{
    setProgramRunnerForTesting(nullptr);
    watchedWindow = nullptr;
    m_window.reset();
    m_folder.reset();
}

void tst_SlideshowExecute::argumentsArriveVerbatim()
{
    // The script writes each argument it gets, ended by a NUL byte, so that one argument
    // split in two or two run together would show.
    const QString output = m_folder->filePath("arguments.bin");
    const QString script = m_folder->filePath("record args.sh");
    QVERIFY(writeByBytes(script, "#!/bin/sh\n: > '" + output.toUtf8()
                                     + "'\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> '"
                                     + output.toUtf8() + "'; done\nexit 7\n"));
    const QString latin1Name = m_folder->path() + QStringLiteral("/b\xdcfcro <x>.jpg");
    QVERIFY(writeByBytes(latin1Name, "x"));

    const QStringList templates{"<FilePath>", "two  words", "", "\"quoted\"", "$HOME", "*",
                                "back\\slash", "line\nbreak", "<ImgWidth>"};
    QString report;
    ModalDriver driver({[&](QWidget *dialog) {
        report = dialog->findChild<QTextEdit *>("textEdit")->toPlainText();
        dialog->findChild<QPushButton *>("okButton")->click();
    }});
    slideshowExecute(script, templates, 0, m_window.get(), true, latin1Name, QSize(640, 480));
    QVERIFY(driver.finished());

    QByteArray expected = encodeFileName(latin1Name) + '\0';
    for (const char *argument : {"two  words", "", "\"quoted\"", "$HOME", "*", "back\\slash",
                                 "line\nbreak", "640"})
        expected += QByteArray(argument) + '\0';
    QCOMPARE(readAll(output), expected);
    QVERIFY(encodeFileName(latin1Name).contains("b\xfcro"));

    // The report shows each argument as typed: quoted when it holds white space, the empty
    // one as "", the line break and the double blank kept.
    QVERIFY2(report.startsWith("1. Parse arguments\nOk\n2. Execute\n\"" + script + "\" \""), qPrintable(report));
    QVERIFY2(report.contains("\"two  words\" \"\" \"quoted\" $HOME * back\\slash \"line\nbreak\" 640 \n"),
             qPrintable(report));
    QVERIFY2(report.contains("<x>.jpg"), qPrintable(report));
    QVERIFY2(report.endsWith("3. Exit Code\n7"), qPrintable(report));
}

void tst_SlideshowExecute::exitCodes_data()
{
    QTest::addColumn<QString>("scriptText"); // written as the program; empty: no file
    QTest::addColumn<int>("permissions");
    QTest::addColumn<QString>("program");     // when no script is written
    QTest::addColumn<int>("exitCode");

    const int executable = 0755;
    QTest::newRow("own exit code") << "#!/bin/sh\nexit 3\n" << executable << "" << 3;
    QTest::newRow("crash") << "#!/bin/sh\nkill -SEGV $$\n" << executable << "" << -1;
    QTest::newRow("not executable") << "#!/bin/sh\nexit 0\n" << 0644 << "" << -2;
    QTest::newRow("missing program") << "" << 0 << "/nonexistent/kestrune-viewer" << -2;
    QTest::newRow("empty program") << "" << 0 << "" << -2;
    QTest::newRow("a folder") << "" << 0 << "/tmp" << -2;
    QTest::newRow("found in PATH") << "" << 0 << "true" << 0;
}

void tst_SlideshowExecute::exitCodes()
{
    QFETCH(QString, scriptText);
    QFETCH(int, permissions);
    QFETCH(QString, program);
    QFETCH(int, exitCode);
    if (!scriptText.isEmpty()) {
        program = m_folder->filePath("program.sh");
        QVERIFY(writeByBytes(program, scriptText.toUtf8()));
        QVERIFY(::chmod(encodeFileName(program).constData(), mode_t(permissions)) == 0);
    }
    QCOMPARE(runProgramAndWait(program, {}), exitCode);
}

void tst_SlideshowExecute::normalRunHidesTheWindow()
{
    setProgramRunnerForTesting(recordRun);
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    // A viewer's run: no picture, and a screen index that names no screen.
    slideshowExecute("/usr/bin/viewer", {"<FilePath>", "<ImgWidth>", "<ScreenInd>:<ScreenWidth>"}, 5,
                     m_window.get(), false, "/p/a.cr2", std::nullopt);
    QCOMPARE(record.calls, 1);
    QCOMPARE(record.windowVisible, false);
    QCOMPARE(record.arguments,
             QStringList({"/p/a.cr2", "<ImgWidth>", QStringLiteral("5:%1").arg(primary.width())}));
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isFullScreen());
}

void tst_SlideshowExecute::missingPositionStopsTheRun_data()
{
    QTest::addColumn<bool>("test");
    QTest::newRow("slideshow") << false;
    QTest::newRow("settings test") << true;
}

void tst_SlideshowExecute::missingPositionStopsTheRun()
{
    QFETCH(bool, test);
    setProgramRunnerForTesting(recordRun);
    QVERIFY(m_folder->copyIn(samplePath("Casio QV-7000SX.jpg"), "no-gps.jpg"));

    QStringList shown;
    QList<std::function<void(QWidget *)>> steps{[&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        shown << (box ? box->text() : QString());
        if (box)
            box->button(QMessageBox::Ok)->click();
    }};
    if (test) {
        steps << [&](QWidget *dialog) {
            shown << dialog->findChild<QTextEdit *>("textEdit")->toPlainText();
            dialog->findChild<QPushButton *>("okButton")->click();
        };
    }
    ModalDriver driver(steps);
    slideshowExecute("/usr/bin/map", {"<FilePath>", "<Longitude>"}, 0, m_window.get(), test,
                     m_folder->filePath("no-gps.jpg"), QSize(320, 240));
    QVERIFY(driver.finished());

    QStringList expected{"No GPS data was found!"};
    if (test)
        expected << "1. Parse arguments\nfail";
    QCOMPARE(shown, expected);
    QCOMPARE(record.calls, 0);
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->isFullScreen());
}

void tst_SlideshowExecute::positionFromTheFile()
{
    setProgramRunnerForTesting(recordRun);
    QVERIFY(m_folder->copyIn(samplePath("Kodak_CX7530.jpg"), "gps.jpg"));
    slideshowExecute("/usr/bin/map", {"--at=<Latitude>,<Longitude>"}, 0, m_window.get(), false,
                     m_folder->filePath("gps.jpg"), QSize(100, 78));
    QCOMPARE(record.arguments, QStringList{"--at=-0.371300,36.056417"});
}

void tst_SlideshowExecute::uprightImageSize_data()
{
    QTest::addColumn<QString>("sample"); // empty: a text file
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("landscape") << "Casio QV-7000SX.jpg" << "a.jpg" << QSize(320, 240);
    QTest::newRow("turned by a quarter") << "Nikon D40.jpg" << "b.jpg" << QSize(2000, 3008);
    QTest::newRow("name that is not UTF-8") << "Casio QV-7000SX.jpg" << QStringLiteral("\xdcfc.jpg")
                                            << QSize(320, 240);
    QTest::newRow("no picture") << "" << "c.cr2" << QSize(0, 0);
}

void tst_SlideshowExecute::uprightImageSize()
{
    QFETCH(QString, sample);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QString path = m_folder->path() + u'/' + name;
    QVERIFY(writeByBytes(path, sample.isEmpty() ? QByteArray("not a picture")
                                                : readAll(samplePath(sample.toUtf8().constData()))));
    QCOMPARE(::uprightImageSize(path), size);
    QCOMPARE(::uprightImageSize(m_folder->path() + "/missing.jpg"), QSize(0, 0));
}

QTEST_MAIN(tst_SlideshowExecute)
#include "tst_slideshowexecute.moc"
