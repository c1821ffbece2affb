// What the benchmark's picture sections share: clocks, the sample photos' folder, and an
// application that times every event it delivers.
#pragma once

#include "bench/benchutil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>

#include <time.h>

namespace Bench {

// Reads one whole file, so that its timings run on a warm cache.
inline void warmFile(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        file.readAll();
}

// The time this thread spent on the processor: on a machine shared with other work the
// wall clock also counts the time others had it.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

inline double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

inline QString samplesDir()
{
    const QString overridden = qEnvironmentVariable("KESTRUNE_SAMPLES");
    return overridden.isEmpty() ? QStringLiteral(KESTRUNE_SAMPLES_DIR) : overridden;
}

inline double residentMb(const char *field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Times every event the application delivers, to find the longest time the window could
// not answer the user.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        const bool result = QApplication::notify(receiver, event);
        const double ms = threadCpuMs() - cpu;
        const double wallMs = msSince(timer);
        --m_depth;
        m_times.append(ms);
        if (ms > m_longestMs) {
            m_longestMs = ms;
            m_longestWallMs = wallMs;
            m_longestWhat = QStringLiteral("%1 to %2").arg(int(event->type())).arg(QLatin1String(receiver->metaObject()->className()));
        }
        return result;
    }

    void resetLongest()
    {
        m_times.clear();
        m_longestMs = 0;
        m_longestWallMs = 0;
        m_longestWhat.clear();
    }
    // Processor time, and the wall clock of that same event.
    double longestMs() const { return m_longestMs; }
    double longestWallMs() const { return m_longestWallMs; }
    // What 99 % of the events took at most, and how many there were.
    double percentile99Ms() const
    {
        QList<double> times = m_times;
        std::sort(times.begin(), times.end());
        return times.isEmpty() ? 0 : times.at(qsizetype(double(times.size() - 1) * 0.99));
    }
    qsizetype eventCount() const { return m_times.size(); }
    QString longestWhat() const { return m_longestWhat; }

private:
    int m_depth = 0;
    double m_longestMs = 0;
    double m_longestWallMs = 0;
    QString m_longestWhat;
    QList<double> m_times;
};

} // namespace Bench
