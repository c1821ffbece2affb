// The one form in which a command's shortcut is stored, and matching a pressed key to it.
#pragma once

#include <QKeyCombination>
#include <QString>

// The typed text read as a key sequence in the portable text form and written back in it:
// "ctrl+shift+x" gives "Ctrl+Shift+X". Empty when the text holds no key, or more than one
// key combination.
QString shortcutNormalForm(const QString &typed);

// A shortcut the user may store: its normal form is not empty and equals the typed text,
// letter case ignored. So "Ctrl + X" (blanks around the "+"), "Ctrl+X, Ctrl+Y" and texts
// that are no key are refused.
bool isValidShortcut(const QString &typed);

// Whether the pressed key combination is the stored shortcut; an empty or unreadable
// shortcut matches no key.
bool shortcutMatches(const QString &shortcut, QKeyCombination pressed);
