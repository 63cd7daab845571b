#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

// A running program found by its application id.
struct RunningApplication
{
    qint64 pid = 0;
    QString executable; // what /proc/<pid>/exe names; empty when it cannot be read
    bool terminated = false;

    bool operator==(const RunningApplication &) const = default;
};

// The running programs of this user by application id, and the polite quit
// request. Usable from any thread.
class RunningApplications
{
public:
    virtual ~RunningApplications() = default;
    virtual QList<RunningApplication> list(const QString &applicationId) const = 0;
    // Asks the process to quit (SIGTERM); does not wait.
    virtual void terminate(const RunningApplication &application) const = 0;
    // Starts `executable` as a program of its own: a session of its own,
    // standard streams on /dev/null, no child of this process, so it
    // outlives it. False when it could not be started.
    virtual bool launch(const QString &executable) const = 0;
    // Where the running program with that id, process `pid`, says the user
    // finds it (the recorder's "tray" or "window"); empty when it doesn't say.
    virtual QString presence(const QString &applicationId, qint64 pid) const = 0;
    // Whether the running program with that id says its set-up needs the
    // user (the recorder's camera or microphone); false when it doesn't say.
    virtual bool needsAttention(const QString &applicationId) const = 0;
    // What the running program with that id, process `pid`, says it writes
    // now (the recorder's base names, and the last part of a call paused
    // for room, else empty); none when it doesn't say: an older recorder,
    // one on its way up, or another process than `pid` answering.
    struct Writing
    {
        QStringList baseNames{};
        QString pausedAfter{};
        bool operator==(const Writing &) const = default;
    };
    virtual std::optional<Writing> writing(const QString &applicationId, qint64 pid) const = 0;
    // Whether `list` finds a program however it was started: on the session
    // bus each running copy owns its id, while without a bus only the
    // executables known for it are found.
    virtual bool findsEveryCopy() const = 0;

    // The first of `list` that is not terminated.
    std::optional<RunningApplication> firstLive(const QString &applicationId) const;
    QList<RunningApplication> live(const QString &applicationId) const;
};

// The system's answer: the process that owns the application id as a name on
// the session bus; without a bus, every process whose executable is one of
// the paths known for that id.
class SystemRunningApplications final : public RunningApplications
{
public:
    SystemRunningApplications(std::optional<QDBusConnection> bus, QHash<QString, QStringList> executablesById);

    QList<RunningApplication> list(const QString &applicationId) const override;
    void terminate(const RunningApplication &application) const override;
    bool launch(const QString &executable) const override;
    // Asked once per process: the recorder decides where it is at its start.
    QString presence(const QString &applicationId, qint64 pid) const override;
    // Asked each time: it changes as devices come and go.
    bool needsAttention(const QString &applicationId) const override;
    // Asked each time, of the connection that owns the id only when it is
    // process `pid`, and taken only from that connection's reply.
    std::optional<Writing> writing(const QString &applicationId, qint64 pid) const override;
    bool findsEveryCopy() const override;

    // What /proc says of one process: its executable and whether it is gone
    // or a zombie. Public for the tests.
    static RunningApplication describe(qint64 pid);

private:
    std::optional<QDBusConnection> m_bus;
    QHash<QString, QStringList> m_executablesById;
    mutable QMutex m_presenceMutex;
    mutable QHash<QString, std::pair<qint64, QString>> m_presenceById; // the process and its answer
};
