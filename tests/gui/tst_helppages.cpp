// The help: page addresses and where the local pages are found, every page the windows
// open existing in help/ and its links resolving, and what the user is told when a page
// cannot be shown.
#include "app/aboutdialog.h"
#include "app/mainwindow.h"
#include "commands/editslideshowexecutedialog.h"
#include "commands/slideshowexecutesettingsdialog.h"
#include "common/helppage.h"
#include "core/appdir.h"
#include "tests/support/helprecorder.h"
#include "tests/support/modaldriver.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"
#include "workspace/changepatterndialog.h"
#include "workspace/datepatternssettingsdialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

namespace {

const QString sourceHelp = QStringLiteral(KESTRUNE_HELP_SOURCE_DIR);
const QString programDir = QStringLiteral(KESTRUNE_PROGRAM_DIR);

// Asks every widget under root (root included) that shows its own context menu for it,
// once per entry, and chooses each entry in turn.
void walkContextMenus(QWidget *root)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        if (widget->contextMenuPolicy() != Qt::CustomContextMenu)
            continue;
        for (HelpRecorder::chosenEntry = 0;; ++HelpRecorder::chosenEntry) {
            HelpRecorder::lastMenuSize = 0;
            emit widget->customContextMenuRequested(QPoint(1, 1));
            if (HelpRecorder::chosenEntry + 1 >= HelpRecorder::lastMenuSize)
                break;
        }
    }
}

// Presses every push button of the dialog but "Ok".
void pressLinkButtons(QWidget *dialog)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->objectName() != QLatin1StringView("okButton"))
            button->click();
    }
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList htmlFiles()
{
    return QDir(sourceHelp).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

bool makeFile(const QString &path)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write("<p>") == 3;
}

// A dialog step that notes a message box's text in shown and closes it.
DialogStep okMessageBox(QString &shown)
{
    return [&shown](QWidget *d) {
        if (auto *box = qobject_cast<QMessageBox *>(d)) {
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    };
}

bool browserStarts = true;
QList<QUrl> browserAsked;
bool fakeBrowser(const QUrl &url)
{
    browserAsked << url;
    return browserStarts;
}

} // namespace

class tst_HelpPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addresses_data();
    void addresses();
    void localFolder_data();
    void localFolder();
    void everyPageExists_data();
    void everyPageExists();
    void noPageOutsideTheTable();
    void linksResolve_data();
    void linksResolve();
    void windowsOpenTablePages();
    void userIsToldWhenPageCannotShow_data();
    void userIsToldWhenPageCannotShow();
    void xdgOpenAnswers_data();
    void xdgOpenAnswers();
};

void tst_HelpPages::initTestCase()
{
    isolateSettings();
}

void tst_HelpPages::init()
{
    browserAsked.clear();
    HelpRecorder::start();
    setHelpBrowserForTesting(nullptr);
}

void tst_HelpPages::cleanup()
{
    setAppDirForTesting({});
    for (const QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), w->metaObject()->className());
}

void tst_HelpPages::addresses_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("subPage");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address"); // "<local>" stands for the local help folder

    const QString host = QStringLiteral("help.example.org");
    QTest::newRow("page on the site") << "general-info" << "" << host
                                      << "http://help.example.org/1.0.0.general-info.html";
    QTest::newRow("sub-page on the site")
        << "slideshow" << "user-defined-viewer" << host
        << "http://help.example.org/1.0.0.slideshow.user-defined-viewer.html";
    QTest::newRow("installed page") << "slideshow" << "" << "" << "<local>/1.0.0.slideshow.html";
    QTest::newRow("installed sub-page")
        << "working-with-the-files" << "grouping" << ""
        << "<local>/1.0.0.working-with-the-files.grouping.html";
}

void tst_HelpPages::addresses()
{
    QFETCH(QString, page);
    QFETCH(QString, subPage);
    QFETCH(QString, host);
    QFETCH(QString, address);
    // Made from the local path, so a folder with blanks or other odd characters is compared
    // in its encoded form.
    const auto expected = [](const QString &text) {
        return text.startsWith(QLatin1StringView("<local>"))
                   ? QUrl::fromLocalFile(localHelpFolder() + text.mid(7))
                   : QUrl(text);
    };
    QCOMPARE(helpPageUrl(page, subPage, host), expected(address));
    QCOMPARE(helpRootUrl(host), expected(host.isEmpty() ? QStringLiteral("<local>/index.html")
                                                        : QStringLiteral("http://") + host));
}

void tst_HelpPages::localFolder_data()
{
    QTest::addColumn<QStringList>("contentsPages"); // made below the prefix
    QTest::addColumn<QString>("found");

    const QString installed = QStringLiteral("share/kestrune/help");
    const QString build = QStringLiteral("lib/kestrune/help");
    QTest::newRow("installed") << QStringList{installed} << installed;
    QTest::newRow("build folder") << QStringList{build} << build;
    QTest::newRow("both") << QStringList{build, installed} << installed;
    QTest::newRow("neither") << QStringList{} << installed;
    QTest::newRow("folder without contents page")
        << QStringList{QStringLiteral("share/kestrune")} << installed;
}

