// Answers context-help menus with their first entry and records what would have opened,
// through the test hooks of app/helppage.h.
#pragma once

#include "common/helppage.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace HelpRecorder {

inline QStringList menuTexts;  // every entry text of the menus shown
inline QList<QUrl> openedPages; // every address that would have opened

inline int chooseFirstEntry(const QList<HelpEntry> &entries)
{
    for (const HelpEntry &entry : entries)
        menuTexts << entry.text;
    return 0;
}

inline void recordPage(const QUrl &url)
{
    openedPages << url;
}

// Installs both hooks and forgets what was recorded.
inline void start()
{
    menuTexts.clear();
    openedPages.clear();
    setHelpMenuChooserForTesting(chooseFirstEntry);
    setHelpPageOpenerForTesting(recordPage);
}

} // namespace HelpRecorder
