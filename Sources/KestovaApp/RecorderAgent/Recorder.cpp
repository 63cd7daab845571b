#include "RecorderAgent/Recorder.h"

#include "RecorderAgent/DiskFileOps.h"
#include "RecorderAgent/RecorderInstall.h"
#include "RecorderAgent/RecorderUnit.h"
#include "RecorderLoginItem.h"
#include "RenameMigration.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace {

const QString formerAgentLabel = QStringLiteral("com.veltrano.kestovarecorder.agent");
const QString formerAgentRemovedKey = QStringLiteral("recorder.smAppServiceAgentRemoved");
const QString legacyLoginItemRemovedKey = QStringLiteral("recorder.legacyLoginItemRemoved");
const QString notEmbeddedMessage =
    QStringLiteral("The recorder isn't inside this copy of Kestova Content System. Reinstall Kestova Content System.");
const QString startFailedMessage =
    QStringLiteral("Couldn't start the recorder. Try quitting and reopening Kestova Content System.");
const QString unitFailedMessage =
    QStringLiteral("Couldn't start the recorder's service. Try quitting and reopening Kestova Content System.");
const QString loginItemFailedMessage =
    QStringLiteral("Couldn't set the recorder to start at login. Try quitting and reopening Kestova Content System.");
// Set while the recorder's autostart entry is there because this control
// turned it on for want of a user service manager (and not by the user's
// own "Launch at Login").
const QString autostartFallbackKey = QStringLiteral("recorder.autostartFallback");

void sleepFor(std::chrono::milliseconds length)
{
    QThread::msleep(static_cast<unsigned long>(length.count()));
}

QString resolved(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

} // namespace

Recorder::Recorder(RecorderEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)),
      m_runner(m_environment, [this] { migrateLegacyLoginItem(); })
{
    m_worker.setMaxThreadCount(1);
    refresh();
}

Recorder::~Recorder()
{
    m_worker.waitForDone();
}

CommandRunner::Result Recorder::run(const QString &tool, const QStringList &arguments,
                                    CommandRunner::ErrorOutput errorOutput)
{
    return CommandRunner::run(tool, arguments, errorOutput);
}

QString Recorder::jobTarget()
{
    return RecorderUnit::name();
}

UserSystemctl Recorder::systemctl() const
{
    return UserSystemctl(m_environment.systemctl);
}

std::optional<qint64> Recorder::launchdPID(const QString &label) const
{
    return systemctl().mainPid(label + QStringLiteral(".service"));
}

OlderRegistration Recorder::formerAgent() const
{
    return OlderRegistration::userUnit(m_environment.userUnitFolder(), formerAgentLabel, m_environment.systemctl);
}

OlderRegistration Recorder::legacyLoginItem() const
{
    return OlderRegistration::autostartEntry(m_environment.autostartFolder(), RecorderEnvironment::legacyRecorderId);
}

bool Recorder::embeddedExists() const
{
    return !m_environment.embeddedExecutable.isEmpty() && QFileInfo::exists(m_environment.embeddedExecutable);
}

bool Recorder::callBeingRecorded() const
{
    const std::optional<RunningApplication> running = m_environment.apps->firstLive(RecorderEnvironment::recorderId);
    return callBeingRecorded(running ? activityOf(*running, m_environment.now()) : RecorderActivity{});
}

bool Recorder::callBeingRecorded(const RecorderActivity &heard) const
{
    DiskFileOps fm;
    return heard.callUnderWay() ||
           RenameMigration::recordingInProgress(m_environment.recordingsDir, m_environment.now(), fm);
}

RecorderActivity Recorder::activityOf(const RunningApplication &recorder, const QDateTime &asked) const
{
    const std::optional<RunningApplications::Writing> writing =
        m_environment.apps->writing(RecorderEnvironment::recorderId, recorder.pid);
    if (!writing)
        return {};
    return {.source = RecorderActivity::Source::Told,
            .heardAt = asked,
            .writing = writing->baseNames,
            .pausedAfter = writing->pausedAfter.isEmpty() ? std::nullopt : std::optional(writing->pausedAfter)};
}

