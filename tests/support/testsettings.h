// Keeps tests away from the real user's settings: call isolateSettings() in
// initTestCase() before anything reads a setting, and clearSettings() in init().
#pragma once

#include "core/batchjournal.h"
#include "core/settings.h"

#include <QDir>
#include <QFile>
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
// ends, so the settings file is never the user's own; so are the records of batches and
// every XDG folder (config, cache, data, state and runtime), so that nothing the program
// keeps for the desktop, such as shared thumbnails, lands in the user's home.
inline void isolateSettings()
{
    static QTemporaryDir store;
    static QTemporaryDir xdg;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = xdg.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(folder));
    }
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
