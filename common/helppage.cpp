#include "common/helppage.h"

#include "core/constants.h"

#include <QDesktopServices>
#include <QMenu>
#include <QWidget>

#include <memory>

namespace {
void (*pageOpener)(const QUrl &) = nullptr;
int (*menuChooser)(const QList<HelpEntry> &) = nullptr;

void openUrl(const QUrl &url)
{
    if (pageOpener)
        pageOpener(url);
    else
        QDesktopServices::openUrl(url);
}
} // namespace

QString helpSiteHost()
{
    return QStringLiteral(KESTRUNE_HELP_SITE_HOST);
}

QUrl helpSiteUrl()
{
    return QUrl(QStringLiteral("http://") + helpSiteHost());
}

QUrl helpPageUrl(const QString &page, const QString &subPage)
{
    QString path = Kestrune::version + u'.' + page;
    if (!subPage.isEmpty())
        path += u'.' + subPage;
    path += QStringLiteral(".html");
    return QUrl(helpSiteUrl().toString() + u'/' + path);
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