// The program lies in <prefix>/lib/kestrune.
void tst_HelpPages::localFolder()
{
    QFETCH(QStringList, contentsPages);
    QFETCH(QString, found);
    TempFolder prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("lib/kestrune")));
    for (const QString &folder : contentsPages)
        QVERIFY(makeFile(prefix.filePath(folder + QStringLiteral("/index.html"))));
    setAppDirForTesting(prefix.filePath(QStringLiteral("lib/kestrune")));
    QCOMPARE(localHelpFolder(), prefix.filePath(found));
}

void tst_HelpPages::everyPageExists_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("contents") << QStringLiteral("index.html");
    for (const HelpPageName &name : helpPages()) {
        const QString fileName = helpPageFileName(name.page, name.subPage);
        QTest::newRow(qPrintable(fileName)) << fileName;
    }
}

// In help/, in the copy beside the program in the build folder (which a program run from
// there finds), and named on the contents page.
void tst_HelpPages::everyPageExists()
{
    QFETCH(QString, fileName);
    QVERIFY2(QFileInfo::exists(sourceHelp + u'/' + fileName), qPrintable(fileName));
    setAppDirForTesting(programDir);
    QCOMPARE(localHelpFolder(), programDir + QStringLiteral("/help"));
    QVERIFY(QFileInfo::exists(localHelpFolder() + u'/' + fileName));
    if (fileName != QLatin1StringView("index.html")) {
        const QString contents = readText(sourceHelp + QStringLiteral("/index.html"));
        QVERIFY2(contents.contains(QStringLiteral("href=\"%1\"").arg(fileName)), qPrintable(fileName));
    }
}

// A page the program can never open would be found only by chance.
void tst_HelpPages::noPageOutsideTheTable()
{
    QStringList inTable{QStringLiteral("index.html")};
    for (const HelpPageName &name : helpPages())
        inTable << helpPageFileName(name.page, name.subPage);
    for (const QString &file : htmlFiles())
        QVERIFY2(inTable.contains(file), qPrintable(file));
}

void tst_HelpPages::linksResolve_data()
{
    QTest::addColumn<QString>("fileName");
    for (const QString &file : htmlFiles())
        QTest::newRow(qPrintable(file)) << file;
}

// Every link and picture of a page points at a file of the help folder (and at an anchor
// that file has), so the pages work offline and as a site; every page leads back to the
// contents.
void tst_HelpPages::linksResolve()
{
    QFETCH(QString, fileName);
    const QDir help(sourceHelp);
    const QString text = readText(help.filePath(fileName));
    QVERIFY(!text.isEmpty());
    static const QRegularExpression attribute(QStringLiteral("\\b(?:href|src)\\s*=\\s*\"([^\"]*)\""));
    int links = 0;
    for (const QRegularExpressionMatch &match : attribute.globalMatch(text)) {
        const QString link = match.captured(1);
        ++links;
        QVERIFY2(QUrl(link).scheme().isEmpty(), qPrintable(link + QStringLiteral(": leaves the help")));
        const QString path = link.section(u'#', 0, 0);
        const QString anchor = link.section(u'#', 1);
        const QString target = path.isEmpty() ? fileName : path;
        QVERIFY2(QFileInfo(help.filePath(target)).isFile(), qPrintable(link));
        if (!anchor.isEmpty())
            QVERIFY2(readText(help.filePath(target)).contains(QStringLiteral("id=\"%1\"").arg(anchor)),
                     qPrintable(link));
    }
    QVERIFY(links > 0);
    if (fileName != QLatin1StringView("index.html"))
        QVERIFY(text.contains(QStringLiteral("href=\"index.html\"")));
}

// Every help entry of the windows opens a page of the table, and every page of the table
// is opened by some entry.
void tst_HelpPages::windowsOpenTablePages()
{
    TempFolder folder;
    QVERIFY(folder.add(QStringLiteral("2020.01.01-00.00.01.jpg")));
    {
        MainWindow window(folder.path(), QString());
        for (QAction *action : window.findChild<QMenu *>(QStringLiteral("helpMenu"))->actions()) {
            if (!action->isSeparator() && action->objectName() != QLatin1StringView("aboutAction"))
                action->trigger();
        }
        walkContextMenus(&window);
        DatePatternsSettingsDialog datePatterns(&window);
        walkContextMenus(&datePatterns);
        ChangePatternDialog changePattern(folder.path(), &window);
        walkContextMenus(&changePattern);
        QDir dir(folder.path());
        SlideshowUserDefinedCommandSettingsDialog commands(dir, &window);
        walkContextMenus(&commands);
        SlideshowUserDefinedViewerSettingsDialog viewers(dir, &window);
        walkContextMenus(&viewers);
        EditSlideshowUserDefinedCommandDialog editCommand({}, {}, {}, {}, &window);
        walkContextMenus(&editCommand);
        EditSlideshowUserDefinedViewerDialog editViewer({}, {}, {}, &window);
        walkContextMenus(&editViewer);
    }
    AboutDialog startMessage(nullptr, appDir(), true);
    pressLinkButtons(&startMessage);
    AboutDialog about(nullptr, appDir(), false);
    pressLinkButtons(&about);

    QSet<QUrl> table;
    QStringList expected;
    for (const HelpPageName &name : helpPages()) {
        table << helpPageUrl(name.page, name.subPage);
        expected << helpPageFileName(name.page, name.subPage);
    }
    QStringList reached;
    for (const QUrl &url : std::as_const(HelpRecorder::openedPages)) {
        if (url == helpSiteUrl())
            continue; // the about box's site button
        QVERIFY2(table.contains(url), qPrintable(url.toString()));
        if (!reached.contains(url.fileName()))
            reached << url.fileName();
    }
    QVERIFY(HelpRecorder::openedPages.contains(helpSiteUrl()));
    reached.sort();
    expected.sort();
    QCOMPARE(reached, expected);
}

