#pragma once

#include "RecorderAgent/RunningApplications.h"

#include <QHash>
#include <QMutex>

// Running programs as a test sets them; a terminate request is recorded and
// ends the program.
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
    // A launch is recorded and, with an id set by launchesAs(), runs as that
    // program from then on.
    bool launch(const QString &executable) const override
    {
        const QMutexLocker lock(&m_mutex);
        m_launched.append(executable);
        if (!m_launchedId.isEmpty())
            m_running[m_launchedId].append({.pid = 7000 + m_launched.size(), .executable = executable});
        return true;
    }
    void launchesAs(const QString &applicationId)
    {
        const QMutexLocker lock(&m_mutex);
        m_launchedId = applicationId;
    }
    QStringList launched() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_launched;
    }
    QString presence(const QString &applicationId, qint64) const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_running.value(applicationId).isEmpty() ? QString() : m_presence;
    }
    void setPresence(const QString &presence)
    {
        const QMutexLocker lock(&m_mutex);
        m_presence = presence;
    }
    bool needsAttention(const QString &applicationId) const override
    {
        const QMutexLocker lock(&m_mutex);
        return !m_running.value(applicationId).isEmpty() && m_needsAttention;
    }
    void setNeedsAttention(bool needsAttention)
    {
        const QMutexLocker lock(&m_mutex);
        m_needsAttention = needsAttention;
    }
    std::optional<Writing> writing(const QString &applicationId, qint64) const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_running.value(applicationId).isEmpty() ? std::nullopt : m_writing;
    }
    // What a running recorder answers; none: it doesn't say (an older one).
    void setWriting(std::optional<Writing> writing)
    {
        const QMutexLocker lock(&m_mutex);
        m_writing = std::move(writing);
    }
    bool findsEveryCopy() const override { return true; }
    QList<qint64> terminated() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_terminated;
    }

private:
    mutable QMutex m_mutex;
    mutable QHash<QString, QList<RunningApplication>> m_running;
    mutable QList<qint64> m_terminated;
    mutable QStringList m_launched;
    QString m_launchedId;
    QString m_presence;
    bool m_needsAttention = false;
    std::optional<Writing> m_writing;
};
