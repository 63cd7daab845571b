#include "Views/Setup/Onboarding.h"

#include "Views/Setup/ConsentStepModel.h"
#include "Views/Shared/SaveProblem.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcOnboarding, "kestova.onboarding")

struct Stored
{
    QString current;
    QStringList completed;
    bool complete = false;
};

std::optional<Stored> read(const UserDefaults &defaults)
{
    const QJsonValue value = defaults.value(Onboarding::key());
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue current = object.value(QStringLiteral("current"));
    const QJsonValue completed = object.value(QStringLiteral("completed"));
    const QJsonValue complete = object.value(QStringLiteral("complete"));
    if (!current.isString() || !completed.isArray() || !complete.isBool())
        return std::nullopt;
    Stored stored{.current = current.toString(), .completed = {}, .complete = complete.toBool()};
    for (const QJsonValue &step : completed.toArray()) {
        if (!step.isString())
            return std::nullopt;
        stored.completed.append(step.toString());
    }
    return stored;
}

// Without a record that reads: whether set-up was finished here, going by
// what only its last steps leave behind, the recording-consent answer. A
// set-up user is not sent through the wizard again over a damaged record.
bool finishedByEvidence(const UserDefaults &defaults)
{
    return defaults.isTrue(ConsentStepModel::acknowledgedKey());
}

// Copies an unreadable record, as it stands, to a key of its own,
// "onboarding.v1.damaged-<yyyyMMddTHHmmssZ>", unless an earlier copy holds
// the same; an earlier copy is never replaced. Why not when the copy could
// not be saved: the record must then stay where it is.
std::optional<UserDefaults::Failure> keepAside(UserDefaults &defaults, const QVariant &damaged)
{
    const QString prefix = Onboarding::key() + QStringLiteral(".damaged-");
    for (const QString &earlier : defaults.keys()) {
        if (earlier.startsWith(prefix) && defaults.entry(earlier) == damaged)
            return std::nullopt;
    }
    const QString stamped = prefix + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = stamped;
    for (int n = 2; defaults.entry(aside).isValid(); ++n)
        aside = stamped + u'-' + QString::number(n);
    if (const std::optional<UserDefaults::Failure> failure = defaults.setEntry(aside, damaged)) {
        qCWarning(lcOnboarding).noquote()
            << QStringLiteral("Onboarding: the stored record doesn't read and couldn't be kept aside (%1); "
                              "it stays in place")
                   .arg(failure->message);
        return failure;
    }
    qCWarning(lcOnboarding).noquote()
        << QStringLiteral("Onboarding: the stored record doesn't read; kept it as %1").arg(aside);
    return std::nullopt;
}

} // namespace

Onboarding::Onboarding(UserDefaults defaults, QObject *parent) : QObject(parent), m_defaults(std::move(defaults))
{
    if (const std::optional<QString> why = m_defaults.unreadable()) {
        qCWarning(lcOnboarding).noquote()
            << QStringLiteral("Onboarding: the preferences %1 can't be read (%2): no wizard, and the default "
                              "settings for this session")
                   .arg(m_defaults.filePath(), *why);
        m_preferencesUnreadable = true;
        m_current = steps().first().id;
        m_complete = true;
        return;
    }
    if (qgetenv("KESTOVA_RESET_ONBOARDING") == "1")
        m_defaults.remove(key());
    const std::optional<Stored> record = read(m_defaults);
    const QVariant entry = m_defaults.entry(key());
    m_recordUnreadable = !record && entry.isValid();
    Stored stored = record.value_or(Stored{});
    if (m_recordUnreadable) {
        if (keepAside(m_defaults, entry))
            m_damagedRecord = entry;
        stored.complete = finishedByEvidence(m_defaults);
    }
    m_current = position(stored.current) > 0 ? stored.current : steps().first().id;
    for (const QString &step : stored.completed) {
        if (position(step) > 0)
            m_completed.insert(step);
    }
    m_complete = stored.complete;
    // What is stored is the normal form at once; an unreadable record is
    // left as it stands until the user takes a step.
    if (!m_recordUnreadable)
        save();
}