bool Recorder::runningOtherCopy() const
{
    if (m_runningURL.isEmpty())
        return false;
    return resolved(m_runningURL) != resolved(m_environment.stableExecutable());
}

bool Recorder::agentWasRegistered() const
{
    return QFileInfo::exists(m_environment.userUnitFolder() + u'/' + jobTarget()) || formerAgent().isRegistered() ||
           m_environment.contentDefaults().isTrue(autostartFallbackKey);
}

void Recorder::migrateLegacyLoginItem() const
{
    UserDefaults content = m_environment.contentDefaults();
    if (content.isTrue(legacyLoginItemRemovedKey))
        return;
    const OlderRegistration item = legacyLoginItem();
    if (!item.isRegistered()) {
        content.setValue(legacyLoginItemRemovedKey, true);
        return;
    }
    if (launchdPID(RecorderEnvironment::legacyRecorderId))
        return; // it runs from its own unit; a later call tries again
    if (const std::optional<QString> error = item.unregister()) {
        qCWarning(lcRecorderControl).noquote()
            << QStringLiteral("Recorder: couldn't remove legacy login item: ") + *error;
        return;
    }
    content.setValue(legacyLoginItemRemovedKey, true);
}

// ---- worker side -----------------------------------------------------------

Recorder::BootstrapOutcome Recorder::bootstrap(bool startNow) const
{
    const UserSystemctl tool = systemctl();
    tool.call({QStringLiteral("daemon-reload")});
    const QStringList enable = startNow ? QStringList{QStringLiteral("enable"), QStringLiteral("--now"), jobTarget()}
                                        : QStringList{QStringLiteral("enable"), jobTarget()};
    CommandRunner::Result last;
    constexpr int attempts = 8;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        last = tool.call(enable, CommandRunner::ErrorOutput::Joined);
        if (last.succeeded() || tool.isLoaded(jobTarget()))
            return {};
        if (attempt < attempts)
            sleepFor(m_environment.timings.bootstrapRetryPause);
    }
    BootstrapOutcome outcome;
    const QString answer = last.output.toLower();
    if (answer.contains(QStringLiteral("not permitted"))) {
        outcome.blockedByUser = true;
    } else {
        // A masked unit is how a user switches a service off for good.
        outcome.blockedByUser =
            answer.contains(QStringLiteral("disabled")) || answer.contains(QStringLiteral("masked"));
        if (!outcome.blockedByUser)
            outcome.error = Problem{unitFailedMessage, last.firstErrorLine()};
    }
    qCWarning(lcRecorderControl).noquote()
        << QStringLiteral("Recorder: systemctl enable failed (%1): %2").arg(QString::number(last.status), last.output);
    return outcome;
}

void Recorder::bootout() const
{
    const UserSystemctl tool = systemctl();
    tool.call({QStringLiteral("disable"), QStringLiteral("--now"), jobTarget()});
    for (int poll = 0; poll < 30; ++poll) {
        const std::optional<UserSystemctl::UnitState> state = tool.state(jobTarget());
        if (!state || (!state->loaded && !state->running))
            break;
        sleepFor(m_environment.timings.stopPollPause);
    }
}

void Recorder::removeFormerAgent() const
{
    systemctl().call(
        {QStringLiteral("disable"), QStringLiteral("--now"), formerAgentLabel + QStringLiteral(".service")});
    const OlderRegistration former = formerAgent();
    if (former.isRegistered()) {
        if (const std::optional<QString> error = former.unregister())
            qCWarning(lcRecorderControl).noquote()
                << QStringLiteral("Recorder: couldn't unregister old unit: ") + *error;
    }
    UserDefaults content = m_environment.contentDefaults();
    content.setValue(formerAgentRemovedKey, true);
    content.remove(QStringLiteral("recorder.agent.registeredBundlePath"));
    content.remove(QStringLiteral("recorder.agent.registeredBuild"));
    content.remove(QStringLiteral("recorder.agent.relaunchedForBuild"));

    const QDeadlineTimer deadline(m_environment.timings.quitWait);
    while (!m_environment.apps->live(RecorderEnvironment::recorderId).isEmpty() && !deadline.hasExpired())
        sleepFor(m_environment.timings.stopPollPause);
}

