#include "Platform/MicrophoneUsers.h"

#include "Platform/MicActivityMonitor.h"

LiveMicrophoneUsers::LiveMicrophoneUsers() : m_monitor(std::make_unique<MicActivityMonitor>())
{
    m_monitor->onChange = [this] {
        if (onChange)
            onChange();
    };
    m_monitor->isOwnCaptureRunning = [this] { return isOwnCaptureRunning && isOwnCaptureRunning(); };
}

LiveMicrophoneUsers::~LiveMicrophoneUsers() = default;

QList<MicUser> LiveMicrophoneUsers::snapshot()
{
    return m_monitor->snapshot();
}

std::optional<QStringList> LiveMicrophoneUsers::windowTitles(const QString &bundleID)
{
    return m_monitor->windowTitles(bundleID);
}

void LiveMicrophoneUsers::start()
{
    m_monitor->start();
}

void LiveMicrophoneUsers::stop()
{
    m_monitor->stop();
}
