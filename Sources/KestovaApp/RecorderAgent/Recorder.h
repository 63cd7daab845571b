#pragma once

#include "RecorderActivity.h"
#include "RecorderAgent/OlderRegistration.h"
#include "RecorderAgent/RecorderEnvironment.h"
#include "RecorderAgent/RenameMigrationRunner.h"
#include "RecorderAgent/UserSystemctl.h"
#include "State/CommandRunner.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

class QTimer;

// The content application's keeper of the recorder program: installs its
// stable copy, keeps it registered and running as a systemd user service,
// publishes its status for the views and repairs it on request.
//
// Where `systemctl --user` has no user manager to talk to (a container, a
// chroot, a login without one, a system without systemd) the recorder's own
// login item, its XDG autostart entry, stands in for the unit: it is turned
// on and the recorder is started at once as a program of its own. The unit
// is then left switched off, and once a user manager is there the entry
// this control turned on goes again, so the two never both start it.
//
// Lives on the main thread. Everything that blocks (systemctl, the copy, the
// migration, the bounded waits) runs on one serial worker thread and hands
// its result back to the main thread, so neither a status refresh nor the
// 2-second monitoring ever blocks the main thread.
class Recorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LoginState loginState READ loginState NOTIFY stateChanged)
    Q_PROPERTY(Status status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString runningURL READ runningURL NOTIFY stateChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool runningOtherCopy READ runningOtherCopy NOTIFY stateChanged)
    Q_PROPERTY(QString errorDetails READ errorDetails NOTIFY stateChanged)
    Q_PROPERTY(bool startsFromAutostart READ startsFromAutostart NOTIFY stateChanged)
    Q_PROPERTY(QString presence READ presence NOTIFY stateChanged)
    Q_PROPERTY(bool needsAttention READ needsAttention NOTIFY stateChanged)

public:
    enum class LoginState { notRegistered, enabled, requiresApproval, notFound };
    Q_ENUM(LoginState)
    enum class Status { running, off, needsApproval, notEmbedded };
    Q_ENUM(Status)

    // Starts a first refresh at once.
    explicit Recorder(RecorderEnvironment environment, QObject *parent = nullptr);
    ~Recorder() override;

    // The command runner shared with the scheduler's own unit.
    static CommandRunner::Result run(const QString &tool, const QStringList &arguments,
                                     CommandRunner::ErrorOutput errorOutput);
    // The recorder's unit, "com.veltrano.kestovarecorder.service".
    static QString jobTarget();
    // What lifts the user's switch-off of that unit, and the sentence that
    // says so while `loginState` is `requiresApproval`.
    static QString unmaskCommand();
    static QString approvalText();
    // The main process of the user unit "<label>.service", when it runs.
    std::optional<qint64> launchdPID(const QString &label) const;

    LoginState loginState() const { return m_loginState; }
    Status status() const { return m_status; }
    QString runningURL() const { return m_runningURL; } // the running recorder's executable; empty when none
    bool isRunning() const { return m_isRunning; }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; } // empty when there is no problem to show
    // What the failing tool said (its first line of standard error), shown
    // under `error`; empty when there is nothing more to tell.
    QString errorDetails() const { return m_errorDetails; }
    // There is no user service manager: the recorder starts at login from
    // the desktop's autostart.
    bool startsFromAutostart() const { return m_startsFromAutostart; }
    // Where the running recorder says it is: "tray", "window", or empty
    // when it doesn't say (not running, or an older recorder).
    QString presence() const { return m_presence; }
    // The running recorder says its set-up needs the user: a camera or
    // microphone is missing or blocked.
    bool needsAttention() const { return m_needsAttention; }
    // What the running recorder says it writes, as of the last look; that
    // no recorder runs (where every copy would be found); or unknown (not
    // looked yet, or a recorder that doesn't say).
    const RecorderActivity &activity() const { return m_activity; }
    // The running recorder has paused a call because the disk is full.
    bool pausedForRoom() const { return m_isRunning && m_activity.pausedAfter.has_value(); }
    // The desktop shows tray icons (DesktopTray), asked with every look in
    // which the recorder doesn't say where it lives: a recorder started now
    // would live in its tray rather than its window.
    bool trayShows() const { return m_trayShows; }
    // A recorder runs, but not the stable copy's executable (the shipped
    // one, another download or the earlier recorder).
    bool runningOtherCopy() const;
    // The recorder's unit file exists, the former unit is still there, or
    // the recorder's autostart entry was turned on here for want of a user
    // service manager.
    bool agentWasRegistered() const;

    // Brings the stable copy, the unit and its registration into the wanted
    // state, then refreshes. A call while one runs does nothing.
    Q_INVOKABLE void ensureAgent();
    // Re-reads the status; resumes deferred work.
    Q_INVOKABLE void refresh();
    // The user's start or repair request.
    Q_INVOKABLE void fix();
    // Refreshes now and every 2 seconds from then on (one timer per object).
    Q_INVOKABLE void startMonitoring();

    // Removes the earlier recorder's autostart entry once. Blocks; any thread.
    void migrateLegacyLoginItem() const;

