// Records what help would have opened, through the test hooks of common/helppage.h:
// the browser is never started, and context-help menus are answered without a pop-up.
#pragma once

#include "common/helppage.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace HelpRecorder {

inline QStringList menuTexts;      // every entry text of the menus shown
inline qsizetype lastMenuSize = 0; // the number of entries of the last menu shown
inline QList<QUrl> openedPages;    // every address that would have opened
inline int chosenEntry = 0;        // the entry each menu picks; -1 or one beyond dismisses it

inline int chooseEntry(const QList<HelpEntry> &entries)
{
    for (const HelpEntry &entry : entries)
        menuTexts << entry.text;
    lastMenuSize = entries.size();
    return chosenEntry < lastMenuSize ? chosenEntry : -1;
}

inline void recordPage(const QUrl &url)
{
    openedPages << url;
}

// Forgets what was recorded and installs the hooks. With realMenus the pop-up menus are
// shown for the test to answer; only the pages are recorded.
inline void start(bool realMenus = false)
{
    menuTexts.clear();
    lastMenuSize = 0;
    openedPages.clear();
    chosenEntry = 0;
    setHelpMenuChooserForTesting(realMenus ? nullptr : chooseEntry);
    setHelpPageOpenerForTesting(recordPage);
}

} // namespace HelpRecorder
