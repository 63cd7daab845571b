#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Tells the content program where the user finds this recorder: it answers
// "Where" on the session bus, under the recorder's application id, with
// "tray" or "window" (the recorder's own status window, shown where the
// desktop has no tray), and "NeedsAttention" with whether its set-up needs
// the user (what its status line then says). Only the recorder knows, so the
// content program asks rather than guesses. Exported for the object's life;
// a bus that is not there leaves it unexported. Main thread.
class PresenceService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.veltrano.kestovarecorder.Presence")

public:
    PresenceService(QDBusConnection bus, bool inTray, QObject *parent = nullptr);
    ~PresenceService() override;

    bool isExported() const { return m_exported; }
    // The recorder's set-up problem as its menu shows it.
    void setNeedsAttention(bool needsAttention) { m_needsAttention = needsAttention; }

public Q_SLOTS:
    QString Where() const;
    bool NeedsAttention() const;

private:
    QDBusConnection m_bus;
    bool m_inTray;
    bool m_exported = false;
    bool m_needsAttention = false;
};
