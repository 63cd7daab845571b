#include "Tray/PresenceService.h"

#include "RecorderBus.h"

PresenceService::PresenceService(QDBusConnection bus, bool inTray, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_inTray(inTray)
{
    if (m_bus.isConnected())
        m_exported = m_bus.registerObject(KVSupport::RecorderBus::objectPath, this, QDBusConnection::ExportAllSlots);
}

PresenceService::~PresenceService()
{
    if (m_exported)
        m_bus.unregisterObject(KVSupport::RecorderBus::objectPath);
}

QString PresenceService::Where() const
{
    return m_inTray ? KVSupport::RecorderBus::inTray : KVSupport::RecorderBus::inWindow;
}

bool PresenceService::NeedsAttention() const
{
    return m_needsAttention;
}

QStringList PresenceService::Writing(QString &pausedAfter) const
{
    const WritingNow now = m_writing ? m_writing() : WritingNow{};
    pausedAfter = now.pausedAfter;
    return now.baseNames;
}
