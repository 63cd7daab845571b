#include "Views/Review/ScheduleSheetModel.h"

#include "DamagedFile.h"
#include "Ledger/ReviewStore.h"
#include "Scheduler/AutoScheduler.h"
#include "Scheduler/AutoSchedulerRunner.h"
#include "Scheduler/SchedulerAgent.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "State/WorkspaceSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>

#include <algorithm>
#include <chrono>

namespace {

constexpr double passAfterSwitch = 1.0;
constexpr double passAfterConfirm = 2.0;

struct Range
{
    qint64 low;
    qint64 high;
};
constexpr Range queueLimitRange{1, 100};
constexpr Range perDayRange{1, 5};

QString saveError(const QString &reason)
{
    return QStringLiteral("Couldn't save the setting: ") + reason;
}

const QString autoScheduleName = QStringLiteral("autoschedule.json");

// The sheet's settings as autoschedule.json holds them. A file that exists
// but can't be read is shown paused, as the scheduler treats it, and is
// never written over: a save sets it aside first.
AutoScheduleSettings::Read readSettings(const QString &root)
{
    AutoScheduleSettings::Read read = AutoScheduleSettings::read(root);
    if (read.unreadable)
        read.settings.enabled = false;
    return read;
}

QString trimmedOfBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// Runs `work` on a worker and hands its result to `done` on the main
// thread while `guard` lives.
template <typename Work, typename Done> void offMainThread(QObject *guard, Work work, Done done)
{
    QPointer<QObject> alive(guard);
    QThreadPool::globalInstance()->start([alive, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, result = std::move(result), done = std::move(done)]() mutable {
                if (alive)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

ScheduleSheetModel::Services liveServices()
{
    const SchedulerAgent::Environment agent = SchedulerAgent::standard();
    return ScheduleSheetModel::Services{
        .review = ReviewStore::shared(),
        .runner = AutoSchedulerRunner::shared(),
        .stateRoot = AppState::shared().root,
        .makeEnv = [] { return AutoScheduler::liveEnv(QStringLiteral("app")); },
        .agentStatus = [agent] { return SchedulerAgent::statusText(agent); },
        .embedded = !agent.executable.isEmpty(),
        .channels = [] { return AppState::shared().loadChannels(); },
    };
}

} // namespace

ScheduleSheetModel::ScheduleSheetModel(QObject *parent) : ScheduleSheetModel(liveServices(), parent) {}

ScheduleSheetModel::ScheduleSheetModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    const AutoScheduleSettings::Read stored = readSettings(m_services.stateRoot);
    m_auto = stored.settings;
    if (stored.unreadable)
        m_settingsFileLine =
            KVSupport::DamagedFile::unreadableSentence(autoScheduleName) +
            QStringLiteral(" Automatic posting stays paused; changing a setting here keeps the file aside and saves "
                           "new settings.");
    if (m_services.review)
        connect(m_services.review, &ReviewStore::statusChanged, this, &ScheduleSheetModel::statusChanged);
    if (m_services.runner) {
        connect(m_services.runner, &AutoSchedulerRunner::runningChanged, this, &ScheduleSheetModel::runningChanged);
        connect(m_services.runner, &AutoSchedulerRunner::runningChanged, this, &ScheduleSheetModel::planChanged);
    }
    loadNetworks();
    if (m_services.agentStatus) {
        const bool embedded = m_services.embedded;
        offMainThread(this, m_services.agentStatus, [this, embedded](const QString &text) {
            m_agentNote = agentNote(embedded, text);
            Q_EMIT agentNoteChanged();
        });
    }
}

std::optional<SchedulerStatus> ScheduleSheetModel::status() const
{
    return m_services.review ? m_services.review->status() : std::nullopt;
}

QString ScheduleSheetModel::summary() const
{
    return summary(status(), m_services.zone);
}

QString ScheduleSheetModel::problemText() const
{
    const std::optional<Problem> found = problem(status());
    return found ? found->text : QString();
}

QString ScheduleSheetModel::problemAction() const
{
    const std::optional<Problem> found = problem(status());
    return found && found->tryAgain ? tryAgainTitle : QString();
}

bool ScheduleSheetModel::running() const
{
    return m_services.runner && m_services.runner->isRunning();
}

QString ScheduleSheetModel::syncTitle() const
{
    return running() ? QStringLiteral("Syncing…") : QStringLiteral("Sync now");
}

QString ScheduleSheetModel::planTitle() const
{
    return m_planning ? QStringLiteral("Planning…") : QStringLiteral("Schedule drafts");
}

bool ScheduleSheetModel::planEnabled() const
{
    return !m_planning && !m_sending && !running();
}

QString ScheduleSheetModel::confirmTitle() const
{
    return m_sending ? QStringLiteral("Sending…") : QStringLiteral("Confirm");
}

QString ScheduleSheetModel::outcomeTitle() const
{
    return m_outcome ? QStringLiteral("Sent to Buffer: ") + QString::number(m_outcome->scheduled) : QString();
}

QString ScheduleSheetModel::queueLimitLabel() const
{
    return QStringLiteral("Max scheduled posts per channel: %1 (Buffer free plan: 10)").arg(m_auto.queueLimit);
}

QString ScheduleSheetModel::reelsPerDayLabel() const
{
    return QStringLiteral("Max reels per channel per day: %1").arg(m_auto.postsPerDay.value_or(1));
}

QString ScheduleSheetModel::postsPerDayLabel() const
{
    return QStringLiteral("Max text and image posts per channel per day: %1").arg(m_auto.textPostsPerDay.value_or(1));
}

void ScheduleSheetModel::makePlan()
{
    if (!planEnabled() || !m_services.makeEnv)
        return;
    m_planning = true;
    m_outcome.reset();
    Q_EMIT planChanged();
    const SchedulerEnv env = m_services.makeEnv();
    offMainThread(
        this, [env] { return DraftScheduling::preview(env); },
        [this](const DraftScheduling::Preview &preview) {
            m_preview = preview;
            m_rows.setRows(preview.rows, m_services.zone);
            m_planning = false;
            Q_EMIT planChanged();
        });
}

void ScheduleSheetModel::confirm()
{
    if (!m_preview || m_preview->rows.isEmpty() || m_sending || !m_services.makeEnv)
        return;
    m_sending = true;
    Q_EMIT planChanged();
    QList<ScheduleAssignment> assignments;
    for (const DraftScheduling::Row &row : std::as_const(m_preview->rows))
        assignments.append(row.assignment);
    const SchedulerEnv env = m_services.makeEnv();
    // The pass after a confirm is asked of the runner, not of this model: it
    // is made also when the sheet was closed meanwhile.
    const QPointer<AutoSchedulerRunner> runner = m_services.runner;
    QPointer<ScheduleSheetModel> self(this);
    QThreadPool::globalInstance()->start([env, assignments, runner, self] {
        DraftScheduling::Outcome outcome = DraftScheduling::confirm(env, assignments);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [runner, self, outcome = std::move(outcome)] {
                if (self) {
                    self->m_outcome = outcome;
                    self->m_preview.reset();
                    self->m_rows.setRows({}, self->m_services.zone);
                    self->m_sending = false;
                    Q_EMIT self->planChanged();
                }
                if (runner)
                    runner->runSoon(std::chrono::milliseconds(qRound64(passAfterConfirm * 1000)));
            },
            Qt::QueuedConnection);
    });
}

void ScheduleSheetModel::cancelPlan()
{
    m_preview.reset();
    m_rows.setRows({}, m_services.zone);
    Q_EMIT planChanged();
}

void ScheduleSheetModel::runNow()
{
    if (m_services.runner)
        m_services.runner->runNow();
}

void ScheduleSheetModel::runSoon(double seconds)
{
    if (m_services.runner)
        m_services.runner->runSoon(std::chrono::milliseconds(qRound64(seconds * 1000)));
}

void ScheduleSheetModel::save(const AutoScheduleSettings &changed, bool requestPass)
{
    const QDateTime now = m_services.clock ? m_services.clock() : QDateTime::currentDateTimeUtc();
    // Never over a file that does not read, whenever it got damaged.
    const AutoScheduleSettings::Replaced saved = changed.saveSettingAside(m_services.stateRoot, now);
    if (saved.error) {
        // The control goes back to what is stored.
        m_settingsError = saveError(saved.error->message);
        Q_EMIT settingsChanged();
        return;
    }
    m_settingsFileLine =
        saved.setAsidePath.isEmpty()
            ? QString()
            : QStringLiteral("%1 couldn't be read; it was kept as %2, and these settings were saved in its place.")
                  .arg(autoScheduleName, QFileInfo(saved.setAsidePath).fileName());
    m_auto = changed;
    m_settingsError.clear();
    Q_EMIT settingsChanged();
    if (requestPass)
        runSoon(passAfterSwitch);
}

void ScheduleSheetModel::setSendEnabled(bool enabled)
{
    AutoScheduleSettings changed = m_auto;
    changed.enabled = enabled;
    save(changed, true);
}

void ScheduleSheetModel::step(Stepper stepper, int delta)
{
    AutoScheduleSettings changed = m_auto;
    switch (stepper) {
    case Stepper::queueLimit:
        changed.queueLimit = stepped(m_auto.queueLimit, delta, queueLimitRange.low, queueLimitRange.high);
        break;
    case Stepper::reelsPerDay:
        changed.postsPerDay = stepped(m_auto.postsPerDay.value_or(1), delta, perDayRange.low, perDayRange.high);
        break;
    case Stepper::postsPerDay:
        changed.textPostsPerDay = stepped(m_auto.textPostsPerDay.value_or(1), delta, perDayRange.low, perDayRange.high);
        break;
    }
    save(changed, false);
}

void ScheduleSheetModel::setNetworkEnabled(int row, bool enabled)
{
    if (row < 0 || row >= m_networks.networks().size())
        return;
    QList<ScheduleNetworkListModel::Network> changed = m_networks.networks();
    changed[row].enabled = enabled;
    const auto error =
        Workspace::updateSettings([&](QJsonObject &settings) { ScheduleNetworkListModel::apply(settings, changed); });
    if (error) {
        m_settingsError = saveError(error->message);
        m_networks.setEnabled(row, !enabled); // back to what is stored
        Q_EMIT settingsChanged();
        return;
    }
    m_networks.setEnabled(row, enabled);
    // Written: a damaged settings.json was kept aside and replaced.
    if (!m_settingsError.isEmpty() || !m_networksFileLine.isEmpty()) {
        m_settingsError.clear();
        m_networksFileLine.clear();
        Q_EMIT settingsChanged();
    }
    runSoon(passAfterSwitch);
}

QString ScheduleSheetModel::settingsFileLine() const
{
    QStringList lines;
    for (const QString &line : {m_settingsFileLine, m_networksFileLine}) {
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines.join(u'\n');
}

void ScheduleSheetModel::loadNetworks()
{
    const WorkspaceSettings settings = WorkspaceSettings::read(Workspace::root());
    // The switches then show the defaults, not the user's choice: said so.
    // A switch keeps the damaged file aside before it writes.
    m_networksFileLine = settings.unreadable
                             ? KVSupport::DamagedFile::unreadableSentence(QStringLiteral("settings.json")) +
                                   QStringLiteral(" The networks below are not your saved choice; switching one keeps "
                                                  "the file aside and saves new settings.")
                             : QString();
    m_networks.setNetworks(ScheduleNetworkListModel::load(
        settings.settings, m_services.channels ? m_services.channels() : QList<PublishJob::Channel>{}));
}

QString ScheduleSheetModel::summary(const std::optional<SchedulerStatus> &status, const QTimeZone &zone)
{
    if (!status)
        return QStringLiteral("Not run yet — it runs when the app opens and 3 times a day.");
    QStringList segments;
    QStringList channels;
    for (const SchedulerStatus::Channel &channel : status->channels)
        if (channel.enabled)
            channels.append(capitalised(channel.service) + u' ' + QString::number(channel.queued) + u'/' +
                            QString::number(channel.limit));
    if (!channels.isEmpty())
        segments.append(QStringLiteral("Scheduled in Buffer: ") + channels.join(QStringLiteral(", ")));
    if (status->drafts && *status->drafts != 0)
        segments.append(QString::number(*status->drafts) + QStringLiteral(" reel") +
                        (*status->drafts == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" in drafts"));
    else
        segments.append(QStringLiteral("no drafts waiting"));
    // A sentence: it starts with a capital whichever segment comes first.
    QString sentence = segments.join(QStringLiteral(" · "));
    sentence[0] = sentence[0].toUpper();
    return sentence + QStringLiteral(". Checked ") + DraftScheduling::shortDate(status->lastRun, zone) + u'.';
}

std::optional<ScheduleSheetModel::Problem> ScheduleSheetModel::problem(const std::optional<SchedulerStatus> &status)
{
    if (!status)
        return std::nullopt;
    if (status->gate)
        return Problem{*status->gate, false};
    QHash<QString, int> counts;
    QStringList order;
    for (const QString &line : status->errors) {
        const QStringList pieces = line.split(u':', Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        const QString code = trimmedOfBlanks(pieces.last());
        if (!counts.contains(code))
            order.append(code);
        ++counts[code];
    }
    if (order.isEmpty()) {
        const bool unverified = std::any_of(status->channels.cbegin(), status->channels.cend(),
                                            [](const SchedulerStatus::Channel &channel) { return !channel.verified; });
        if (!unverified)
            return std::nullopt;
        return Problem{QStringLiteral("Couldn't read Buffer on the last run. It tries again on the next one."), true};
    }
    // The most frequent code; the first seen among equals.
    QString chosen = order.first();
    for (const QString &code : std::as_const(order))
        if (counts.value(code) > counts.value(chosen))
            chosen = code;
    if (chosen == u"not_connected")
        return Problem{QStringLiteral("Can't reach Buffer or your account. Check the Buffer connection in Settings."),
                       true};
    if (chosen == u"upload_failed")
        return Problem{QStringLiteral("A video upload failed. It's retried on the next run."), true};
    if (chosen == u"network")
        return Problem{QStringLiteral("No internet connection on the last run."), true};
    return Problem{QStringLiteral("Buffer refused a post. It's retried on the next run."), true};
}

qint64 ScheduleSheetModel::stepped(qint64 stored, int delta, qint64 low, qint64 high)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(stored, qint64(delta), &sum))
        sum = delta > 0 ? high : low;
    return std::clamp(sum, low, high);
}

QString ScheduleSheetModel::agentNote(bool embedded, const QString &statusText)
{
    if (embedded && !statusText.startsWith(QStringLiteral("Off")))
        return {};
    return QStringLiteral("Background helper: ") + statusText;
}

QString ScheduleSheetModel::capitalised(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}
