#include "Views/Onboarding.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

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

} // namespace

Onboarding::Onboarding(UserDefaults defaults, QObject *parent) : QObject(parent), m_defaults(std::move(defaults))
{
    if (qgetenv("KESTOVA_RESET_ONBOARDING") == "1")
        m_defaults.remove(key());
    const Stored stored =
        read(m_defaults).value_or(Stored{.current = QStringLiteral("updates"), .completed = {}, .complete = false});
    m_current = stored.current;
    m_completed = stored.completed;
    m_complete = stored.complete;
}

bool Onboarding::storedComplete(const UserDefaults &defaults)
{
    const std::optional<Stored> stored = read(defaults);
    return stored && stored->complete;
}

void Onboarding::setReopened(bool reopened)
{
    if (m_reopened == reopened)
        return;
    m_reopened = reopened;
    Q_EMIT changed();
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

void Onboarding::reopenAt(const QString &step)
{
    const bool known = std::any_of(steps().cbegin(), steps().cend(), [&](const Step &s) { return s.id == step; });
    if (!known)
        return;
    m_current = step;
    save();
    Q_EMIT changed();
    setReopened(true);
}

void Onboarding::complete()
{
    if (m_complete && !m_reopened)
        return;
    m_complete = true;
    m_reopened = false;
    save();
    Q_EMIT changed();
}

void Onboarding::save()
{
    m_defaults.setValue(key(), QJsonObject{{QStringLiteral("current"), m_current},
                                           {QStringLiteral("completed"), QJsonArray::fromStringList(m_completed)},
                                           {QStringLiteral("complete"), m_complete}});
}
