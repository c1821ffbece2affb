#include "common/helppage.h"

#include "core/appdir.h"
#include "core/constants.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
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
    const bool started = browserStarter ? browserStarter(url) : QDesktopServices::openUrl(url);
    if (!started)
        tellUser(translate("No web browser could be started to show the help page. Open this "
                           "address in a web browser:\n\n%1")
                     .arg(shownAddress(url)));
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
