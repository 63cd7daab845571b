#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// One content application per user session. With a session bus the running
// program owns its application id as a bus name and answers
// org.freedesktop.Application at its object path (the recorder, the desktop
// entry and a second start all call Activate there); without a bus it holds
// flock(2) on "<id>.lock" in the runtime folder, and a second start can only
// step aside.
class ApplicationService : public QObject
{
    Q_OBJECT

public:
    static constexpr char16_t applicationId[] = u"com.veltrano.kestovacontent";
    static constexpr char16_t objectPath[] = u"/com/veltrano/kestovacontent";

    enum class Claim { first, alreadyRunning };

    ApplicationService(QDBusConnection bus, QString runtimeFolder, QObject *parent = nullptr);
    ~ApplicationService() override;

    // Takes the name (or the lock) for this process. The object is exported
    // before the name is asked for, so a caller that sees the name finds
    // the interface. When neither the bus nor the runtime folder can be used
    // the program runs anyway, with a warning.
    Claim claim();

    // Asks the running program to come forward; waits up to `timeoutMs` for
    // its answer. False without a bus or without an answer.
    bool activateRunning(int timeoutMs = 5000) const;

Q_SIGNALS:
    // Activate (or Open) arrived over the bus.
    void activated();

private:
    Claim claimLockFile();

    QDBusConnection m_bus;
    QString m_runtimeFolder;
    bool m_exported = false;
    bool m_ownsName = false;
    int m_lockFd = -1;
};
