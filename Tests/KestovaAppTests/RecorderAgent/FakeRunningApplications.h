#pragma once

#include "RecorderAgent/RunningApplications.h"

#include <QHash>
#include <QMutex>

// Running programs as a test sets them; a terminate request is recorded and,
// unless the program is told to ignore it, ends the program.
class FakeRunningApplications final : public RunningApplications
{
public:
    void set(const QString &applicationId, QList<RunningApplication> applications)
    {
        const QMutexLocker lock(&m_mutex);
        m_running[applicationId] = std::move(applications);
    }
    QList<RunningApplication> list(const QString &applicationId) const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_running.value(applicationId);
    }
    void terminate(const RunningApplication &application) const override
    {
        const QMutexLocker lock(&m_mutex);
        m_terminated.append(application.pid);
        for (auto &list : m_running)
            list.removeIf([&](const RunningApplication &running) { return running.pid == application.pid; });
    }
    QList<qint64> terminated() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_terminated;
    }

private:
    mutable QMutex m_mutex;
    mutable QHash<QString, QList<RunningApplication>> m_running;
    mutable QList<qint64> m_terminated;
};
