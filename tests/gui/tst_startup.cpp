// Start-up: which folder and file the command line names, the start message, the first
// folder dialog, and the event loop's result as exit code.
#include "app/startup.h"

#include "app/aboutdialog.h"
#include "app/mainwindow.h"
#include "core/appdir.h"
#include "core/settings.h"
#include "tests/support/modaldriver.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"
#include "workspace/fileeditpage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// What one run of the start-up showed.
struct StartRun
{
    QStringList dialogs;         // window titles of the modal dialogs, in order
    bool startMessageForm = false;
    QWidget *folderDialogParent = reinterpret_cast<QWidget *>(1);
    QString folderDialogStart;
    bool folderDialogReadOnly = false;
    bool folderDialogDirsOnly = true;
    bool windowShown = false;
    QString windowFolder;
    QStringList windowSelection; // the page's selected unrenamed entries
    int exitCode = -1;
};

// Runs the whole start-up with these arguments. Start messages are closed with "Ok"; the
// folder dialog chooses `chosen`, or is cancelled when it is empty. A main window that
// appears is looked at and closed, or the loop is left with exitCode when it is not -1.
StartRun runStart(const QStringList &arguments, const QString &chosen, int exitCode = -1)
{
    StartRun run;
    const auto answer = [&](QWidget *d) {
        run.dialogs << d->windowTitle();
        if (auto *about = qobject_cast<AboutDialog *>(d)) {
            run.startMessageForm = about->findChild<QCheckBox *>() != nullptr;
            about->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(d)) {
            run.folderDialogParent = dialog->parentWidget();
            run.folderDialogStart = dialog->directory().absolutePath();
            run.folderDialogReadOnly = dialog->testOption(QFileDialog::ReadOnly);
            run.folderDialogDirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
            if (chosen.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(chosen);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
        } else {
            d->close();
        }
    };
    ModalDriver driver({answer, answer, answer});

    QTimer watcher;
    watcher.callOnTimeout([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<MainWindow *>(widget);
            if (!window || !window->isVisible() || run.windowShown)
                continue;
            run.windowShown = true;
            run.windowFolder = window->page()->folder().absolutePath();
            const auto *unrenamed = window->findChild<QListWidget *>(QStringLiteral("unrenamedList"));
            for (const QListWidgetItem *item : unrenamed->selectedItems())
                run.windowSelection << item->text();
            if (exitCode == -1)
                window->close(); // closing the window ends the loop
            else
                QApplication::exit(exitCode);
        }
    });
    watcher.start(10);

    run.exitCode = runKestrune(*qApp, arguments);
    return run;
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void target_data();
    void target();
    void sequence_data();
    void sequence();
    void exitCodeIsTheLoops();
    void folderDialogStart_data();
    void folderDialogStart();

private:
    TempFolder m_appDir;
    TempFolder m_home;
    TempFolder m_parent; // holds the folders below, so they can be named relatively
    QString m_folder;
    QString m_other;
    QString m_file;
    QString m_initialCurrent;
};

void tst_Startup::initTestCase()
{
    isolateSettings();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    setAppDirForTesting(m_appDir.path());
    // The pictures folder is looked up below $HOME (test mode skips user-dirs.dirs).
    qputenv("HOME", QFile::encodeName(m_home.path()));
    m_initialCurrent = QDir::currentPath();
    QVERIFY(QDir(m_parent.path()).mkdir(QStringLiteral("photos")));
    QVERIFY(QDir(m_parent.path()).mkdir(QStringLiteral("other")));
    m_folder = m_parent.filePath(QStringLiteral("photos"));
    m_other = m_parent.filePath(QStringLiteral("other"));
    m_file = m_folder + QStringLiteral("/IMG_0001.jpg");
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
}

void tst_Startup::init()
{
    clearSettings();
}

void tst_Startup::cleanup()
{
    QDir::setCurrent(m_initialCurrent);
    for (const QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), w->metaObject()->className());
}

void tst_Startup::target_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("current"); // current directory during the call, or none
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");

    const QString program = QStringLiteral("kestrune");
    QTest::newRow("none") << QStringList{program} << QString() << QString() << QString();
    QTest::newRow("folder") << QStringList{program, m_folder} << QString() << m_folder << QString();
    QTest::newRow("folder with trailing slash")
        << QStringList{program, m_folder + u'/'} << QString() << m_folder << QString();
    QTest::newRow("folder with dots")
        << QStringList{program, m_other + QStringLiteral("/../photos")} << QString() << m_folder << QString();
    QTest::newRow("relative folder") << QStringList{program, "photos"} << m_parent.path() << m_folder
                                     << QString();
    QTest::newRow("file") << QStringList{program, m_file} << QString() << m_folder << "IMG_0001.jpg";
    QTest::newRow("relative file") << QStringList{program, "IMG_0001.jpg"} << m_folder << m_folder
                                   << "IMG_0001.jpg";
    QTest::newRow("current folder") << QStringList{program, "."} << m_folder << m_folder << QString();
    QTest::newRow("nonexistent") << QStringList{program, m_folder + "/missing"} << QString() << QString()
                                 << QString();
    QTest::newRow("empty argument") << QStringList{program, ""} << m_folder << QString() << QString();
    QTest::newRow("two arguments") << QStringList{program, m_folder, m_other} << QString() << QString()
                                   << QString();
    QTest::newRow("two arguments, file first")
        << QStringList{program, m_file, m_folder} << QString() << QString() << QString();
}