Recorder::PassOutcome Recorder::ensurePass(bool restartOwed, bool userAsked)
{
    PassOutcome outcome;
    outcome.restartOwed = restartOwed;
    if (!embeddedExists())
        return outcome;
    migrateLegacyLoginItem();
    if (!m_runner.run())
        return outcome;
    outcome.pending = false;

    const RecorderInstall::Source embedded{m_environment.embeddedExecutable, m_environment.version};
    const bool needs = RecorderInstall::needsCopy(embedded, m_environment.stableCopy());
    const bool removed = m_environment.contentDefaults().isTrue(formerAgentRemovedKey);
    const UserSystemctl tool = systemctl();
    // The recorder was stopped here to be replaced, and is to run again.
    bool stopped = false;
    if (needs || !removed) {
        if (callBeingRecorded()) {
            qCInfo(lcRecorderControl) << "Recorder: a call is being recorded; recorder install/update deferred";
            outcome.pending = true;
            return outcome;
        }
        if (!removed)
            removeFormerAgent();
        if (needs) {
            if (tool.isRunning(jobTarget())) {
                stopped = true;
                bootout();
            }
            // A recorder started otherwise (its own autostart entry) runs the
            // old build too.
            const QList<RunningApplication> live = m_environment.apps->live(RecorderEnvironment::recorderId);
            for (const RunningApplication &application : live)
                m_environment.apps->terminate(application);
            if (!live.isEmpty()) {
                stopped = true;
                const QDeadlineTimer deadline(m_environment.timings.quitWait);
                while (!m_environment.apps->live(RecorderEnvironment::recorderId).isEmpty() && !deadline.hasExpired())
                    sleepFor(m_environment.timings.stopPollPause);
            }
            if (const auto failure = RecorderInstall::installCopy(embedded, m_environment.stableCopy())) {
                outcome.error = Problem{QStringLiteral("Couldn't install the recorder: ") + failure->description, {}};
                qCWarning(lcRecorderControl).noquote()
                    << QStringLiteral("Recorder: install copy failed: ") + failure->description;
            }
        }
    }

    if (!QFileInfo::exists(m_environment.stableExecutable()))
        return outcome;

    if (const std::optional<QString> problem = tool.managerProblem()) {
        qCInfo(lcRecorderControl).noquote()
            << QStringLiteral("Recorder: no user service manager (%1); the recorder starts from its autostart entry")
                   .arg(*problem);
        autostartPass(outcome, stopped, userAsked);
        return outcome;
    }
    leaveAutostart();

    const bool written = RecorderUnit::writeIfNeeded(m_environment.userUnitFolder() + u'/' + jobTarget(),
                                                     m_environment.stableExecutable());
    if (stopped) {
        outcome.restartOwed = false;
    } else if ((written || outcome.restartOwed) && tool.isRunning(jobTarget())) {
        // The running recorder still runs the old unit. Never restart it in
        // the middle of a call: owe the restart until the call has ended.
        if (callBeingRecorded()) {
            qCInfo(lcRecorderControl) << "Recorder: a call is being recorded; recorder restart deferred";
            outcome.pending = true;
            outcome.restartOwed = true;
        } else {
            bootout();
            stopped = true;
            outcome.restartOwed = false;
        }
    } else if (written || outcome.restartOwed) {
        // Not running (the user quit it): the new unit applies at its next
        // start, which stays the user's or the session's to make.
        tool.call({QStringLiteral("daemon-reload")});
        outcome.restartOwed = false;
    }

    // Registered means left alone: a recorder the user quit is not started
    // again. Only one stopped here is.
    if (!tool.isLoaded(jobTarget())) {
        // A recorder that runs already (from its autostart entry) is not
        // started a second time; the unit takes over at the next login.
        const BootstrapOutcome started = bootstrap(m_environment.apps->live(RecorderEnvironment::recorderId).isEmpty());
        outcome.blockedByUser = started.blockedByUser;
        if (started.error)
            outcome.error = started.error;
        outcome.restartOwed = false;
    } else if (stopped) {
        tool.call({QStringLiteral("start"), jobTarget()});
    }
    return outcome;
}

