#include "Account/AccountService.h"

#include "Account/ReferralCenter.h"
#include "Net/AccountCredential.h"
#include "Net/KVAPI.h"
#include "Net/Keychain.h"
#include "State/AppConfig.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QThreadPool>

AccountService::AccountService(Services services) : m_services(std::move(services)) {}

AccountService AccountService::standard()
{
    return AccountService(Services{
        .client = &HttpClient::shared(),
        .apiURL = AppConfig::shared().apiURL,
        .vault = &Keychain::shared(),
        .defaults = AccountCredential::contentDefaults(),
        .now = {},
    });
}

bool AccountService::configured() const
{
    return HttpClient::httpsURL(m_services.apiURL).has_value();
}

QDateTime AccountService::now() const
{
    return m_services.now ? m_services.now() : QDateTime::currentDateTimeUtc();
}

AccountService::Reply AccountService::send(const QByteArray &method, const QStringList &path,
                                           const std::optional<QJsonObject> &body) const
{
    if (!configured())
        return {};
    UserDefaults defaults = m_services.defaults;
    HttpClient::Headers headers{{"x-device-id", AccountCredential::deviceId(defaults).toUtf8()}};
    if (const std::optional<QString> token = m_services.vault->get(AccountCredential::accessTokenKey);
        token && !token->isEmpty()) {
        headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toUtf8()));
        ReferralCenter::noteSignIn(defaults, now());
    }
    const KVAPI::Result result =
        KVAPI::send(method, path, body, timeoutSeconds, *m_services.client, m_services.apiURL, headers);
    Reply reply{.status = result.status, .object = {}};
    if (const QJsonDocument document = QJsonDocument::fromJson(result.data); document.isObject())
        reply.object = document.object();
    return reply;
}

void AccountService::sendLater(QObject *receiver, const QByteArray &method, const QStringList &path,
                               const std::optional<QJsonObject> &body, std::function<void(const Reply &)> done) const
{
    QThreadPool::globalInstance()->start(
        [service = *this, target = QPointer(receiver), method, path, body, done = std::move(done)] {
            const Reply reply = service.send(method, path, body);
            // Handed to the application object, which outlives every
            // receiver; whether the receiver still exists is asked there.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [target, done, reply] {
                    if (target)
                        done(reply);
                },
                Qt::QueuedConnection);
        });
}