void tst_Startup::target()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, current);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    if (!current.isEmpty())
        QVERIFY(QDir::setCurrent(current));
    const StartTarget target = startTargetFromArguments(arguments);
    QCOMPARE(target.folderPath, folder);
    QCOMPARE(target.fileName, file);
}

void tst_Startup::sequence_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("hideStartMessage");
    QTest::addColumn<QString>("chosen");   // in the folder dialog; empty: cancelled
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QString>("windowFolder"); // empty: no main window
    QTest::addColumn<QStringList>("selection");

    const QString program = QStringLiteral("kestrune");
    const QStringList both{"About", "Open dir"};
    QTest::newRow("no argument") << QStringList{program} << false << m_other << both << m_other
                                 << QStringList{};
    QTest::newRow("folder: start message, no folder dialog")
        << QStringList{program, m_folder} << false << m_other << QStringList{"About"} << m_folder
        << QStringList{};
    QTest::newRow("file: neither") << QStringList{program, m_file} << false << m_other << QStringList{}
                                   << m_folder << QStringList{"IMG_0001.jpg"};
    QTest::newRow("two arguments") << QStringList{program, m_folder, m_file} << false << m_other << both
                                   << m_other << QStringList{};
    QTest::newRow("nonexistent") << QStringList{program, m_folder + "/missing"} << false << m_other
                                 << both << m_other << QStringList{};
    QTest::newRow("start message hidden") << QStringList{program} << true << m_other
                                          << QStringList{"Open dir"} << m_other << QStringList{};
    QTest::newRow("start message hidden, folder") << QStringList{program, m_folder} << true << m_other
                                                  << QStringList{} << m_folder << QStringList{};
    QTest::newRow("cancelled") << QStringList{program} << false << QString() << both << QString()
                               << QStringList{};
}

void tst_Startup::sequence()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, hideStartMessage);
    QFETCH(QString, chosen);
    QFETCH(QStringList, dialogs);
    QFETCH(QString, windowFolder);
    QFETCH(QStringList, selection);
    if (hideStartMessage)
        writeHideStartMessage(true);

    const StartRun run = runStart(arguments, chosen);
    QCOMPARE(run.dialogs, dialogs);
    if (dialogs.contains("About"))
        QVERIFY(run.startMessageForm);
    if (dialogs.contains("Open dir")) {
        QCOMPARE(run.folderDialogParent, nullptr);
        QCOMPARE(run.folderDialogStart, m_home.path());
        QVERIFY(run.folderDialogReadOnly);
        QVERIFY(!run.folderDialogDirsOnly);
    }
    QCOMPARE(run.windowShown, !windowFolder.isEmpty());
    QCOMPARE(run.windowFolder, windowFolder);
    QCOMPARE(run.windowSelection, selection);
    QCOMPARE(run.exitCode, 0);
    // The window is gone with the loop.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<MainWindow *>(widget));
}

void tst_Startup::exitCodeIsTheLoops()
{
    writeHideStartMessage(true);
    const StartRun run = runStart({QStringLiteral("kestrune"), m_folder}, {}, 3);
    QVERIFY(run.windowShown);
    QCOMPARE(run.exitCode, 3);
}

void tst_Startup::folderDialogStart_data()
{
    QTest::addColumn<QString>("entry"); // made below home: "Pictures/" a folder, else a file
    QTest::addColumn<QString>("start"); // relative to home
    QTest::newRow("pictures folder") << "Pictures/" << "Pictures";
    QTest::newRow("no pictures folder") << QString() << QString();
    QTest::newRow("Pictures is a file") << "Pictures" << QString();
}

void tst_Startup::folderDialogStart()
{
    QFETCH(QString, entry);
    QFETCH(QString, start);
    const QDir home(m_home.path());
    QDir(home.filePath("Pictures")).removeRecursively(); // what an earlier row made
    QFile::remove(home.filePath("Pictures"));
    if (entry.endsWith(u'/'))
        QVERIFY(home.mkdir(entry));
    else if (!entry.isEmpty())
        QVERIFY(m_home.add(entry));
    writeHideStartMessage(true);

    const StartRun run = runStart({QStringLiteral("kestrune")}, {});
    QCOMPARE(run.dialogs, QStringList{"Open dir"});
    QCOMPARE(run.folderDialogStart, QDir::cleanPath(home.absoluteFilePath(start)));
}

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