bool Recorder::autostartEntryOn() const
{
    QFile entry(KVSupport::RecorderLoginItem::entryPath(m_environment.configHome));
    return entry.open(QIODevice::ReadOnly) && KVSupport::RecorderLoginItem::isSwitchedOn(entry.readAll());
}

void Recorder::autostartPass(PassOutcome &outcome, bool stopped, bool userAsked) const
{
    // Offline, systemctl still switches unit files, and an "enable --now"
    // that failed for want of a manager has switched the unit on all the
    // same: once a manager is there, it must not start the recorder beside
    // the autostart entry.
    systemctl().call({QStringLiteral("disable"), jobTarget()});

    const QString path = KVSupport::RecorderLoginItem::entryPath(m_environment.configHome);
    QFile entry(path);
    const bool exists = entry.open(QIODevice::ReadOnly);
    const QByteArray text = exists ? entry.readAll() : QByteArray();
    UserDefaults content = m_environment.contentDefaults();
    const bool ours = content.isTrue(autostartFallbackKey);
    const QByteArray wanted = KVSupport::RecorderLoginItem::entryText(m_environment.stableExecutable());
    // An entry the user switched off stays off until they ask for the
    // recorder again; one this control wrote follows the stable copy.
    const bool on = exists && KVSupport::RecorderLoginItem::isSwitchedOn(text);
    if (!exists || (userAsked && !on) || (ours && text != wanted)) {
        if (const std::optional<QString> failure =
                KVSupport::RecorderLoginItem::write(m_environment.configHome, m_environment.stableExecutable())) {
            qCWarning(lcRecorderControl).noquote()
                << QStringLiteral("Recorder: couldn't write %1: %2").arg(path, *failure);
            outcome.error = Problem{loginItemFailedMessage, *failure};
            return;
        }
        content.setValue(autostartFallbackKey, true);
    }
    // Left alone like a loaded unit: a recorder the user quit is started
    // again only by the user, or when this control stopped it.
    if ((!exists || stopped || userAsked) && m_environment.apps->live(RecorderEnvironment::recorderId).isEmpty()) {
        if (const std::optional<Problem> failure = startDetached())
            outcome.error = failure;
    }
    outcome.restartOwed = false;
}

std::optional<Recorder::Problem> Recorder::startDetached() const
{
    const QString executable = m_environment.stableExecutable();
    if (!m_environment.apps->launch(executable)) {
        qCWarning(lcRecorderControl).noquote() << QStringLiteral("Recorder: couldn't start ") + executable;
        return Problem{startFailedMessage, executable + QStringLiteral(" could not be started")};
    }
    qCInfo(lcRecorderControl).noquote() << QStringLiteral("Recorder: started ") + executable;
    return std::nullopt;
}

void Recorder::leaveAutostart() const
{
    UserDefaults content = m_environment.contentDefaults();
    if (!content.isTrue(autostartFallbackKey))
        return;
    if (const std::optional<QString> failure = KVSupport::RecorderLoginItem::remove(m_environment.configHome)) {
        qCWarning(lcRecorderControl).noquote()
            << QStringLiteral("Recorder: couldn't remove the recorder's autostart entry: ") + *failure;
        return;
    }
    content.remove(autostartFallbackKey);
    qCInfo(lcRecorderControl) << "Recorder: a user service manager answers now; its unit starts the recorder";
}

