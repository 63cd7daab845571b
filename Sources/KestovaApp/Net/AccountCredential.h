#pragma once

#include "Net/Keychain.h"
#include "UserDefaults.h"

#include <QJsonObject>
#include <QString>

// The fields that name this user and this installation to the maker's
// services; every body of the AI, upload and account services starts from
// them. Never logged.
namespace AccountCredential {

inline const QString accessTokenKey = QStringLiteral("account.accessToken"); // in the vault
inline const QString deviceIdKey = QStringLiteral("account.deviceId");       // in the user defaults

// The content application's user defaults.
UserDefaults contentDefaults();

// The installation's UUID: made on first use and kept in the user defaults.
QString deviceId(UserDefaults &defaults);

// "accessToken" from the vault (left out when absent or when the vault
// cannot be read) and "deviceId".
QJsonObject fields(Keychain &vault, UserDefaults defaults);
QJsonObject fields();

} // namespace AccountCredential
