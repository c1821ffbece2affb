// Sets the process time zone for the C library, which Qt's local time follows; the old one
// comes back at the end of the scope.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class LocalZone
{
public:
    explicit LocalZone(const QByteArray &zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    Q_DISABLE_COPY(LocalZone)

private:
    bool m_had;
    QByteArray m_old;
};
