#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// The update centre: a check at start and every 6 hours, and the user's
// "Check for Updates…". The release manifest reader and the installer come
// with the updater; until then a check only says that none is available.
// Main thread.
class UpdateCenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)

public:
    static constexpr std::chrono::hours checkInterval{6};

    explicit UpdateCenter(std::chrono::milliseconds interval = checkInterval, QObject *parent = nullptr);

    // Consulted before an update is installed: true while jobs run.
    void setJobsRunning(std::function<bool()> jobsRunning) { m_jobsRunning = std::move(jobsRunning); }
    bool jobsRunning() const { return m_jobsRunning && m_jobsRunning(); }

    // A check now and the repeating timer; only the first call does anything.
    void start();
    bool isStarted() const { return m_timer.isActive(); }

    Q_INVOKABLE void check(bool manual);
    QString phase() const { return m_phase; }

Q_SIGNALS:
    void phaseChanged();

private:
    QTimer m_timer;
    std::function<bool()> m_jobsRunning;
    QString m_phase;
};
