#include "common/helppage.h"

#include "core/appdir.h"
#include "core/constants.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <memory>

namespace {
void (*pageOpener)(const QUrl &) = nullptr;
int (*menuChooser)(const QList<HelpEntry> &) = nullptr;
bool (*browserStarter)(const QUrl &) = nullptr;

const QString contentsPage = QStringLiteral("index.html");

QString translate(const char *text)
{
    return QCoreApplication::translate("HelpPage", text);
}

// The address as a user can paste it into a browser's address line.
QString shownAddress(const QUrl &url)
{
    return url.toString(QUrl::PrettyDecoded);
}

void tellUser(const QString &text)
{
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Warning, translate("Help"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("helpMessageBox"));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse); // so the address can be copied
    box.exec();
}

void tellNoBrowser(const QUrl &url)
{
    tellUser(translate("No web browser could be started to show the help page. Open this "
                       "address in a web browser:\n\n%1")
                 .arg(shownAddress(url)));
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// How long xdg-open may take to say that it found no browser. It fails within a moment
// when it does; when it starts one it may stay until that browser closes, and that exit,
// whatever its code, says nothing about the page any more.
constexpr int kBrowserAnswerMs = 5000;

// Qt hands an address to xdg-open and calls that success once the script has started, so
// a desktop without any browser looked exactly like one that showed the page: nothing
// happened. Running the script here gives its answer. False only when it cannot start;
// its later failure is told by a message box of its own.
bool startBrowser(const QUrl &url)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        return QDesktopServices::openUrl(url);
    auto *process = new QProcess(qApp);
    process->setProgram(xdgOpen);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, url, answerBy = QDeadlineTimer(kBrowserAnswerMs)](
                         int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if ((status != QProcess::NormalExit || code != 0) && !answerBy.hasExpired())
                             tellNoBrowser(url);
                     });
    process->start();
    if (!process->waitForStarted()) {
        process->disconnect();
        process->deleteLater();
        return false;
    }
    return true;
}
#else
bool startBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
#endif

void openUrl(const QUrl &url)
{
    if (pageOpener) {
        pageOpener(url);
        return;
    }
    // A browser shown a missing file says little about why; the installation is what is
    // wrong, so say so.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        tellUser(translate("The help page %1 is missing. The help pages are installed with "
                           "the program; installing it again brings them back.")
                     .arg(shownAddress(url)));
        return;
    }
    const bool started = browserStarter ? browserStarter(url) : startBrowser(url);
    if (!started)
        tellNoBrowser(url);
}
} // namespace

QList<HelpPageName> helpPages()
{
    const QString files = QStringLiteral("working-with-the-files");
    const QString slideshow = QStringLiteral("slideshow");
    return {
        {QStringLiteral("general-info"), {}},
        {files, {}},
        {files, QStringLiteral("pattern")},
        {files, QStringLiteral("grouping")},
        {files, QStringLiteral("rename-to-date-format")},
        {files, QStringLiteral("date-modified")},
        {files, QStringLiteral("date-picture-taken")},
        {files, QStringLiteral("append-text")},
        {files, QStringLiteral("search-replace")},
        {files, QStringLiteral("shift-time-name")},
        {files, QStringLiteral("rename-file")},
        {slideshow, {}},
        {slideshow, QStringLiteral("user-defined-commands")},
        {slideshow, QStringLiteral("user-defined-viewer")},
    };
}

QString helpPageFileName(const QString &page, const QString &subPage)
{
    QString name = Kestrune::version + u'.' + page;
    if (!subPage.isEmpty())
        name += u'.' + subPage;
    return name + QStringLiteral(".html");
}

QString localHelpFolder()
{
    const QDir programFolder = appDir();
    const QString installed =
        QDir::cleanPath(programFolder.absoluteFilePath(QStringLiteral("../../share/kestrune/help")));
    const QString build = programFolder.absoluteFilePath(QStringLiteral("help"));
    for (const QString &folder : {installed, build}) {
        if (QFileInfo::exists(folder + u'/' + contentsPage))
            return folder;
    }
    return installed;
}

QString helpSiteHost()
{
    return QStringLiteral(KESTRUNE_HELP_SITE_HOST);
}

QUrl helpRootUrl(const QString &host)
{
    if (host.isEmpty())
        return QUrl::fromLocalFile(localHelpFolder() + u'/' + contentsPage);
    return QUrl(QStringLiteral("http://") + host);
}

QUrl helpSiteUrl()
{
    return helpRootUrl();
}

QUrl helpPageUrl(const QString &page, const QString &subPage, const QString &host)
{
    const QString fileName = helpPageFileName(page, subPage);
    if (host.isEmpty())
        return QUrl::fromLocalFile(localHelpFolder() + u'/' + fileName);
    return QUrl(helpRootUrl(host).toString() + u'/' + fileName);
}

void openHelpPage(const QString &page, const QString &subPage)
{
    openUrl(helpPageUrl(page, subPage));
}

void openHelpSite()
{
    openUrl(helpSiteUrl());
}

void showContextHelpMenu(QWidget *widget, const QPoint &pos, const QList<HelpEntry> &entries)
{
    int chosen = -1;
    if (menuChooser) {
        chosen = menuChooser(entries);
    } else {
        const QPoint global = widget->mapToGlobal(pos);
        const auto menu = std::make_unique<QMenu>();
        for (const HelpEntry &entry : entries)
            menu->addAction(entry.text);
        if (const QAction *action = menu->exec(global))
            chosen = int(menu->actions().indexOf(action));
    }
    if (chosen >= 0 && chosen < entries.size())
        openHelpPage(entries.at(chosen).page, entries.at(chosen).subPage);
}

void setHelpPageOpenerForTesting(void (*opener)(const QUrl &))
{
    pageOpener = opener;
}

void setHelpMenuChooserForTesting(int (*chooser)(const QList<HelpEntry> &))
{
    menuChooser = chooser;
}

void setHelpBrowserForTesting(bool (*browser)(const QUrl &))
{
    browserStarter = browser;
}
