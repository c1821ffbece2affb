// The folder that holds the program file, where its pictures lie.
#pragma once

#include <QDir>

// QCoreApplication::applicationDirPath(), unless a test pointed it elsewhere.
QDir appDir();
void setAppDirForTesting(const QString &path); // empty text restores the real one
