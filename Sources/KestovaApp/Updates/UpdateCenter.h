#pragma once

#include "AppUpdate.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class UpdateEngine;

// The program's one owner of self-update: checks at start, every 6 hours
// and on request; offers a newer release; holds an installation back while
// work runs or a call is recorded and retries every 30 seconds; drives the
// engine's download, checks and staging; starts the helper and quits.
// One installation attempt at a time: while one is under way, check
// results are dropped and "Update now" or a retry does nothing. Main thread;
// the engine's work runs on worker threads. Views reach it through their
// own view models.
class UpdateCenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    // Of the release the phase carries (empty, 0 or false without one).
    Q_PROPERTY(bool hasRelease READ hasRelease NOTIFY phaseChanged)
    Q_PROPERTY(QString version READ version NOTIFY phaseChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY phaseChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY phaseChanged)
    Q_PROPERTY(QString message READ message NOTIFY phaseChanged)
    Q_PROPERTY(QString dismissedVersion READ dismissedVersionText NOTIFY dismissedVersionChanged)
    // Why this copy can't be updated from here (a folder the user can't
    // write), in place of "Update now"; empty otherwise.
    Q_PROPERTY(QString blockedText READ blockedText NOTIFY phaseChanged)

public:
    enum class Phase {
        Idle,          // no check has run yet
        Checking,      // a check runs and no release was on offer when it started
        UpToDate,      // no newer release that may be installed
        NoInfo,        // the update address has no manifest
        CheckFailed,   // the last check failed
        Available,     // a newer release is offered
        WaitingForJob, // "Update now" waits for work or a recording to end
        Downloading,   // with `fraction`
        Preparing,     // checking and staging the download
        Relaunching,   // the helper is being started; the program quits next
        Failed,        // installing failed; `message` says why
    };
    Q_ENUM(Phase)

    struct Timing
    {
        std::chrono::milliseconds checkInterval = std::chrono::hours(6);
        std::chrono::milliseconds retryInterval = std::chrono::seconds(30);
        // How long the program may take to end once asked to quit; the helper
        // waits 120 s, so it has given up by then.
        std::chrono::milliseconds quitDeadline = std::chrono::seconds(150);
    };

    struct Services
    {
        std::shared_ptr<UpdateEngine> engine; // required
        std::function<void()> quit;           // the program's ordinary quit
        std::function<QDateTime()> now{};     // the clock when empty
        // The folders the recording test looks in; AppUpdate's when empty.
        std::function<QStringList()> recordingDirs{};
        Timing timing{};
    };

    explicit UpdateCenter(Services services, QObject *parent = nullptr);
    ~UpdateCenter() override;

    static QString didNotQuitText()
    {
        return QStringLiteral("The app didn't quit, so the update wasn't installed. Try again.");
    }
    static QString blockedText(const QString &folder);

    // Consulted with the recording test before an update is installed.
    void setJobsRunning(std::function<bool()> jobsRunning) { m_jobsRunning = std::move(jobsRunning); }
    bool jobsRunning() const { return m_jobsRunning && m_jobsRunning(); }

    // A check now and the repeating timer; only the first call does anything.
    void start();
    bool isStarted() const { return m_checkTimer.isActive(); }

    Q_INVOKABLE void check(bool manual);
    Q_INVOKABLE void installNow();
    Q_INVOKABLE void later();
    Q_INVOKABLE void cancelWaiting();

    Phase phase() const { return m_phase; }
    const std::optional<AppUpdate::Release> &release() const { return m_release; }
    bool hasRelease() const { return m_release.has_value(); }
    QString version() const { return m_release ? m_release->version : QString(); }
    QString notes() const { return m_release ? m_release->notes.value_or(QString()) : QString(); }
    double fraction() const { return m_fraction; }
    QString message() const { return m_message; }
    const std::optional<QString> &dismissedVersion() const { return m_dismissed; }
    QString dismissedVersionText() const { return m_dismissed.value_or(QString()); }
    QString blockedText() const;
    // An installation attempt is under way (from the download to the quit).
    bool installing() const { return m_attempt; }

Q_SIGNALS:
    void phaseChanged();
    void dismissedVersionChanged();

private:
    void setPhase(Phase phase, std::optional<AppUpdate::Release> release = std::nullopt, double fraction = 0,
                  const QString &message = {});
    void fail(const AppUpdate::Release &release, const QString &message);
    void setDismissed(std::optional<QString> version);
    bool busy() const;
    bool underWay() const;
    void retryAfterJob();
    void run(const AppUpdate::Release &release);
    void prepared(const AppUpdate::Release &release, const QString &staged);
    void progress(const AppUpdate::Release &release, double fraction);
    // Runs `work` on a worker thread and `done` with its result here, unless
    // the centre is gone by then.
    template <typename Work, typename Done> void offMainThread(Work work, Done done);

    Services m_services;
    std::function<bool()> m_jobsRunning;
    Phase m_phase = Phase::Idle;
    std::optional<AppUpdate::Release> m_release;
    double m_fraction = 0;
    QString m_message;
    std::optional<QString> m_dismissed;
    bool m_attempt = false;
    QTimer m_checkTimer;
    QTimer m_waitTimer;
    QTimer m_quitTimer;
};
