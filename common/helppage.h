// Help pages, on the help site or installed with the program, and the small context-help
// menus that open them.
#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QUrl>

class QWidget;

// One page the program can open: a page name and, for the pages below it, a sub-page name.
struct HelpPageName
{
    QString page;
    QString subPage;
    friend bool operator==(const HelpPageName &a, const HelpPageName &b)
    {
        return a.page == b.page && a.subPage == b.subPage;
    }
};

// Every page and sub-page some window of the program opens, each once. The help folder
// holds one file per entry (helpPageFileName) besides its contents page "index.html".
QList<HelpPageName> helpPages();

// "1.0.0." + page [+ "." + subPage] + ".html": the page's file name, on the site and in
// the installed help folder alike.
QString helpPageFileName(const QString &page, const QString &subPage = {});

// The help folder installed with the program: "share/kestrune/help" beside the "lib"
// folder that holds the program, or, for a program run from its build folder, the copy
// in "help" beside it. The first of the two that holds the contents page; the installed
// one when neither does.
QString localHelpFolder();

// The help site host set at build time; empty by default, and then the pages installed
// with the program are opened.
QString helpSiteHost();

// The help's root for a host: "http://" + host, or, for an empty host, the contents page
// of the local help folder as a file:// address.
QUrl helpRootUrl(const QString &host = helpSiteHost());
QUrl helpSiteUrl(); // helpRootUrl() for the build's host

// The address of a help page: "http://" + host + "/" + helpPageFileName(page, subPage),
// or, for an empty host, that file in the local help folder.
QUrl helpPageUrl(const QString &page, const QString &subPage = {}, const QString &host = helpSiteHost());

// Opens the page in the default browser. When the page is missing from the local help
// folder or no browser can be started, a message box names the page's address.
void openHelpPage(const QString &page, const QString &subPage = {});

// Opens the help's root in the default browser, through the same opener as the pages.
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
// opened (no message box follows); the chooser returns the index of the entry to pick, or
// -1 to dismiss the menu. The browser hook stands in for the platform's browser only and
// answers whether it started; the checks and message boxes around it stay.
void setHelpPageOpenerForTesting(void (*opener)(const QUrl &));
void setHelpMenuChooserForTesting(int (*chooser)(const QList<HelpEntry> &));
void setHelpBrowserForTesting(bool (*browser)(const QUrl &));
