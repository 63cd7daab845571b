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

void Settings::setPreferredVideoDeviceID(const std::optional<QString> &id)
{
    m_preferredVideoDeviceID = id;
    Q_EMIT preferredVideoDeviceIDChanged();
    m_defaults.setValue(videoKey, deviceValue(id));
}

void Settings::setPreferredAudioDeviceID(const std::optional<QString> &id)
{
    m_preferredAudioDeviceID = id;
    Q_EMIT preferredAudioDeviceIDChanged();
    m_defaults.setValue(audioKey, deviceValue(id));
}

void Settings::setHasShownFirstRunWindow(bool shown)
{
    m_hasShownFirstRunWindow = shown;
    Q_EMIT hasShownFirstRunWindowChanged();
    m_defaults.setValue(firstRunKey, shown);
}

void Settings::setDisabledCallFamilies(const QSet<QString> &families)
{
    m_disabledCallFamilies = families;
    Q_EMIT disabledCallFamiliesChanged();
    QStringList sorted(families.cbegin(), families.cend());
    std::sort(sorted.begin(), sorted.end()); // plain UTF-16 order, never the order of changes
    m_defaults.setValue(disabledKey, QJsonArray::fromStringList(sorted));
}

void Settings::setAskBeforeRecording(bool ask)
{
    m_askBeforeRecording = ask;
    Q_EMIT askBeforeRecordingChanged();
    m_defaults.setValue(askKey, ask);
}
