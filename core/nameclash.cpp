// The check of a planned batch: every name it needs is free, planned once, and a name.
#include "core/nameclash.h"

#include "core/constants.h"
#include "core/filename.h"

#include <QHash>
#include <QSet>

#include <algorithm>

QString NameClash::message() const
{
    if (!reason.isEmpty())
        return QStringLiteral("Can't rename \"%1\" to \"%2\": %3").arg(oldName, newName, reason);
    return QStringLiteral("Rename conflict: can't rename \"%1\" to \"%2\"").arg(oldName, newName);
}

std::optional<NameClash> findNameClash(const QStringList &oldNames, const QStringList &newNames,
                                       const QStringList &folderFiles, bool foldsCase)
{
    const QLatin1StringView suffix = Kestrune::temporarySuffix;
    // Names as the file system compares them: where it folds letter case, "N.jpg" and
    // "n.jpg" are one name, and the second rename of a batch would fail half-way.
    const auto key = [foldsCase](const QString &name) { return foldsCase ? caseFolded(name) : name; };
    // The files that stay where they are: the folder without one occurrence of each old name.
    // One table for the whole folder, hashed once per name; temporary names are looked at
    // by what they end with, not made for every file of the batch.
    QHash<QString, int> others;
    others.reserve(folderFiles.size());
    QSet<QString> leftoversOf; // names whose temporary name is in the folder
    for (const QString &name : folderFiles) {
        ++others[key(name)];
        if (name.endsWith(suffix))
            leftoversOf.insert(name.chopped(suffix.size()));
    }
    for (const QString &name : oldNames) {
        auto it = others.find(key(name));
        if (it != others.end() && --it.value() == 0)
            others.erase(it);
    }
    // Only asked when a new name ends like a temporary name, which a batch hardly ever plans.
    std::optional<QSet<QString>> oldNameSet;
    const auto isOldName = [&](QStringView name) {
        if (!oldNameSet) {
            oldNameSet.emplace();
            for (const QString &oldName : oldNames)
                oldNameSet->insert(key(oldName));
        }
        return oldNameSet->contains(key(name.toString()));
    };

    QSet<QString> planned;
    const qsizetype count = std::min(oldNames.size(), newNames.size());
    planned.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QString &oldName = oldNames.at(i);
        const QString &newName = newNames.at(i);
        // A typed text may hold a separator: it would move the file out of the folder.
        if (!isPlainFileName(newName))
            return NameClash{oldName, newName,
                             QStringLiteral("a file name can't be empty, \".\" or \"..\", or hold \"/\"")};
        // The file systems that fold case (exFAT, vfat) take such a name, but Windows, for
        // which they are made, can neither open nor remove the file.
        if (foldsCase && (newName.endsWith(QLatin1Char('.')) || newName.endsWith(QLatin1Char(' '))))
            return NameClash{oldName, newName,
                             QStringLiteral("the name ends in a dot or a space, which this file system takes but "
                                            "Windows can't open")};
        // A leftover of an interrupted batch would make phase one fail; worse, phase two
        // must never take the older file for this one. The user asked for the new name, not
        // for the temporary one, so the message says what is in the way.
        if (!leftoversOf.isEmpty() && leftoversOf.contains(oldName)) {
            const QString temporaryName = oldName + suffix;
            return NameClash{oldName, newName,
                             QStringLiteral("\"%1\" is left over from an interrupted rename and must be "
                                            "dealt with first").arg(temporaryName),
                             temporaryName};
        }
        const bool isTemporaryName = newName.endsWith(suffix, foldsCase ? Qt::CaseInsensitive : Qt::CaseSensitive)
                                     && isOldName(QStringView(newName).chopped(suffix.size()));
        const QString newKey = key(newName);
        const qsizetype before = planned.size();
        planned.insert(newKey);
        if (planned.size() == before || isTemporaryName || others.contains(newKey))
            return NameClash{oldName, newName, QString()};
    }
    return std::nullopt;
}
