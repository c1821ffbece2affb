// The settings store: one QSettings for the process and the named operations over it.
#include "core/settings.h"

#include "core/datepattern.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <algorithm>

namespace {

const QString hideStartMessageKey = QStringLiteral("hideStartMessage");
const QString imageIconSizeKey = QStringLiteral("mainGui/imageIconSize");
const QString firstAndLastImageSizeKey = QStringLiteral("mainGui/firstAndLastImageSize");
const QString slideshowAdvanceSecondsKey = QStringLiteral("slideshow/advanceSeconds");
const QString datePatternGroup = QStringLiteral("datePattern");
const QString selectedIndexKey = QStringLiteral("datePattern/selectedIndex");
const QString commandGroup = QStringLiteral("slideshowUserDefinedCommand");
const QString viewerGroup = QStringLiteral("slideshowUserDefinedViewer");
const QString listName = QStringLiteral("list");
const QString argumentsName = QStringLiteral("arguments");

constexpr int defaultImageIconSize = 75;
constexpr int defaultFirstAndLastImageSize = 200;

// An array never written reads as an empty list. The group stack belongs to the one shared
// QSettings object, so each beginGroup here needs its endGroup before returning; a group left open
// would shift the path of every later access.
QStringList readGroupArray(const QString &group, const QString &name)
{
    QSettings &settings = settingsStore();
    settings.beginGroup(group);
    const QStringList list = readStringArray(settings, name);
    settings.endGroup();
    return list;
}

// Replaces the whole array, so callers read the list, change their copy and hand back the complete
// result.
void writeGroupArray(const QString &group, const QString &name, const QStringList &list)
{
    QSettings &settings = settingsStore();
    settings.beginGroup(group);
    writeStringArray(settings, name, list);
    settings.endGroup();
}

// Takes the list as readDatePatterns returns it, with the built-in pattern at index 0. mid(1)
// drops that entry, which would otherwise be stored and show up twice at the next read.
void writeStoredDatePatterns(const QStringList &fullList)
{
    writeGroupArray(datePatternGroup, listName, fullList.mid(1));
}

// A record key names a group beside the key list. Removing the group of an empty key would
// remove the whole list group, "list" would remove the key list itself and a slash would
// reach into some other group, so such keys never name a record that may be removed.
bool isRemovableRecordKey(const QString &key)
{
    return !key.isEmpty() && key != listName && !key.contains(QLatin1Char('/'))
        && !key.contains(QLatin1Char('\\'));
}

// Takes the key out of the list first and then deletes the record's group. A key that is not
// listed still has its group deleted, provided it passes isRemovableRecordKey, while a listed key
// that fails the test only leaves the list.
void removeRecord(const QString &group, const QString &key)
{
    QStringList keys = readGroupArray(group, listName);
    if (keys.removeOne(key))
        writeGroupArray(group, listName, keys);
    if (!isRemovableRecordKey(key))
        return;
    QSettings &settings = settingsStore();
    settings.beginGroup(group);
    settings.remove(key);
    settings.endGroup();
}

// Moves only the key within the list; the record's own group stays where it is, because the order
// lives in the list alone. An unknown key or a target outside the list changes nothing: with 3
// keys, moving the one at position 2 by 1 gives 3, which is refused rather than clamped.
void moveRecord(const QString &group, const QString &key, int offset)
{
    QStringList keys = readGroupArray(group, listName);
    const qsizetype from = keys.indexOf(key);
    if (from < 0)
        return;
    const qsizetype to = from + offset;
    if (to < 0 || to >= keys.size())
        return;
    keys.move(from, to);
    writeGroupArray(group, listName, keys);
}

// Only a hand-edited store holds an index outside the list; the built-in pattern is then
// the one that is certain to exist. The stored index goes too: left in place, patterns
// added later would bring it inside the list and make active one the user never chose.
int selectedIndexWithin(const QStringList &fullList)
{
    // This read can write: a stored value that is not a number, is 0 or less, or reaches past the
    // list is deleted. With 3 patterns in the full list a stored 2 is returned, while a stored 3
    // is removed and 0 returned.
    QSettings &settings = settingsStore();
    if (!settings.contains(selectedIndexKey))
        return 0;
    bool ok = false;
    const int index = settings.value(selectedIndexKey).toInt(&ok);
    if (ok && index > 0 && index < fullList.size())
        return index;
    settings.remove(selectedIndexKey);
    return 0;
}

// The text form of a UUID holds braces, hex digits and hyphens but no slash, so a key made here
// passes isRemovableRecordKey and opens exactly one group level.
QString newRecordKey()
{
    return QUuid::createUuid().toString();
}
} // namespace

