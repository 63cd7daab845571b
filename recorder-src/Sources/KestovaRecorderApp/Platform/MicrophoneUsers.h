#pragma once

#include "MicUser.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class MicActivityMonitor;

// The processes that record from the microphone, as the recorder's model
// sees them: a snapshot on request, a call on every change, and the window
// titles of a browser family. Main thread only.
class MicrophoneUsers
{
public:
    virtual ~MicrophoneUsers() = default;

    // Called after the set of microphone users may have changed.
    std::function<void()> onChange;
    // Whether the recorder itself is capturing right now.
    std::function<bool()> isOwnCaptureRunning;

    virtual QList<MicUser> snapshot() = 0;
    // Titles of the windows of the family of `bundleID`; absent when they
    // cannot be read.
    virtual std::optional<QStringList> windowTitles(const QString &bundleID) = 0;
    // Follows changes until stop(); a second start does nothing.
    virtual void start() = 0;
    virtual void stop() = 0;
};

// The sound server's record streams through MicActivityMonitor. Every
// question to the sound server runs on a worker thread, so a server that
// hangs never stalls the main thread: snapshot() answers at once with the
// users the last look found and starts a new look, whose result, when it
// differs, is announced through onChange. A look without an answer changes
// nothing.
class LiveMicrophoneUsers final : public MicrophoneUsers
{
public:
    LiveMicrophoneUsers();
    ~LiveMicrophoneUsers() override;

    QList<MicUser> snapshot() override;
    std::optional<QStringList> windowTitles(const QString &bundleID) override;
    void start() override;
    void stop() override;

    // A look is under way.
    bool isLooking() const { return m_looking; }

private:
    void look();
    void lookFinished(const std::optional<QList<MicUser>> &users);

    std::unique_ptr<MicActivityMonitor> m_monitor;
    // One thread: the monitor's sound-server calls never overlap.
    QThreadPool m_worker;
    // The continuations of the worker's results, dropped with this object.
    QObject m_context;
    QList<MicUser> m_users;
    bool m_looking = false;
    bool m_lookAgain = false;
    bool m_started = false;
    std::atomic_bool m_ownCaptureRunning = false;
};
