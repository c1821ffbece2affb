#include "commands/shortcut.h"

#include <QKeySequence>

namespace {

// The portable form on every platform: stored shortcuts must read the same everywhere.
QKeySequence parse(const QString &text)
{
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

} // namespace

QString shortcutNormalForm(const QString &typed)
{
    const QKeySequence sequence = parse(typed);
    if (sequence.count() != 1)
        return {};
    return sequence.toString(QKeySequence::PortableText);
}

bool isValidShortcut(const QString &typed)
{
    const QString normal = shortcutNormalForm(typed);
    return !normal.isEmpty() && normal.compare(typed, Qt::CaseInsensitive) == 0;
}

bool shortcutMatches(const QString &shortcut, QKeyCombination pressed)
{
    if (shortcut.isEmpty())
        return false;
    const QKeySequence sequence = parse(shortcut);
    return sequence.count() == 1 && sequence[0].key() != Qt::Key_unknown && sequence[0] == pressed;
}
