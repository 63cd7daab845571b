#include "Net/AccountCredential.h"

#include <QMutex>
#include <QUuid>

namespace AccountCredential {

UserDefaults contentDefaults()
{
    return UserDefaults::standard(QStringLiteral("com.veltrano.kestovacontent"));
}

QString deviceId(UserDefaults &defaults)
{
    // Two first requests on two threads must not make two identities.
    static QMutex lock;
    QMutexLocker locker(&lock);
    if (const std::optional<QString> stored = defaults.stringValue(deviceIdKey); stored && !stored->isEmpty())
        return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    defaults.setValue(deviceIdKey, made);
    return made;
}

QJsonObject fields(Keychain &vault, UserDefaults defaults)
{
    QJsonObject fields;
    if (const std::optional<QString> token = vault.get(accessTokenKey); token && !token->isEmpty())
        fields.insert(QStringLiteral("accessToken"), *token);
    fields.insert(QStringLiteral("deviceId"), deviceId(defaults));
    return fields;
}

QJsonObject fields()
{
    return fields(Keychain::shared(), contentDefaults());
}

} // namespace AccountCredential