namespace {

QString &storeProblem()
{
    static QString text;
    return text;
}

// The files the store would read, found without reading them: a store of a name nobody
// uses tells the folder the native format keeps its files in (wherever QSettings::setPath
// has put it), and that store reads nothing.
QStringList storeFiles()
{
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrune-path-probe"),
                          QStringLiteral("probe"));
    const QFileInfo probeFile(probe.fileName());
    const QString base = probeFile.dir().absolutePath();
    const QString suffix = probeFile.suffix().isEmpty() ? QString() : QLatin1Char('.') + probeFile.suffix();
    if (QFileInfo(base).fileName() != QLatin1String("Kestrune-path-probe"))
        return {}; // not a folder of files (the registry elsewhere)
    const QString root = QFileInfo(base).path();
    // The program's own file, and the organization's, which the store reads as a fallback.
    return {root + QStringLiteral("/Ostrelund/Kestrune") + suffix, root + QStringLiteral("/Ostrelund") + suffix};
}

// Reading a FIFO would wait for a writer for ever, and a device or a folder is no settings
// file: anything but a regular file (or a link to one) is neither read nor written over.
QString storeFileProblem()
{
    for (const QString &path : storeFiles()) {
#ifdef Q_OS_UNIX
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            continue; // absent: the store starts empty and makes it when it first writes
        if (!S_ISREG(info.st_mode))
#else
        const QFileInfo info(path);
        if (info.exists() && !info.isFile())
#endif
            return QStringLiteral("The settings file \"%1\" is not a regular file. Kestrune starts with its "
                                  "default settings and keeps changes to them only until it is closed.")
                .arg(QDir::toNativeSeparators(path));
    }
    return QString();
}

} // namespace

QSettings &settingsStore()
{
    static QSettings settings = [] {
        storeProblem() = storeFileProblem();
        if (!storeProblem().isEmpty()) {
            qWarning("%s", qPrintable(storeProblem()));
            // An empty private folder in its place: defaults, and the odd file left alone.
            static QTemporaryDir standIn(QDir::tempPath() + QStringLiteral("/kestrune-settings-XXXXXX"));
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, standIn.path());
        }
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Ostrelund"),
                         QStringLiteral("Kestrune"));
    }();
    return settings;
}

QString settingsStoreProblem()
{
    settingsStore();
    return storeProblem();
}

bool readHideStartMessage()
{
    return settingsStore().value(hideStartMessageKey, false).toBool();
}

void writeHideStartMessage(bool value)
{
    settingsStore().setValue(hideStartMessageKey, value);
}

// The default applies only when nothing is stored. A stored value that is no number converts to 0,
// and an out-of-range one comes back unchanged; readBoundedImageIconSize is the variant that
// limits the result.
int readImageIconSize()
{
    return settingsStore().value(imageIconSizeKey, defaultImageIconSize).toInt();
}

void writeImageIconSize(int size)
{
    settingsStore().setValue(imageIconSizeKey, size);
}

// Deletes the entry instead of writing the default, so that hasImageIconSize can tell a size that
// was set from one that was not.
void resetImageIconSize()
{
    settingsStore().remove(imageIconSizeKey);
}

bool hasImageIconSize()
{
    return settingsStore().contains(imageIconSizeKey);
}

// Limits the value on reading only; the stored number stays as it is.
int readBoundedImageIconSize()
{
    return qBound(minImageIconSize, readImageIconSize(), maxImageIconSize);
}

int readSlideshowAdvanceSeconds()
{
    bool isNumber = false;
    const int seconds = settingsStore().value(slideshowAdvanceSecondsKey).toInt(&isNumber);
    if (!isNumber)
        return 5;
    return qBound(minSlideshowAdvanceSeconds, seconds, maxSlideshowAdvanceSeconds);
}

void writeSlideshowAdvanceSeconds(int seconds)
{
    settingsStore().setValue(slideshowAdvanceSecondsKey, seconds);
}

int readFirstAndLastImageSize()
{
    return settingsStore().value(firstAndLastImageSizeKey, defaultFirstAndLastImageSize).toInt();
}

void writeFirstAndLastImageSize(int size)
{
    settingsStore().setValue(firstAndLastImageSizeKey, size);
}

void resetFirstAndLastImageSize()
{
    settingsStore().remove(firstAndLastImageSizeKey);
}

bool hasFirstAndLastImageSize()
{
    return settingsStore().contains(firstAndLastImageSizeKey);
}

