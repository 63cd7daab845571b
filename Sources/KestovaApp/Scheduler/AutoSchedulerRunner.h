#pragma once

#include "Scheduler/SchedulerEnv.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// The in-app scheduler passes: one every 8 hours, the first shortly after
// start, and any part of the application can ask for one soon. At most one
// pass of this runner runs at a time, on a worker; scheduler.lock keeps it
// apart from the headless pass and other copies of the program. Main thread.
class AutoSchedulerRunner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)

public:
    struct Timing
    {
        std::chrono::milliseconds interval{std::chrono::hours(8)};
        std::chrono::milliseconds firstPass{std::chrono::seconds(8)};
        std::chrono::milliseconds busyRetry{std::chrono::seconds(30)};
    };
    // Re-render claims older than this are released before each pass.
    static constexpr double staleRerenderSeconds = 10800;

    // `makeEnv` builds a pass's environment on the main thread.
    using EnvFactory = std::function<SchedulerEnv()>;
    // The first runner made becomes shared() until it is destroyed.
    AutoSchedulerRunner(EnvFactory makeEnv, Timing timing, QObject *parent = nullptr);
    // Stops (see `stop`) and waits for the running pass to end.
    ~AutoSchedulerRunner() override;

    static AutoSchedulerRunner *shared();
    // The live environment with the source "app".
    static EnvFactory liveEnv();

    // The repeating timer and a first pass soon; only the first call does
    // anything.
    void start();
    bool isStarted() const { return m_timer.isActive(); }

    // A pass now, or, while this runner's pass runs, a request after the
    // busy retry delay. When another pass holds scheduler.lock the pass is
    // skipped and logged, with no retry.
    void runNow();
    // Replaces a pending request with one that runs a pass after `delay`.
    void runSoon(std::chrono::milliseconds delay);
    // The program is quitting: a running pass stops after its current item
    // (what that item sent is recorded, the rest waits for the next pass),
    // and no other pass starts.
    void stop();

    bool isRunning() const { return m_running; }
    // A request of runSoon (or a busy retry) waits for its time.
    bool hasPendingRequest() const { return m_soon.isActive(); }

Q_SIGNALS:
    void runningChanged();
    // A pass (or its skip) ended and the review store was reloaded.
    void passFinished();

private:
    void finishPass();

    const EnvFactory m_makeEnv;
    const Timing m_timing;
    QTimer m_timer;
    QTimer m_soon;
    bool m_running = false;
    bool m_stopped = false;
    std::shared_ptr<PassPace> m_pace; // the running pass's
    QThreadPool m_worker;             // one pass at a time
};
