#include "Updates/UpdateCenter.h"

UpdateCenter::UpdateCenter(std::chrono::milliseconds interval, QObject *parent) : QObject(parent)
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, [this] { check(false); });
}

void UpdateCenter::start()
{
    if (m_timer.isActive())
        return;
    check(false);
    m_timer.start();
}

void UpdateCenter::check(bool manual)
{
    // Without a manifest reader there is nothing newer to offer; a manual
    // check says so, an automatic one stays quiet.
    const QString phase = manual ? QStringLiteral("upToDate") : QString();
    if (phase != m_phase) {
        m_phase = phase;
        Q_EMIT phaseChanged();
    }
}