Recorder::Probe Recorder::probe() const
{
    Probe probe;
    const UserSystemctl tool = systemctl();
    // One systemctl run a look: the manager answers `show` for any unit,
    // registered or not, so a `show` that fails is the manager out of reach.
    const std::optional<UserSystemctl::UnitState> shown = tool.state(jobTarget());
    probe.loaded = shown && shown->loaded;
    if (!shown) {
        probe.autostart = true;
        probe.loaded = autostartEntryOn();
    }
    // Taken before the look: what the recorder says holds for the files as
    // they were then.
    const QDateTime asked = m_environment.now();
    probe.running = m_environment.apps->firstLive(RecorderEnvironment::recorderId);
    if (probe.running) {
        probe.presence = m_environment.apps->presence(RecorderEnvironment::recorderId, probe.running->pid);
        // A recorder that doesn't say where it is (an older one) isn't asked.
        probe.needsAttention =
            !probe.presence.isEmpty() && m_environment.apps->needsAttention(RecorderEnvironment::recorderId);
        probe.activity = activityOf(*probe.running, asked);
    } else {
        probe.running = m_environment.apps->firstLive(RecorderEnvironment::legacyRecorderId);
        // The earlier recorder says nothing; without a bus a recorder
        // started from elsewhere may run unseen.
        if (!probe.running && m_environment.apps->findsEveryCopy())
            probe.activity = {.source = RecorderActivity::Source::NoRecorder, .heardAt = asked};
    }
    // Where a recorder lives is its own word when it says it; the desktop is
    // asked (the bus and the X server) only when it doesn't.
    probe.trayShows = !probe.presence.isEmpty() || !m_environment.tray || m_environment.tray->shows();
    probe.embeddedExists = embeddedExists();
    probe.stableExists = QFileInfo::exists(m_environment.stableExecutable());
    probe.recording = callBeingRecorded(probe.activity);
    probe.legacyLoginItemRemoved = m_environment.contentDefaults().isTrue(legacyLoginItemRemovedKey);
    return probe;
}

// ---- main-thread side ------------------------------------------------------

void Recorder::ensureAgent()
{
    ensureAgentThen({});
}

void Recorder::ensureAgentThen(std::function<void()> then, bool userAsked)
{
    if (then)
        m_afterEnsure.append(std::move(then));
    if (m_ensuring)
        return;
    m_ensuring = true;
    const bool restartOwed = m_restartOwed;
    m_worker.start([this, restartOwed, userAsked] {
        const PassOutcome outcome = ensurePass(restartOwed, userAsked);
        QMetaObject::invokeMethod(
            this, [this, outcome] { applyPass(outcome); }, Qt::QueuedConnection);
    });
}

void Recorder::applyPass(const PassOutcome &outcome)
{
    if (outcome.pending)
        m_pending = *outcome.pending;
    m_restartOwed = outcome.restartOwed;
    if (outcome.blockedByUser)
        m_blockedByUser = *outcome.blockedByUser;
    if (outcome.error)
        setError(outcome.error->message, outcome.error->details);
    refreshThen([this] {
        m_ensuring = false;
        const QList<std::function<void()>> callbacks = std::exchange(m_afterEnsure, {});
        for (const auto &callback : callbacks)
            callback();
        Q_EMIT agentEnsured();
    });
}

void Recorder::refresh()
{
    refreshThen({});
}

void Recorder::refreshThen(std::function<void()> then)
{
    if (m_refreshing) {
        // The probe in flight may predate what the caller waits for.
        if (then)
            m_afterNextRefresh.append(std::move(then));
        m_refreshAgain = true;
        return;
    }
    if (then)
        m_afterRefresh.append(std::move(then));
    m_refreshing = true;
    m_worker.start([this] {
        const Probe result = probe();
        QMetaObject::invokeMethod(
            this, [this, result] { applyProbe(result); }, Qt::QueuedConnection);
    });
}

