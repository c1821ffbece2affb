#include "bench/benchutil.h"

#include "core/filepath.h"
#include "core/folderlisting.h"

#include <QTextStream>

#include <unistd.h>

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void say(const QString &line)
{
    static QTextStream out(stdout);
    out << line << Qt::endl;
}

void row(int n, const char *what, double ms, const QString &extra)
{
    QString line = QStringLiteral("N=%1  %2 %3 ms").arg(n, 6).arg(QLatin1StringView(what), -44).arg(ms, 9, 'f', 1);
    if (!extra.isEmpty())
        line += QStringLiteral("   ") + extra;
    say(line);
}

void warm(const QString &folderPath)
{
    static char buffer[64 * 1024];
    for (const QString &name : listFolderFiles(folderPath)) {
        const int fd = openForReadingFd(folderPath + u'/' + name);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t got = ::read(fd, buffer, sizeof buffer);
            ::close(fd);
        }
    }
}
