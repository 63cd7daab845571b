#include "RecorderAgent/Recorder.h"

#include "RecorderAgent/DiskFileOps.h"
#include "RecorderAgent/RecorderInstall.h"
#include "RecorderAgent/RecorderUnit.h"
#include "RenameMigration.h"

#include <QDeadlineTimer>
#include <QDir>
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
    DiskFileOps fm;
    return RenameMigration::recordingInProgress(m_environment.recordingsDir, m_environment.now(), fm);
}

bool Recorder::runningOtherCopy() const
{
    if (m_runningURL.isEmpty())
        return false;
    return resolved(m_runningURL) != resolved(m_environment.stableExecutable());
}

bool Recorder::agentWasRegistered() const
{
    return QFileInfo::exists(m_environment.userUnitFolder() + u'/' + jobTarget()) || formerAgent().isRegistered();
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

Recorder::BootstrapOutcome Recorder::bootstrap() const
{
    const UserSystemctl tool = systemctl();
    tool.call({QStringLiteral("daemon-reload")});
    CommandRunner::Result last;
    constexpr int attempts = 8;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        last = tool.call({QStringLiteral("enable"), QStringLiteral("--now"), jobTarget()},
                         CommandRunner::ErrorOutput::Joined);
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
            outcome.error = QStringLiteral("Couldn't start the recorder (systemctl %1). Try quitting and reopening "
                                           "Kestova Content System.")
                                .arg(last.status);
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

Recorder::PassOutcome Recorder::ensurePass(bool restartOwed)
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
                outcome.error = QStringLiteral("Couldn't install the recorder: ") + failure->description;
                qCWarning(lcRecorderControl).noquote()
                    << QStringLiteral("Recorder: install copy failed: ") + failure->description;
            }
        }
    }

    if (!QFileInfo::exists(m_environment.stableExecutable()))
        return outcome;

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
        const BootstrapOutcome started = bootstrap();
        outcome.blockedByUser = started.blockedByUser;
        if (started.error)
            outcome.error = started.error;
        outcome.restartOwed = false;
    } else if (stopped) {
        tool.call({QStringLiteral("start"), jobTarget()});
    }
    return outcome;
}

Recorder::Probe Recorder::probe() const
{
    Probe probe;
    probe.loaded = systemctl().isLoaded(jobTarget());
    probe.running = m_environment.apps->firstLive(RecorderEnvironment::recorderId);
    if (!probe.running)
        probe.running = m_environment.apps->firstLive(RecorderEnvironment::legacyRecorderId);
    probe.embeddedExists = embeddedExists();
    probe.stableExists = QFileInfo::exists(m_environment.stableExecutable());
    probe.recording = callBeingRecorded();
    probe.legacyLoginItemRemoved = m_environment.contentDefaults().isTrue(legacyLoginItemRemovedKey);
    return probe;
}

// ---- main-thread side ------------------------------------------------------

void Recorder::ensureAgent()
{
    ensureAgentThen({});
}

void Recorder::ensureAgentThen(std::function<void()> then)
{
    if (then)
        m_afterEnsure.append(std::move(then));
    if (m_ensuring)
        return;
    m_ensuring = true;
    const bool restartOwed = m_restartOwed;
    m_worker.start([this, restartOwed] {
        const PassOutcome outcome = ensurePass(restartOwed);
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
        setError(*outcome.error);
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
    ensureAgentThen([this] {
        if (m_loginState == LoginState::requiresApproval) {
            setError(approvalText());
            return;
        }
        if (m_isRunning || m_loginState != LoginState::enabled)
            return;
        setBusy(true);
        m_worker.start([this] {
            const int status = systemctl().call({QStringLiteral("restart"), jobTarget()}).status;
            sleepFor(m_environment.timings.kickstartSettle);
            QMetaObject::invokeMethod(
                this,
                [this, status] {
                    setBusy(false);
                    refreshThen([this, status] {
                        if (status != 0 && !m_isRunning)
                            setError(startFailedMessage);
                    });
                },
                Qt::QueuedConnection);
        });
    });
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

void Recorder::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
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
