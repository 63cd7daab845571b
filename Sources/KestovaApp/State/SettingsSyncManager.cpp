#include "State/SettingsSyncManager.h"

SettingsSyncManager::SettingsSyncManager(std::chrono::milliseconds interval, QObject *parent) : QObject(parent)
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &SettingsSyncManager::syncNow);
}

void SettingsSyncManager::start()
{
    if (m_timer.isActive())
        return;
    m_timer.start();
    QTimer::singleShot(0, this, &SettingsSyncManager::syncNow);
}

void SettingsSyncManager::syncNow()
{
    if (m_hasSetup && m_hasSetup())
        Q_EMIT synced();
}
