#pragma once

#include "Net/HttpClient.h"
#include "UserDefaults.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Keychain;

// The maker's account service as settings sync and referrals speak to it:
// <apiURL>/<path…>, 20 seconds, JSON both ways, this installation's device
// id and, when the vault holds one, the account's bearer token. Headers and
// token are never logged.
class AccountService
{
public:
    static constexpr double timeoutSeconds = 20;

    // `status` 0: nothing was sent (no usable address) or no HTTP reply came.
    // `object`: the reply body when it is a JSON object.
    struct Reply
    {
        int status = 0;
        std::optional<QJsonObject> object{};
    };

    struct Services
    {
        HttpClient *client = nullptr; // required
        QString apiURL{};
        Keychain *vault = nullptr; // required
        UserDefaults defaults;
        std::function<QDateTime()> now{}; // unset: the system clock
    };

    explicit AccountService(Services services);
    // HttpClient::shared(), the configured apiURL, the vault, the content
    // application's defaults.
    static AccountService standard();

    // Whether apiURL is a usable https address; without one nothing is sent.
    bool configured() const;
    UserDefaults defaults() const { return m_services.defaults; }
    QDateTime now() const;

    // Blocks; off the main thread. The first time a token is found in the
    // vault counts as the account's first sign-in on this computer.
    Reply send(const QByteArray &method, const QStringList &path, const std::optional<QJsonObject> &body) const;
    // `send` on a worker; `done` runs on `receiver`'s thread, only while
    // `receiver` still exists.
    void sendLater(QObject *receiver, const QByteArray &method, const QStringList &path,
                   const std::optional<QJsonObject> &body, std::function<void(const Reply &)> done) const;

private:
    Services m_services;
};
