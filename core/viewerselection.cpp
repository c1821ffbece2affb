#include "core/viewerselection.h"

#include "core/mediakinds.h"
#include "core/settings.h"

#include <QChar>

#include <string>

namespace {

constexpr size_t npos = std::u32string::npos;

// Code points of a text; a lone surrogate stays one character of its own.
std::u32string codePoints(const QString &text)
{
    std::u32string points;
    points.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
            && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            points.push_back(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else {
            points.push_back(unit);
        }
    }
    return points;
}

bool sameLetter(char32_t a, char32_t b)
{
    return a == b || QChar::toCaseFolded(a) == QChar::toCaseFolded(b);
}

// Whether a character that is the same letter as c, as sameLetter sees it, lies in the
// range. The forms tried are those a letter's case changes reach; each must fold as c does,
// so the dotless i is no "I" here either, and the Kelvin sign and the long s are "k" and "s".
bool inRange(char32_t c, char32_t low, char32_t high)
{
    const char32_t folded = QChar::toCaseFolded(c);
    for (const char32_t form : {c, folded, QChar::toUpper(folded), QChar::toLower(c), QChar::toUpper(c),
                                QChar::toTitleCase(c)}) {
        if (low <= form && form <= high && QChar::toCaseFolded(form) == folded)
            return true;
    }
    return false;
}

// Index just after the "]" that closes the bracket expression opening at pattern[open],
// or npos when it is never closed.
size_t bracketEnd(const std::u32string &pattern, size_t open)
{
    size_t i = open + 1;
    if (i < pattern.size() && pattern[i] == U'^')
        ++i;
    if (i < pattern.size() && pattern[i] == U']')
        ++i;
    while (i < pattern.size() && pattern[i] != U']')
        ++i;
    return i < pattern.size() ? i + 1 : npos;
}

// Whether c is taken by the bracket expression pattern[open, end).
bool bracketTakes(const std::u32string &pattern, size_t open, size_t end, char32_t c)
{
    size_t i = open + 1;
    const bool negated = pattern[i] == U'^';
    if (negated)
        ++i;
    const size_t close = end - 1;
    bool member = false;
    while (i < close && !member) {
        // A "-" between two members makes a range; last in the set it is a member itself.
        if (i + 2 < close && pattern[i + 1] == U'-') {
            member = inRange(c, pattern[i], pattern[i + 2]);
            i += 3;
        } else {
            member = sameLetter(c, pattern[i]);
            ++i;
        }
    }
    return member != negated;
}

QString storedFilter(const QString &key)
{
    QString filter;
    QString program;
    QStringList arguments;
    readUserDefinedViewer(key, filter, program, arguments);
    return filter;
}

} // namespace

bool matchesWildcard(const QString &fileName, const QString &pattern)
{
    const std::u32string name = codePoints(fileName);
    const std::u32string glob = codePoints(pattern);
    size_t n = 0;
    size_t p = 0;
    // The last star seen and the name position it was tried at: on a mismatch the star
    // takes one more character. Going back only to the last star suffices, since any
    // earlier star could only take what that one takes as well.
    size_t star = npos;
    size_t starName = 0;
    while (n < name.size()) {
        bool advanced = false;
        if (p < glob.size()) {
            const char32_t g = glob[p];
            if (g == U'*') {
                star = p++;
                starName = n;
                continue;
            }
            const size_t end = g == U'[' ? bracketEnd(glob, p) : npos;
            if (end != npos) {
                if (bracketTakes(glob, p, end, name[n])) {
                    p = end;
                    advanced = true;
                }
            } else if (g == U'?' || sameLetter(g, name[n])) {
                ++p;
                advanced = true;
            }
        }
        if (advanced) {
            ++n;
            continue;
        }
        if (star == npos)
            return false;
        p = star + 1;
        n = ++starName;
    }
    while (p < glob.size() && glob[p] == U'*')
        ++p;
    return p == glob.size();
}

bool matchesViewerFilter(const QString &fileName, const QString &filter)
{
    const QStringList patterns = filter.split(u';');
    for (const QString &pattern : patterns) {
        if (matchesWildcard(fileName, pattern))
            return true;
    }
    return false;
}

QString viewerForFile(const QString &fileName)
{
    const QStringList keys = readUserDefinedViewerKeys();
    for (const QString &key : keys) {
        if (matchesViewerFilter(fileName, storedFilter(key)))
            return key;
    }
    return {};
}

QStringList slideshowNameFilters()
{
    QStringList patterns;
    for (const QStringList *extensions : {&imageExtensions(), &videoExtensions(), &audioExtensions()}) {
        for (const QString &extension : *extensions)
            patterns << u'*' + extension;
    }
    const QStringList keys = readUserDefinedViewerKeys();
    for (const QString &key : keys)
        patterns << storedFilter(key).split(u';');
    return patterns;
}
