#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// The in-app scheduler passes: one every 8 hours, the first shortly after
// start. Main thread.
class AutoSchedulerRunner : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        std::chrono::milliseconds interval{std::chrono::hours(8)};
        std::chrono::milliseconds firstPass{std::chrono::seconds(8)};
    };

    explicit AutoSchedulerRunner(QString stateRoot, Timing timing, QObject *parent = nullptr);

    // The repeating timer and a first pass soon; only the first call does
    // anything.
    void start();
    bool isStarted() const { return m_timer.isActive(); }

    // One pass now (source "app"): skipped and logged when another pass
    // holds the lock.
    void runNow();
    // Replaces a pending request with one that runs a pass after `delay`.
    void runSoon(std::chrono::milliseconds delay);

Q_SIGNALS:
    void passFinished();

private:
    const QString m_stateRoot;
    const Timing m_timing;
    QTimer m_timer;
    QTimer m_soon;
};
