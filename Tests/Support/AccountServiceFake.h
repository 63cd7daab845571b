#pragma once

#include "HttpsTestServer.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <optional>

// The maker's account service behind HttpsTestServer: the user's settings
// copy (GET and PUT /v1/settings) and referrals (GET /v1/referrals, POST
// /v1/referrals/prompted and /v1/referrals/invite). Every request is checked
// as this application must speak to it: the method and path, "Accept" JSON,
// a device id, the bearer token exactly when one is expected, a JSON
// "Content-Type" exactly when there is a body, and the body's shape; anything
// else fails the running test and is answered 400.
class AccountServiceFake
{
public:
    enum class Operation { getSettings, putSettings, getReferrals, prompted, invite };

    explicit AccountServiceFake(std::optional<QString> token = QStringLiteral("account-token-5d1e"));

    HttpsTestServer &server() { return m_server; }
    QString apiURL() const { return m_server.url(QStringLiteral("/")).toString(); }
    std::optional<QString> token() const { return m_token; }

    // The settings copy held: its "data" (none: GET is answered 404) and
    // "updatedAt" (none: left out of replies). A PUT answered 200 stores the
    // body's own.
    void setSettings(const std::optional<QJsonObject> &data, const std::optional<QString> &updatedAt);
    std::optional<QJsonObject> settingsData() const;
    std::optional<QString> settingsUpdatedAt() const;
    // PUTs are answered 409 with the copy held, which stays.
    void setKeepsItsCopy(bool keeps);

    // The reply body of GET /v1/referrals (200).
    void setReferrals(const QJsonObject &status);
    // POST invite: the outcome code per address (lower-cased); "sent" for
    // any other, and the reply's "remainingThisMonth".
    void setInviteOutcomes(const QMap<QString, QString> &outcomes, int remainingThisMonth);

    // The next `times` requests of `operation` (checked as usual) get `reply`.
    void script(Operation operation, const HttpsTestServer::Reply &reply, int times = 1);

    QList<HttpsTestServer::Request> requests(Operation operation) const;
    int requestCount() const { return int(m_server.requests().size()); }

private:
    HttpsTestServer::Reply handle(const HttpsTestServer::Request &request);
    std::optional<Operation> operation(const HttpsTestServer::Request &request) const;
    bool headersRight(const HttpsTestServer::Request &request, bool withBody) const;
    QByteArray settingsReply() const;

    mutable QMutex m_mutex;
    std::optional<QString> m_token;
    std::optional<QJsonObject> m_data;
    std::optional<QString> m_updatedAt;
    bool m_keepsItsCopy = false;
    QJsonObject m_referrals;
    QMap<QString, QString> m_outcomes;
    int m_remaining = 30;
    QMap<Operation, QList<HttpsTestServer::Reply>> m_scripted;
    HttpsTestServer m_server;
};