int readBoundedFirstAndLastImageSize()
{
    return qBound(minFirstAndLastImageSize, readFirstAndLastImageSize(), maxFirstAndLastImageSize);
}

// The result is never empty: index 0 is the built-in pattern, and stored pattern n, counted from
// 1, sits at index n. The index parameters of the date pattern functions count in this full list.
QStringList readDatePatterns()
{
    QStringList list{QString::fromLatin1(kDefaultDatePattern)};
    list += readGroupArray(datePatternGroup, listName);
    return list;
}

int readSelectedDatePatternIndex()
{
    return selectedIndexWithin(readDatePatterns());
}

// The built-in pattern is selected by having no entry at all. Other values are stored unchecked;
// the range test happens in selectedIndexWithin at the next read.
void writeSelectedDatePatternIndex(int index)
{
    if (index == 0)
        settingsStore().remove(selectedIndexKey);
    else
        settingsStore().setValue(selectedIndexKey, index);
}

// One copy of the list serves both the range check and the lookup, so the index returned is valid
// for at().
QString readSelectedDatePattern()
{
    const QStringList list = readDatePatterns();
    return list.at(selectedIndexWithin(list));
}

// Appending leaves the indexes of the existing patterns alone, so a valid selection keeps pointing
// at the same pattern. A pattern that is already in the list is added again.
void addDatePattern(const QString &pattern)
{
    QStringList list = readDatePatterns();
    list.append(pattern);
    writeStoredDatePatterns(list);
}

void editDatePattern(int index, const QString &pattern)
{
    QStringList list = readDatePatterns();
    // The built-in pattern and rows that do not exist are never edited.
    if (index < 1 || index >= list.size())
        return;
    list[index] = pattern;
    writeStoredDatePatterns(list);
}

// Keeps the selection on the same pattern when the rows below it move up. With 3 selected,
// removing row 1 stores 2, and removing row 3 itself falls back to the built-in pattern.
void removeDatePattern(int index)
{
    QStringList list = readDatePatterns();
    if (index < 1 || index >= list.size())
        return;

    // Must be read against the list before the removal: checked against the shortened list, a
    // selection of the last row would count as out of range and be dropped.
    const int selected = selectedIndexWithin(list);
    if (selected == index)
        settingsStore().remove(selectedIndexKey);
    else if (index < selected)
        writeSelectedDatePatternIndex(selected - 1);

    // The size includes the built-in pattern, so more than 2 means at least one stored pattern
    // remains afterwards.
    if (list.size() > 2) {
        list.removeAt(index);
        writeStoredDatePatterns(list);
    } else {
        // The last stored pattern goes: nothing of the group is worth keeping.
        settingsStore().remove(datePatternGroup);
    }
}

QStringList readUserDefinedCommandKeys()
{
    return readGroupArray(commandGroup, listName);
}

// Fills the output parameters from the record's group. A key without a record gives empty strings
// and an empty argument list, with no sign of failure.
void readUserDefinedCommand(const QString &key, QString &name, QString &shortcut, QString &program,
                            QStringList &arguments)
{
    QSettings &settings = settingsStore();
    settings.beginGroup(commandGroup);
    settings.beginGroup(key);
    name = settings.value(QStringLiteral("name")).toString();
    shortcut = settings.value(QStringLiteral("shortcut")).toString();
    program = settings.value(QStringLiteral("program")).toString();
    arguments = readStringArray(settings, argumentsName);
    settings.endGroup();
    settings.endGroup();
}

// Overwrites the record but does not touch the key list; a record written under an unlisted key is
// not found through readUserDefinedCommandKeys.
void writeUserDefinedCommand(const QString &key, const QString &name, const QString &shortcut,
                             const QString &program, const QStringList &arguments)
{
    QSettings &settings = settingsStore();
    settings.beginGroup(commandGroup);
    settings.beginGroup(key);
    settings.setValue(QStringLiteral("name"), name);
    settings.setValue(QStringLiteral("shortcut"), shortcut);
    settings.setValue(QStringLiteral("program"), program);
    writeStringArray(settings, argumentsName, arguments);
    settings.endGroup();
    settings.endGroup();
}

// Lists the new key at the end, then writes the record under it. The returned key is the handle
// for later reading, writing, moving and removing, and stays the same when the record changes
// position.
QString addUserDefinedCommand(const QString &name, const QString &shortcut, const QString &program,
                              const QStringList &arguments)
{
    const QString key = newRecordKey();
    QStringList keys = readUserDefinedCommandKeys();
    keys.append(key);
    writeGroupArray(commandGroup, listName, keys);
    writeUserDefinedCommand(key, name, shortcut, program, arguments);
    return key;
}