void tst_HelpPages::userIsToldWhenPageCannotShow_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("asksBrowser");
    QTest::addColumn<QString>("message"); // what the box says besides the address; empty: no box

    QTest::newRow("browser starts") << true << true << true << QString();
    QTest::newRow("no browser") << true << false << true << QStringLiteral("No web browser could be started");
    QTest::newRow("page missing") << false << true << false << QStringLiteral("is missing");
}

void tst_HelpPages::userIsToldWhenPageCannotShow()
{
    QFETCH(bool, installed);
    QFETCH(bool, starts);
    QFETCH(bool, asksBrowser);
    QFETCH(QString, message);
    if (!helpSiteHost().isEmpty())
        QSKIP("built with a help site host: the pages are not looked up locally");
    TempFolder prefix;
    QVERIFY(makeFile(prefix.filePath(QStringLiteral("share/kestrune/help/index.html"))));
    if (installed)
        QVERIFY(makeFile(prefix.filePath(QStringLiteral("share/kestrune/help/1.0.0.general-info.html"))));
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("lib/kestrune")));
    setAppDirForTesting(prefix.filePath(QStringLiteral("lib/kestrune")));
    setHelpPageOpenerForTesting(nullptr);
    setHelpBrowserForTesting(&fakeBrowser);
    browserStarts = starts;

    QString shown;
    ModalDriver driver({okMessageBox(shown)});
    openHelpPage(QStringLiteral("general-info"));

    const QUrl url = helpPageUrl(QStringLiteral("general-info"));
    QCOMPARE(browserAsked, asksBrowser ? QList<QUrl>{url} : QList<QUrl>{});
    QCOMPARE(driver.finished(), !message.isEmpty());
    if (!message.isEmpty()) {
        QVERIFY2(shown.contains(message), qPrintable(shown));
        QVERIFY2(shown.contains(url.toString()), qPrintable(shown));
    }
}

void tst_HelpPages::xdgOpenAnswers_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("told");

    QTest::newRow("shows the page") << 0 << false;
    QTest::newRow("no program for the address") << 3 << true;
}

// The platform's opener answers by its exit code, after the call has returned: a desktop
// without a browser must not look like one that showed the page.
void tst_HelpPages::xdgOpenAnswers()
{
    QFETCH(int, exitCode);
    QFETCH(bool, told);
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    QSKIP("the help goes to xdg-open only on the free desktops");
#endif
    if (!helpSiteHost().isEmpty())
        QSKIP("built with a help site host: the pages are not looked up locally");
    TempFolder prefix;
    QVERIFY(makeFile(prefix.filePath(QStringLiteral("share/kestrune/help/index.html"))));
    QVERIFY(makeFile(prefix.filePath(QStringLiteral("share/kestrune/help/1.0.0.general-info.html"))));
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("lib/kestrune")));
    setAppDirForTesting(prefix.filePath(QStringLiteral("lib/kestrune")));
    setHelpPageOpenerForTesting(nullptr);

    // An xdg-open of our own first in PATH, which notes its address and answers.
    TempFolder bin;
    const QString asked = bin.filePath(QStringLiteral("asked"));
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(asked).arg(exitCode).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

    QString shown;
    ModalDriver driver({okMessageBox(shown)});
    openHelpPage(QStringLiteral("general-info"));
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(asked); }, 5000));
    if (told)
        QVERIFY(QTest::qWaitFor([&] { return driver.finished(); }, 5000));
    else
        QTest::qWait(500); // time for the opener's exit to reach the program
    QCOMPARE(driver.finished(), told);
    QFile note(asked);
    QVERIFY(note.open(QIODevice::ReadOnly));
    const QUrl url = helpPageUrl(QStringLiteral("general-info"));
    QCOMPARE(QUrl(QString::fromUtf8(note.readAll())), url);
    if (told)
        QVERIFY2(shown.contains(url.toString()), qPrintable(shown));
}

QTEST_MAIN(tst_HelpPages)
#include "tst_helppages.moc"