bool Onboarding::storedComplete(const UserDefaults &defaults)
{
    if (defaults.unreadable())
        return true;
    if (const std::optional<Stored> stored = read(defaults))
        return stored->complete;
    return defaults.entry(key()).isValid() && finishedByEvidence(defaults);
}

const QList<Onboarding::Step> &Onboarding::steps()
{
    static const QList<Step> all = {
        {QStringLiteral("updates"), QStringLiteral("Updates"), QStringLiteral("Always the *latest cut*")},
        {QStringLiteral("systemCheck"), QStringLiteral("System check"),
         QStringLiteral("Everything, *installed for you*")},
        {QStringLiteral("recorder"), QStringLiteral("Recorder"), QStringLiteral("Capture, *don't create*")},
        {QStringLiteral("brandInterview"), QStringLiteral("Brand interview"), QStringLiteral("Teach it *your voice*")},
        {QStringLiteral("videoStyle"), QStringLiteral("Video style"), QStringLiteral("Make it *look like you*")},
        {QStringLiteral("buffer"), QStringLiteral("Connect Buffer"), QStringLiteral("Where your *authority* lands")},
        {QStringLiteral("consent"), QStringLiteral("Recording consent"), QStringLiteral("Record *with respect*")},
        {QStringLiteral("complete"), QStringLiteral("All set"), QStringLiteral("Kestova. *Starting now.*")},
    };
    return all;
}

int Onboarding::position(const QString &step)
{
    const QList<Step> &all = steps();
    const auto found = std::find_if(all.cbegin(), all.cend(), [&](const Step &s) { return s.id == step; });
    return found == all.cend() ? 0 : int(found - all.cbegin()) + 1;
}

QStringList Onboarding::completedList() const
{
    QStringList ids(m_completed.cbegin(), m_completed.cend());
    std::sort(ids.begin(), ids.end()); // QString's operator< compares UTF-16 code units
    return ids;
}

void Onboarding::setReopened(bool reopened)
{
    if (m_reopened == reopened)
        return;
    m_reopened = reopened;
    Q_EMIT changed();
}

void Onboarding::advance()
{
    m_completed.insert(m_current);
    save();
    const int at = position(m_current);
    if (at < steps().size()) {
        m_current = steps().at(at).id;
        save();
    }
    Q_EMIT changed();
}

void Onboarding::back()
{
    const int at = position(m_current);
    if (at <= 1)
        return;
    m_current = steps().at(at - 2).id;
    save();
    Q_EMIT changed();
}

void Onboarding::jump(const QString &step)
{
    if (position(step) == 0)
        return;
    m_current = step;
    save();
    Q_EMIT changed();
}

void Onboarding::finish()
{
    const bool wasComplete = m_complete;
    m_completed.insert(m_current);
    save();
    m_complete = true;
    save();
    m_reopened = false;
    Q_EMIT changed();
    if (!wasComplete)
        Q_EMIT finished();
}

bool Onboarding::canJump(const QString &step) const
{
    if (position(step) == 0)
        return false;
    if (m_reopened || m_complete || m_completed.contains(step))
        return true;
    for (const Step &s : steps()) {
        if (!m_completed.contains(s.id))
            return s.id == step;
    }
    return false;
}

QString Onboarding::state(const QString &step) const
{
    if (step == m_current)
        return QStringLiteral("current");
    if (m_completed.contains(step))
        return QStringLiteral("done");
    return QStringLiteral("notStarted");
}

void Onboarding::save()
{
    // A record that didn't read is written over only once a copy of it is
    // kept.
    std::optional<UserDefaults::Failure> failure;
    if (m_damagedRecord.isValid())
        failure = keepAside(m_defaults, m_damagedRecord);
    if (!failure) {
        m_damagedRecord.clear();
        failure = m_defaults.setValue(
            key(), QJsonObject{{QStringLiteral("current"), m_current},
                               {QStringLiteral("completed"), QJsonArray::fromStringList(completedList())},
                               {QStringLiteral("complete"), m_complete}});
    }
    m_saveProblem = SaveProblem::of(failure);
}
