#include "core/appdir.h"

#include <QCoreApplication>

namespace {
QString &appDirOverride()
{
    static QString path;
    return path;
}
} // namespace

QDir appDir()
{
    const QString &overridden = appDirOverride();
    return QDir(overridden.isEmpty() ? QCoreApplication::applicationDirPath() : overridden);
}

void setAppDirForTesting(const QString &path)
{
    appDirOverride() = path;
}