void Recorder::applyProbe(const Probe &probe)
{
    m_refreshing = false;
    if (probe.loaded) {
        m_blockedByUser = false;
        m_loginState = LoginState::enabled;
    } else {
        m_loginState = m_blockedByUser ? LoginState::requiresApproval : LoginState::notRegistered;
    }
    m_startsFromAutostart = probe.autostart;
    m_presence = probe.presence;
    m_needsAttention = probe.needsAttention;
    m_activity = probe.activity;
    m_trayShows = probe.trayShows;
    m_isRunning = probe.running.has_value();
    m_runningURL = probe.running ? probe.running->executable : QString();
    if (m_isRunning)
        m_status = Status::running;
    else if (!probe.embeddedExists && !probe.stableExists)
        m_status = Status::notEmbedded;
    else if (m_loginState == LoginState::requiresApproval)
        m_status = Status::needsApproval;
    else
        m_status = Status::off;
    Q_EMIT stateChanged();

    // Deferred work. A pass that runs now has these in hand already.
    if (!m_ensuring) {
        if (m_pending && probe.embeddedExists && !probe.recording) {
            m_pending = false;
            ensureAgent();
        } else {
            if (!probe.legacyLoginItemRemoved && probe.embeddedExists)
                m_worker.start([this] { migrateLegacyLoginItem(); });
            const std::optional<QDateTime> lastAttempt = m_runner.lastAttempt();
            if (m_runner.pending() && probe.embeddedExists &&
                (!lastAttempt ||
                 lastAttempt->secsTo(m_environment.now()) >= m_environment.timings.migrationRetry.count()))
                ensureAgent();
        }
    }

    const QList<std::function<void()>> callbacks = std::exchange(m_afterRefresh, {});
    for (const auto &callback : callbacks)
        callback();
    Q_EMIT refreshed();
    if (std::exchange(m_refreshAgain, false)) {
        m_afterRefresh = std::exchange(m_afterNextRefresh, {});
        refreshThen({});
    }
}

void Recorder::fix()
{
    setError({});
    if (!embeddedExists() && !QFileInfo::exists(m_environment.stableExecutable())) {
        setError(notEmbeddedMessage);
        return;
    }
    m_blockedByUser = false;
    ensureAgentThen(
        [this] {
            if (m_loginState == LoginState::requiresApproval) {
                setError(approvalText());
                return;
            }
            if (m_isRunning || m_loginState != LoginState::enabled)
                return;
            if (m_startsFromAutostart && !m_error.isEmpty())
                return; // the start itself failed, and says why
            setBusy(true);
            // Without a user manager the pass has just started the recorder
            // itself: only its coming up is waited for.
            const bool autostart = m_startsFromAutostart;
            m_worker.start([this, autostart] {
                CommandRunner::Result restarted;
                restarted.status = 0;
                if (!autostart)
                    restarted = systemctl().call({QStringLiteral("restart"), jobTarget()});
                sleepFor(m_environment.timings.kickstartSettle);
                QMetaObject::invokeMethod(
                    this,
                    [this, autostart, restarted] {
                        setBusy(false);
                        refreshThen([this, autostart, restarted] {
                            if ((autostart || !restarted.succeeded()) && !m_isRunning)
                                setError(startFailedMessage, restarted.firstErrorLine());
                        });
                    },
                    Qt::QueuedConnection);
            });
        },
        /*userAsked=*/true);
}

void Recorder::startMonitoring()
{
    refresh();
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_environment.timings.monitorInterval);
    connect(m_timer, &QTimer::timeout, this, &Recorder::refresh);
    m_timer->start();
}

void Recorder::setError(const QString &error, const QString &details)
{
    if (m_error == error && m_errorDetails == details)
        return;
    m_error = error;
    m_errorDetails = details;
    Q_EMIT stateChanged();
}

void Recorder::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT stateChanged();
}

QString Recorder::unmaskCommand()
{
    return QStringLiteral("systemctl --user unmask ") + jobTarget();
}

QString Recorder::approvalText()
{
    return QStringLiteral("The recorder's service is switched off for your session: run \"") + unmaskCommand() +
           QStringLiteral("\" in a terminal, then try again.");
}
