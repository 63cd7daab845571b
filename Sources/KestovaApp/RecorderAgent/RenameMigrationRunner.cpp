#include "RecorderAgent/RenameMigrationRunner.h"

#include "InternetDate.h"
#include "RecorderAgent/DiskFileOps.h"
#include "RecorderAgent/UserSystemctl.h"
#include "RenameMigration.h"
#include "State/AppState.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QThread>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMigration, "kestova.migration")

namespace {

const QString legacyAgentLabel = QStringLiteral("com.veltrano.tarvelrecorder.agent");

} // namespace

RenameMigrationRunner::RenameMigrationRunner(RecorderEnvironment environment,
                                             std::function<void()> migrateLegacyLoginItem)
    : m_environment(std::move(environment)), m_migrateLegacyLoginItem(std::move(migrateLegacyLoginItem))
{
}

bool RenameMigrationRunner::pending() const
{
    const QMutexLocker lock(&m_mutex);
    return m_pending;
}

std::optional<QDateTime> RenameMigrationRunner::lastAttempt() const
{
    const QMutexLocker lock(&m_mutex);
    return m_lastAttempt;
}

OlderRegistration RenameMigrationRunner::legacyAgent() const
{
    return OlderRegistration::userUnit(m_environment.userUnitFolder(), legacyAgentLabel, m_environment.systemctl);
}

bool RenameMigrationRunner::run()
{
    {
        const QMutexLocker lock(&m_mutex);
        m_lastAttempt = m_environment.now();
    }
    if (!switchRecorder()) {
        const QMutexLocker lock(&m_mutex);
        m_pending = true;
        return false;
    }

    DiskFileOps fm;
    const RenameMigration::Log logLine = [this](const QString &line) { log(line); };
    const RenameMigration::RecordingsOutcome outcome = RenameMigration::moveRecordings(
        m_environment.legacyRecordingsDir, m_environment.recordingsDir, m_environment.now(), fm, logLine);
    const QMap<QString, QString> renamed =
        outcome.kind == RenameMigration::RecordingsOutcome::Kind::Moved ? outcome.renamed : QMap<QString, QString>();
    RenameMigration::repointSymlinks(m_environment.workspaceRoot + QStringLiteral("/jobs"),
                                     m_environment.legacyRecordingsDir, m_environment.recordingsDir, renamed, fm,
                                     logLine);

    const QMutexLocker lock(&m_mutex);
    m_pending = outcome.kind == RenameMigration::RecordingsOutcome::Kind::Deferred;
    return true;
}

bool RenameMigrationRunner::recordingInOldFolder() const
{
    DiskFileOps fm;
    return RenameMigration::recordingInProgress(m_environment.legacyRecordingsDir, m_environment.now(), fm);
}

QList<RunningApplication> RenameMigrationRunner::legacyRecorderApps() const
{
    return m_environment.apps->live(RecorderEnvironment::legacyRecorderId);
}

bool RenameMigrationRunner::switchRecorder()
{
    const OlderRegistration agent = legacyAgent();
    const bool registered = agent.isRegistered();
    if (!registered && legacyRecorderApps().isEmpty()) {
        copyRecorderDefaultsOnce();
        return true;
    }
    if (recordingInOldFolder()) {
        log(QStringLiteral("recorder: old Tarvel Recorder is recording; switchover deferred"));
        return false;
    }
    copyRecorderDefaultsOnce();

    if (registered) {
        if (const std::optional<QString> error = agent.unregister()) {
            log(QStringLiteral("recorder: couldn't unregister %1.service: %2; trying systemctl stop")
                    .arg(legacyAgentLabel, *error));
            const CommandRunner::Result stop =
                UserSystemctl(m_environment.systemctl)
                    .call({QStringLiteral("stop"), legacyAgentLabel + QStringLiteral(".service")});
            log(QStringLiteral("recorder: systemctl stop exit %1").arg(stop.status));
        } else {
            log(QStringLiteral("recorder: unregistered old agent ") + legacyAgentLabel);
        }
    }
    m_migrateLegacyLoginItem();

    const QList<RunningApplication> running = legacyRecorderApps();
    for (const RunningApplication &application : running) {
        if (recordingInOldFolder()) {
            log(QStringLiteral("recorder: recording started; deferred"));
            return false;
        }
        log(QStringLiteral("recorder: asking old Tarvel Recorder (pid %1) to quit").arg(application.pid));
        m_environment.apps->terminate(application);
    }

    // This runs off the main thread, so the wait is a plain bounded sleep.
    const QDeadlineTimer deadline(m_environment.timings.quitWait);
    while (!legacyRecorderApps().isEmpty() && !deadline.hasExpired())
        QThread::msleep(static_cast<unsigned long>(m_environment.timings.stopPollPause.count()));

    if (legacyRecorderApps().isEmpty()) {
        log(QStringLiteral("recorder: old Tarvel Recorder stopped"));
        return true;
    }
    log(QStringLiteral("recorder: old Tarvel Recorder still running; will retry"));
    return false;
}

void RenameMigrationRunner::copyRecorderDefaultsOnce()
{
    static const QString copiedKey = QStringLiteral("migration.kestova.recorderDefaultsCopied");
    UserDefaults content = m_environment.contentDefaults();
    if (content.isTrue(copiedKey))
        return;

    const UserDefaults legacy = m_environment.legacyRecorderDefaults();
    QVariantMap old;
    for (const QString &key : legacy.keys())
        old.insert(key, legacy.value(key).toVariant());
    if (old.isEmpty()) {
        log(QStringLiteral("defaults: no old recorder preferences to copy"));
    } else {
        UserDefaults current = m_environment.recorderDefaults();
        QVariantMap existing;
        for (const QString &key : current.keys())
            existing.insert(key, current.value(key).toVariant());
        const QVariantMap toCopy = RenameMigration::defaultsToCopy(old, existing);
        // Key by key: a recorder running meanwhile keeps what it writes.
        QStringList copied;
        for (auto it = toCopy.cbegin(); it != toCopy.cend(); ++it) {
            if (!current.value(it.key()).isUndefined())
                continue;
            current.setValue(it.key(), QJsonValue::fromVariant(it.value()));
            copied.append(it.key());
        }
        copied.sort();
        QStringList quotedKeys;
        for (const QString &key : copied)
            quotedKeys.append(u'"' + key + u'"');
        log(QStringLiteral("defaults: copied %1 recorder preference(s) [%2] to %3")
                .arg(QString::number(copied.size()), quotedKeys.join(QStringLiteral(", ")),
                     RecorderEnvironment::recorderId));
    }
    content.setValue(copiedKey, true);
}

void RenameMigrationRunner::log(const QString &message) const
{
    AppState::ensurePrivateDir(m_environment.stateRoot);
    const QByteArray line =
        (KVSupport::InternetDate::format(m_environment.now().toUTC()) + u' ' + message + u'\n').toUtf8();
    const QByteArray path = QFile::encodeName(m_environment.stateRoot + QStringLiteral("/migration.log"));
    // Appended only; a new file is private from its first byte.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        qsizetype written = 0;
        while (written < line.size()) {
            const ssize_t n = ::write(fd, line.constData() + written, static_cast<size_t>(line.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        ::close(fd);
    }
    qCInfo(lcMigration).noquote() << QStringLiteral("Migration: ") + message;
}
