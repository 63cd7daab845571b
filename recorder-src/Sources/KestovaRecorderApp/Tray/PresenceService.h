#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Tells the content program where the user finds this recorder: it answers
// "Where" on the session bus, under the recorder's application id, with
// "tray" or "window" (the recorder's own status window, shown where the
// desktop has no tray), "NeedsAttention" with whether its set-up needs the
// user (what its status line then says), and "Writing" with what it writes
// now: the base names of its capture and of the parts it converts, and the
// last part of a call paused until the disk has room. Only the recorder
// knows, so the content program asks rather than guesses from the files.
// Exported for the object's life; a bus that is not there leaves it
// unexported. Main thread.
class PresenceService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.veltrano.kestovarecorder.Presence")

public:
    // What "Writing" answers: base names, and the paused call's last part
    // (empty while no call is paused).
    struct WritingNow
    {
        QStringList baseNames{};
        QString pausedAfter{};
    };

    PresenceService(QDBusConnection bus, bool inTray, QObject *parent = nullptr);
    ~PresenceService() override;

    bool isExported() const { return m_exported; }
    // The recorder's set-up problem as its menu shows it.
    void setNeedsAttention(bool needsAttention) { m_needsAttention = needsAttention; }
    // Asked at each question; until it is set, nothing is being written.
    void setWriting(std::function<WritingNow()> writing) { m_writing = std::move(writing); }

public Q_SLOTS:
    QString Where() const;
    bool NeedsAttention() const;
    // The base names in the result, the paused call's last part in `pausedAfter`.
    QStringList Writing(QString &pausedAfter) const;

private:
    QDBusConnection m_bus;
    bool m_inTray;
    bool m_exported = false;
    bool m_needsAttention = false;
    std::function<WritingNow()> m_writing;
};
