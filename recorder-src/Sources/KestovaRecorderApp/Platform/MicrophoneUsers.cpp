#include "Platform/MicrophoneUsers.h"

#include "Platform/MicActivityMonitor.h"

#include <QtConcurrent/QtConcurrentRun>

LiveMicrophoneUsers::LiveMicrophoneUsers() : m_monitor(std::make_unique<MicActivityMonitor>())
{
    m_worker.setMaxThreadCount(1);
    m_monitor->onChange = [this] {
        if (m_started && onChange)
            onChange();
    };
    // Read on the worker: the flag the main thread set before the look.
    m_monitor->isOwnCaptureRunning = [this] { return m_ownCaptureRunning.load(); };
}

LiveMicrophoneUsers::~LiveMicrophoneUsers()
{
    // The monitor must outlive every look; each is bounded in time.
    m_worker.waitForDone();
}

QList<MicUser> LiveMicrophoneUsers::snapshot()
{
    look();
    return m_users;
}

void LiveMicrophoneUsers::look()
{
    if (m_looking) {
        m_lookAgain = true;
        return;
    }
    m_looking = true;
    m_ownCaptureRunning = isOwnCaptureRunning && isOwnCaptureRunning();
    MicActivityMonitor *monitor = m_monitor.get();
    QtConcurrent::run(&m_worker, [monitor] {
        return monitor->answeredSnapshot();
    }).then(&m_context, [this](const std::optional<QList<MicUser>> &users) { lookFinished(users); });
}

void LiveMicrophoneUsers::lookFinished(const std::optional<QList<MicUser>> &users)
{
    m_looking = false;
    const bool changed = users && *users != m_users;
    if (users)
        m_users = *users;
    if (std::exchange(m_lookAgain, false))
        look();
    if (changed && onChange)
        onChange();
}

std::optional<QStringList> LiveMicrophoneUsers::windowTitles(const QString &bundleID)
{
    return m_monitor->windowTitles(bundleID);
}

void LiveMicrophoneUsers::start()
{
    if (m_started)
        return;
    m_started = true;
    MicActivityMonitor *monitor = m_monitor.get();
    m_worker.start([monitor] { monitor->start(); });
}

void LiveMicrophoneUsers::stop()
{
    if (!m_started)
        return;
    m_started = false;
    MicActivityMonitor *monitor = m_monitor.get();
    m_worker.start([monitor] { monitor->stop(); });
}
