// The check of a planned batch against its folder, before anything is touched.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Why a planned batch cannot start.
struct NameClash
{
    QString oldName;
    QString newName;
    QString reason; // empty for a name that is taken; else why the rename cannot be made
    // The temporary name of oldName when a file of that name is left over from an
    // interrupted batch; empty otherwise.
    QString leftoverName = {};
    // "Rename conflict: can't rename "old" to "new"" for a name that is taken; otherwise
    // "Can't rename "old" to "new": reason".
    QString message() const;
};

// Checks the batch before anything is touched: a new name that is no plain file name
// (empty, ".", "..", or holding a separator), a new name taken by a file outside the
// batch, a new name planned twice, a new name that is the temporary name of a file of the
// batch, or a temporary name of a file of the batch that already exists in the folder (a
// leftover of an interrupted batch: leftoverName is set and the reason says so).
// folderFiles are the names now in the folder (hidden ones included). With foldsCase (the
// folder's file system takes names that differ only in letter case for one, see
// foldsLetterCase) names are compared case-insensitively, and a new name that ends in a
// dot or a space is refused. The first clash in batch order is returned; none means the
// batch may run.
std::optional<NameClash> findNameClash(const QStringList &oldNames, const QStringList &newNames,
                                       const QStringList &folderFiles, bool foldsCase = false);
