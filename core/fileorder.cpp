// File order, the two lists of a folder, and grouping of companion files behind their JPEG.
#include "core/fileorder.h"

#include "core/constants.h"
#include "core/datepattern.h"
#include "core/filename.h"
#include "core/mediakinds.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// True when the name ends in ".jpg" or ".jpeg" (letter case ignored) with at least one
// character before the dot: only such names head a group. The text before that dot is
// then the name's key before its last extension. No character outside ASCII folds to j,
// p, e or g, so an ASCII test is exact.
bool isJpegHead(const QString &name)
{
    for (QLatin1StringView suffix : {QLatin1StringView(".jpg"), QLatin1StringView(".jpeg")}) {
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The text before the last extension; empty when there is none.
QString extensionKey(const QString &text)
{
    const qsizetype dot = extensionDot(text);
    return dot < 0 ? QString() : text.left(dot);
}

// Number matching compares only the decimal digits of the keys.
QString digitsOnly(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            if (QChar::isDigit(QChar::surrogateToUcs4(c, text.at(i + 1))))
                digits.append(c).append(text.at(i + 1));
            ++i;
        } else if (c.isDigit()) {
            digits.append(c);
        }
    }
    return digits;
}

bool isLowerCaseAudioFile(QStringView lowered)
{
    static const QStringList extensions = [] {
        QStringList list;
        for (const QString &extension : audioExtensions())
            list << extension.toLower();
        return list;
    }();
    for (const QString &extension : extensions) {
        if (lowered.endsWith(extension))
            return true;
    }
    return false;
}

} // namespace

FileOrderKey fileOrderKey(const QString &name)
{
    FileOrderKey key;
    // Lower-cases first and splits afterwards: lower-casing may change a name's length (a
    // dotted capital I becomes two code units), so the split must see the lower-cased text.
    key.lowered = lowerCased(name);
    key.dot = extensionDot(key.lowered);
    // The lower-cased name ends in a lower-case audio extension exactly when the name ends
    // in it ignoring case (no character outside ASCII lowers or folds to one of those
    // letters or digits), and the exact test is much the quicker one.
    key.audio = isLowerCaseAudioFile(key.lowered);
    return key;
}

bool operator<(const FileOrderKey &a, const FileOrderKey &b)
{
    // A case-sensitive compare orders by UTF-16 code units, as QString's operator< does;
    // one pass over the bases instead of an equality test and then a second one.
    if (const int order = a.base().compare(b.base()); order != 0)
        return order < 0;
    if (a.audio != b.audio)
        return a.audio;
    return a.extension().compare(b.extension()) < 0;
}

bool fileNameLessThan(const QString &a, const QString &b)
{
    return fileOrderKey(a) < fileOrderKey(b);
}

void sortFileNames(QStringList &names)
{
    std::vector<std::pair<FileOrderKey, qsizetype>> keyed;
    keyed.reserve(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        keyed.emplace_back(fileOrderKey(names.at(i)), i);
    std::sort(keyed.begin(), keyed.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const auto &entry : keyed)
        sorted.append(std::move(names[entry.second]));
    names = std::move(sorted);
}

QList<QStringList> groupFiles(const QStringList &items, int mode)
{
    QList<QStringList> groups;
    groups.reserve(items.size());
    for (const QString &item : items)
        groups.append(QStringList{item});
    if (mode != ExactMatching && mode != NumberMatching)
        return groups;

    const bool numbers = mode == NumberMatching;
    const auto matchKey = [numbers](const QString &key) {
        return caseFolded(numbers ? digitsOnly(key) : key);
    };

    // Every present item sits in the bucket of its current key: the text before the last
    // extension of its group text. A head that gathers members changes its group text, and
    // with it its key, so it moves to another bucket; a later head may then gather the
    // whole group. Buckets are unordered; members are sorted by position when taken.
    const qsizetype count = items.size();
    QHash<QString, std::vector<qsizetype>> buckets;
    buckets.reserve(count);
    QStringList keys; // each item's first key
    keys.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        keys << matchKey(extensionKey(items.at(i)));
        buckets[keys.constLast()].push_back(i);
    }

    std::vector<bool> removed(size_t(count), false);
    for (qsizetype head = 0; head < count; ++head) {
        if (removed[size_t(head)])
            continue;
        // A head is still a single name here: only heads change, and only after this point.
        // A single name's JPEG key is the same text as its key before the last extension,
        // so the key made above serves.
        if (!isJpegHead(items.at(head)))
            continue;
        const auto found = buckets.find(keys.at(head));
        if (found == buckets.end())
            continue;
        std::vector<qsizetype> members;
        bool headInBucket = false;
        for (qsizetype index : found.value()) {
            if (index == head)
                headInBucket = true;
            else
                members.push_back(index);
        }
        if (members.empty())
            continue;
        // The head stands in this bucket too; it leaves it with its new key below.
        Q_ASSERT(headInBucket);
        Q_UNUSED(headInBucket);
        std::sort(members.begin(), members.end());
        QStringList &group = groups[head];
        for (qsizetype index : members) {
            removed[size_t(index)] = true;
            group.append(groups.at(index));
        }
        found.value().clear();
        const QString newKey = matchKey(extensionKey(groupText(group)));
        buckets[newKey].push_back(head);
    }

    QList<QStringList> result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (!removed[size_t(i)])
            result.append(std::move(groups[i]));
    }
    return result;
}

QString groupText(const QStringList &group)
{
    return group.join(QLatin1Char(':'));
}

FolderLists sortIntoLists(QStringList names, const QString &pattern, int groupingMode)
{
    sortFileNames(names);
    FolderLists lists;
    QStringList unrenamed;
    for (const QString &name : std::as_const(names)) {
        if (Kestrune::isLeftoverName(name))
            continue;
        DateFields date;
        if (parseDateName(name, pattern, date))
            lists.workFiles.append(name);
        else
            unrenamed.append(name);
    }
    lists.unrenamed = groupFiles(unrenamed, groupingMode);
    return lists;
}
