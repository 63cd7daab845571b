#pragma once

#include "Net/HttpClient.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>

#include <algorithm>

// An HttpClient in front of the real one for tests: it notes the time-out
// each request asked for, can hold every time-out to a few seconds (so a
// silent server ends a test quickly), and can drop the next requests as a
// lost connection would, without sending them.
class ClientProbe final : public HttpClient
{
public:
    explicit ClientProbe(HttpClient &inner) : m_inner(inner) {}

    void capTimeouts(double seconds)
    {
        QMutexLocker lock(&m_mutex);
        m_cap = seconds;
    }
    void dropNext(int count = 1)
    {
        QMutexLocker lock(&m_mutex);
        m_drops = count;
    }
    QList<double> timeouts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_timeouts;
    }

    Response send(const Request &request) override
    {
        Request sent = request;
        {
            QMutexLocker lock(&m_mutex);
            m_timeouts.append(request.timeoutSeconds);
            if (m_drops > 0) {
                --m_drops;
                return {};
            }
            if (m_cap > 0)
                sent.timeoutSeconds = std::min(sent.timeoutSeconds, m_cap);
        }
        return m_inner.send(sent);
    }

private:
    HttpClient &m_inner;
    mutable QMutex m_mutex;
    QList<double> m_timeouts;
    double m_cap = 0;
    int m_drops = 0;
};

// An https address on 127.0.0.1 where nothing listens.
inline QUrl unreachableURL()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QUrl url(QStringLiteral("https://127.0.0.1/"));
    url.setPort(port);
    return url;
}