void removeUserDefinedCommand(const QString &key)
{
    removeRecord(commandGroup, key);
}

void moveUserDefinedCommand(const QString &key, int offset)
{
    moveRecord(commandGroup, key, offset);
}

QStringList readUserDefinedViewerKeys()
{
    return readGroupArray(viewerGroup, listName);
}

void readUserDefinedViewer(const QString &key, QString &filter, QString &program, QStringList &arguments)
{
    QSettings &settings = settingsStore();
    settings.beginGroup(viewerGroup);
    settings.beginGroup(key);
    filter = settings.value(QStringLiteral("filter")).toString();
    program = settings.value(QStringLiteral("program")).toString();
    arguments = readStringArray(settings, argumentsName);
    settings.endGroup();
    settings.endGroup();
}

// As with commands, only the record is written; addUserDefinedViewer is what puts a key into the
// list.
void writeUserDefinedViewer(const QString &key, const QString &filter, const QString &program,
                            const QStringList &arguments)
{
    QSettings &settings = settingsStore();
    settings.beginGroup(viewerGroup);
    settings.beginGroup(key);
    settings.setValue(QStringLiteral("filter"), filter);
    settings.setValue(QStringLiteral("program"), program);
    writeStringArray(settings, argumentsName, arguments);
    settings.endGroup();
    settings.endGroup();
}

QString addUserDefinedViewer(const QString &filter, const QString &program, const QStringList &arguments)
{
    const QString key = newRecordKey();
    QStringList keys = readUserDefinedViewerKeys();
    keys.append(key);
    writeGroupArray(viewerGroup, listName, keys);
    writeUserDefinedViewer(key, filter, program, arguments);
    return key;
}

void removeUserDefinedViewer(const QString &key)
{
    removeRecord(viewerGroup, key);
}

void moveUserDefinedViewer(const QString &key, int offset)
{
    moveRecord(viewerGroup, key, offset);
}

// Works inside whatever group is open. Element i is stored at name/(i + 1)/name, so the first of a
// list called "list" lands at list/1/list, which is the layout readStringArray looks for.
void writeStringArray(QSettings &settings, const QString &name, const QStringList &list)
{
    // Removing an empty name would wipe the whole open group.
    if (name.isEmpty())
        return;
    // Clears the old array first, or its extra elements would stay in the store when the new list
    // is shorter.
    settings.remove(name);
    settings.beginWriteArray(name);
    for (qsizetype i = 0; i < list.size(); ++i) {
        settings.setArrayIndex(int(i));
        settings.setValue(name, list.at(i));
    }
    settings.endArray();
}

// Returns the elements in position order. Small gaps become empty strings so that later elements
// keep their places, and a gap too wide for the remaining allowance is closed up. Positions
// missing at the end add nothing, even if the size entry counts them.
QStringList readStringArray(QSettings &settings, const QString &name)
{
    if (name.isEmpty())
        return {};
    settings.beginGroup(name);
    const int size = settings.value(QStringLiteral("size"), 0).toInt();

    // The size entry and the positions may have been edited by hand, so only the elements
    // that are there are read: a position of 2,000,000,000 costs no more than position 2.
    QList<int> positions;
    if (size > 0) {
        const QStringList children = settings.childGroups();
        for (const QString &child : children) {
            bool ok = false;
            const int position = child.toInt(&ok);
            // The comparison with the number's plain spelling rejects forms such as "01", which
            // would otherwise give position 1 a second time. Positions are therefore distinct, and
            // the gap computed below is never negative.
            if (ok && position >= 1 && position <= size && child == QString::number(position)
                && settings.contains(child + QLatin1Char('/') + name))
                positions.append(position);
        }
    }
    // Child groups are not promised in numeric order; sorted as text, "10" would come before "2".
    std::sort(positions.begin(), positions.end());

    QStringList list;
    // The allowance for blanks equals the number of elements found, so the result is at most twice
    // that long. Positions 1 and 4 have an allowance of 2 and a gap of 2, giving four entries with
    // two blanks in the middle. Positions 1 and 2,000,000,000 have a gap far above 2, so no blank
    // is added and the list has two entries.
    qsizetype blanksLeft = positions.size();
    int previous = 0;
    for (int position : positions) {
        const int missing = position - previous - 1;
        if (missing <= blanksLeft) {
            for (int i = 0; i < missing; ++i)
                list.append(QString());
            blanksLeft -= missing;
        }
        list.append(settings.value(QString::number(position) + QLatin1Char('/') + name).toString());
        previous = position;
    }
    settings.endGroup();
    return list;
}