Q_SIGNALS:
    void stateChanged();
    // An `ensureAgent` pass and the refresh after it are done.
    void agentEnsured();
    // A refresh has been applied.
    void refreshed();

private:
    struct Probe
    {
        bool loaded = false;
        bool autostart = false;
        QString presence;
        bool needsAttention = false;
        RecorderActivity activity;
        bool trayShows = true;
        std::optional<RunningApplication> running;
        bool embeddedExists = false;
        bool stableExists = false;
        bool recording = false;
        bool legacyLoginItemRemoved = false;
    };
    struct Problem
    {
        QString message;
        QString details;
    };
    struct PassOutcome
    {
        std::optional<bool> pending; // none: unchanged
        bool restartOwed = false;
        std::optional<Problem> error;
        std::optional<bool> blockedByUser;
    };
    struct BootstrapOutcome
    {
        bool blockedByUser = false;
        std::optional<Problem> error;
    };

    // Worker side.
    Probe probe() const;
    PassOutcome ensurePass(bool restartOwed, bool userAsked);
    void autostartPass(PassOutcome &outcome, bool stopped, bool userAsked) const;
    void leaveAutostart() const;
    bool autostartEntryOn() const;
    std::optional<Problem> startDetached() const;
    BootstrapOutcome bootstrap(bool startNow) const;
    void bootout() const;
    void removeFormerAgent() const;
    // A call is under way: a capture written lately, or the running
    // recorder says so (a call it paused until the disk has room writes
    // nothing for minutes). Blocks; the worker thread.
    bool callBeingRecorded() const;
    bool callBeingRecorded(const RecorderActivity &heard) const;
    // What the running `recorder` says it writes, asked at `asked`; Unknown
    // when it doesn't say (an older one). Blocks; the worker thread.
    RecorderActivity activityOf(const RunningApplication &recorder, const QDateTime &asked) const;
    bool embeddedExists() const;
    OlderRegistration formerAgent() const;
    OlderRegistration legacyLoginItem() const;
    UserSystemctl systemctl() const;

    // Main-thread side.
    void ensureAgentThen(std::function<void()> then, bool userAsked = false);
    void refreshThen(std::function<void()> then);
    void applyProbe(const Probe &probe);
    void applyPass(const PassOutcome &outcome);
    void setError(const QString &error, const QString &details = {});
    void setBusy(bool busy);

    const RecorderEnvironment m_environment;
    RenameMigrationRunner m_runner;

    LoginState m_loginState = LoginState::notRegistered;
    Status m_status = Status::off;
    QString m_runningURL;
    bool m_isRunning = false;
    bool m_busy = false;
    QString m_error;
    QString m_errorDetails;
    bool m_startsFromAutostart = false;
    QString m_presence;
    bool m_needsAttention = false;
    RecorderActivity m_activity;
    bool m_trayShows = true;
    QTimer *m_timer = nullptr;
    bool m_pending = false;
    bool m_blockedByUser = false;
    // The unit was rewritten while a call was being recorded: the running
    // recorder still has to be restarted once the call has ended.
    bool m_restartOwed = false;

    bool m_ensuring = false;
    QList<std::function<void()>> m_afterEnsure;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    QList<std::function<void()>> m_afterRefresh;     // for the probe in flight
    QList<std::function<void()>> m_afterNextRefresh; // for the one after it

    QThreadPool m_worker; // last: destroyed (and waited for) first
};
