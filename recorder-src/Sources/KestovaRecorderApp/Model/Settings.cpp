#include "Model/Settings.h"

#include "CallCatalog.h"

#include <QJsonArray>

#include <algorithm>
#include <utility>

namespace {

const QString videoKey = QStringLiteral("preferredVideoDeviceID");
const QString audioKey = QStringLiteral("preferredAudioDeviceID");
const QString firstRunKey = QStringLiteral("hasShownFirstRunWindow");
const QString disabledKey = QStringLiteral("disabledCallFamilies");
const QString askKey = QStringLiteral("askBeforeRecording");

QJsonValue deviceValue(const std::optional<QString> &id)
{
    return id ? QJsonValue(*id) : QJsonValue(QJsonValue::Undefined);
}

} // namespace

Settings::Settings(UserDefaults defaults, QObject *parent) : QObject(parent), m_defaults(std::move(defaults))
{
    m_preferredVideoDeviceID = m_defaults.stringValue(videoKey);
    m_preferredAudioDeviceID = m_defaults.stringValue(audioKey);
    m_hasShownFirstRunWindow = m_defaults.boolValue(firstRunKey).value_or(false);
    // Only a missing or unusable value means "other apps off"; a stored
    // empty list means every family records.
    if (const std::optional<QStringList> families = m_defaults.stringListValue(disabledKey))
        m_disabledCallFamilies = QSet<QString>(families->cbegin(), families->cend());
    else
        m_disabledCallFamilies = {CallCatalog::otherApps().id};
    m_askBeforeRecording = m_defaults.boolValue(askKey).value_or(false);
}

bool Settings::save(const QString &key, const QJsonValue &value)
{
    const std::optional<UserDefaults::Failure> failure = m_defaults.setValue(key, value);
    const std::optional<QString> problem = failure ? std::optional(failure->message) : std::nullopt;
    if (problem != m_saveProblem) {
        m_saveProblem = problem;
        Q_EMIT saveProblemChanged();
    }
    return !failure || failure->keptForSession;
}

void Settings::setPreferredVideoDeviceID(const std::optional<QString> &id)
{
    if (save(videoKey, deviceValue(id)))
        m_preferredVideoDeviceID = id;
    Q_EMIT preferredVideoDeviceIDChanged();
}

void Settings::setPreferredAudioDeviceID(const std::optional<QString> &id)
{
    if (save(audioKey, deviceValue(id)))
        m_preferredAudioDeviceID = id;
    Q_EMIT preferredAudioDeviceIDChanged();
}

void Settings::setHasShownFirstRunWindow(bool shown)
{
    if (save(firstRunKey, shown))
        m_hasShownFirstRunWindow = shown;
    Q_EMIT hasShownFirstRunWindowChanged();
}

void Settings::setDisabledCallFamilies(const QSet<QString> &families)
{
    QStringList sorted(families.cbegin(), families.cend());
    std::sort(sorted.begin(), sorted.end()); // plain UTF-16 order, never the order of changes
    if (save(disabledKey, QJsonArray::fromStringList(sorted)))
        m_disabledCallFamilies = families;
    Q_EMIT disabledCallFamiliesChanged();
}

void Settings::setAskBeforeRecording(bool ask)
{
    if (save(askKey, ask))
        m_askBeforeRecording = ask;
    Q_EMIT askBeforeRecordingChanged();
}
