// Keeps tests away from the real user's settings: call isolateSettings() in
// initTestCase() before anything reads a setting, and clearSettings() in init().
#pragma once

#include "core/batchjournal.h"
#include "core/settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// The records of batch renames (for recovery and undo), kept apart from the user's own.
inline QString batchRecordsFolder()
{
    static QTemporaryDir records;
    return records.path();
}

// Points the per-user native store at a temporary folder that lives until the process
// ends, so the settings file is never the user's own; so are the records of batches.
inline void isolateSettings()
{
    static QTemporaryDir store;
    setBatchJournalFolder(batchRecordsFolder());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    settingsStore().clear();
    settingsStore().sync();
}

inline void clearSettings()
{
    QDir records(batchRecordsFolder());
    for (const QString &name : records.entryList(QDir::Files))
        records.remove(name);
    settingsStore().clear();
    settingsStore().sync();
}

// The file behind the store, for tests that edit it by hand.
inline QString settingsFilePath()
{
    return settingsStore().fileName();
}
