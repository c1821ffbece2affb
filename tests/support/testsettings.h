// Keeps tests away from the real user's settings: call isolateSettings() in
// initTestCase() before anything reads a setting, and clearSettings() in init().
#pragma once

#include "core/settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// Points the per-user native store at a temporary folder that lives until the process
// ends, so the settings file is never the user's own.
inline void isolateSettings()
{
    static QTemporaryDir store;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    settingsStore().clear();
    settingsStore().sync();
}

inline void clearSettings()
{
    settingsStore().clear();
    settingsStore().sync();
}

// The file behind the store, for tests that edit it by hand.
inline QString settingsFilePath()
{
    return settingsStore().fileName();
}
