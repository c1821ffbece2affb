// Help pages on the help site, and the small context-help menus that open them.
#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QUrl>

class QWidget;

// The address of a help page: "http://" + help site host + "/1.0.0." + page
// [+ "." + subPage] + ".html".
QUrl helpPageUrl(const QString &page, const QString &subPage = {});

// Opens the page in the default browser; whether a browser started is not looked at.
void openHelpPage(const QString &page, const QString &subPage = {});

// The site root, "http://" + host, and the host alone (the about box's button caption).
QUrl helpSiteUrl();
QString helpSiteHost();

// Opens the site root in the default browser, through the same opener as the pages.
void openHelpSite();

struct HelpEntry
{
    QString text;
    QString page;
    QString subPage;
};

// Runs a pop-up menu of the entries at pos (in widget's coordinates) and opens the chosen
// entry's page; a dismissed menu opens nothing.
void showContextHelpMenu(QWidget *widget, const QPoint &pos, const QList<HelpEntry> &entries);

// Tests replace the browser and the menu: the opener receives every address that would be
// opened; the chooser returns the index of the entry to pick, or -1 to dismiss the menu.
void setHelpPageOpenerForTesting(void (*opener)(const QUrl &));
void setHelpMenuChooserForTesting(int (*chooser)(const QList<HelpEntry> &));
