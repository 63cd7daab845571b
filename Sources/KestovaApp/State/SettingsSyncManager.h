#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Keeps the user's settings in step with their account every 20 seconds
// while set-up is finished. The account transfer comes with settings sync
// itself; until then a sync only asks whether it may run. Main thread.
class SettingsSyncManager : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds tickInterval{20};

    explicit SettingsSyncManager(std::chrono::milliseconds interval = tickInterval, QObject *parent = nullptr);

    // Syncs happen only while this answers true.
    void setHasSetup(std::function<bool()> hasSetup) { m_hasSetup = std::move(hasSetup); }

    // The repeating tick and one sync now; only the first call does anything.
    void start();
    bool isStarted() const { return m_timer.isActive(); }

    void syncNow();

Q_SIGNALS:
    // A sync was allowed to run.
    void synced();

private:
    QTimer m_timer;
    std::function<bool()> m_hasSetup;
};
