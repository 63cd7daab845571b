#include "AccountServiceFake.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

HttpsTestServer::Reply json(int status, const QJsonObject &body)
{
    HttpsTestServer::Reply reply = HttpsTestServer::reply(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return reply;
}

bool isDate(const QJsonValue &value)
{
    static const QRegularExpression format(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));
    return value.isString() && format.match(value.toString()).hasMatch();
}

bool isSettingsBody(const QJsonObject &body)
{
    if (body.size() != 2 || !isDate(body.value(u"updatedAt")) || !body.value(u"data").isObject())
        return false;
    const QJsonObject data = body.value(u"data").toObject();
    if (data.size() != 2 || data.value(u"schema") != QJsonValue(1) || !data.value(u"files").isObject())
        return false;
    const QJsonObject files = data.value(u"files").toObject();
    return std::all_of(files.begin(), files.end(), [](const QJsonValue &text) { return text.isString(); });
}

bool isInviteBody(const QJsonObject &body)
{
    const QJsonArray emails = body.value(u"emails").toArray();
    const bool emailsRight =
        body.value(u"emails").isArray() && !emails.isEmpty() && emails.size() <= 10 &&
        std::all_of(emails.begin(), emails.end(), [](const QJsonValue &e) { return e.isString(); });
    const bool noteRight =
        !body.contains(u"note") || (body.value(u"note").isString() && !body.value(u"note").toString().isEmpty());
    return emailsRight && body.value(u"name").isString() && noteRight &&
           body.size() == (body.contains(u"note") ? 3 : 2);
}

} // namespace

AccountServiceFake::AccountServiceFake(std::optional<QString> token) : m_token(std::move(token))
{
    m_referrals = QJsonObject{{QStringLiteral("link"), QStringLiteral("https://kestova.app/r/ana-7Q2")}};
    m_server.setHandler([this](const HttpsTestServer::Request &request) { return handle(request); });
}

void AccountServiceFake::setSettings(const std::optional<QJsonObject> &data, const std::optional<QString> &updatedAt)
{
    QMutexLocker lock(&m_mutex);
    m_data = data;
    m_updatedAt = updatedAt;
}

std::optional<QJsonObject> AccountServiceFake::settingsData() const
{
    QMutexLocker lock(&m_mutex);
    return m_data;
}

std::optional<QString> AccountServiceFake::settingsUpdatedAt() const
{
    QMutexLocker lock(&m_mutex);
    return m_updatedAt;
}

void AccountServiceFake::setKeepsItsCopy(bool keeps)
{
    QMutexLocker lock(&m_mutex);
    m_keepsItsCopy = keeps;
}

void AccountServiceFake::setReferrals(const QJsonObject &status)
{
    QMutexLocker lock(&m_mutex);
    m_referrals = status;
}

void AccountServiceFake::setInviteOutcomes(const QMap<QString, QString> &outcomes, int remainingThisMonth)
{
    QMutexLocker lock(&m_mutex);
    m_outcomes = outcomes;
    m_remaining = remainingThisMonth;
}

void AccountServiceFake::script(Operation operation, const HttpsTestServer::Reply &reply, int times)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < times; ++i)
        m_scripted[operation].append(reply);
}

std::optional<AccountServiceFake::Operation>
AccountServiceFake::operation(const HttpsTestServer::Request &request) const
{
    const QByteArray path = request.path();
    if (path == "/v1/settings" && request.method == "GET")
        return Operation::getSettings;
    if (path == "/v1/settings" && request.method == "PUT")
        return Operation::putSettings;
    if (path == "/v1/referrals" && request.method == "GET")
        return Operation::getReferrals;
    if (path == "/v1/referrals/prompted" && request.method == "POST")
        return Operation::prompted;
    if (path == "/v1/referrals/invite" && request.method == "POST")
        return Operation::invite;
    return std::nullopt;
}

QList<HttpsTestServer::Request> AccountServiceFake::requests(Operation wanted) const
{
    QList<HttpsTestServer::Request> found;
    for (const HttpsTestServer::Request &request : m_server.requests()) {
        if (operation(request) == wanted)
            found.append(request);
    }
    return found;
}

bool AccountServiceFake::headersRight(const HttpsTestServer::Request &request, bool withBody) const
{
    const QByteArray authorization = request.headers.value("authorization");
    const bool tokenRight =
        m_token ? authorization == "Bearer " + m_token->toUtf8() : !request.headers.contains("authorization");
    const bool typeRight = withBody ? request.headers.value("content-type") == "application/json"
                                    : !request.headers.contains("content-type") && request.body.isEmpty();
    return request.headers.value("accept") == "application/json" &&
           !request.headers.value("x-device-id").trimmed().isEmpty() && tokenRight && typeRight;
}

QByteArray AccountServiceFake::settingsReply() const
{
    QJsonObject reply{{QStringLiteral("data"), m_data.value_or(QJsonObject())}};
    if (m_updatedAt)
        reply.insert(QStringLiteral("updatedAt"), *m_updatedAt);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

HttpsTestServer::Reply AccountServiceFake::handle(const HttpsTestServer::Request &request)
{
    QMutexLocker lock(&m_mutex);
    const std::optional<Operation> known = operation(request);
    const bool withBody = known == Operation::putSettings || known == Operation::prompted || known == Operation::invite;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    const QJsonObject body = document.object();
    bool shapeRight = !withBody || (error.error == QJsonParseError::NoError && document.isObject());
    if (known == Operation::putSettings)
        shapeRight = shapeRight && isSettingsBody(body);
    if (known == Operation::prompted)
        shapeRight = shapeRight && body.isEmpty();
    if (known == Operation::invite)
        shapeRight = shapeRight && isInviteBody(body);
    if (!known || !headersRight(request, withBody) || !shapeRight) {
        ADD_FAILURE() << "Account service fake: bad request " << request.method.toStdString() << ' '
                      << request.target.toStdString() << ' ' << request.body.toStdString();
        return HttpsTestServer::reply(400);
    }
    if (QList<HttpsTestServer::Reply> &scripted = m_scripted[*known]; !scripted.isEmpty())
        return scripted.takeFirst();

    switch (*known) {
    case Operation::getSettings:
        if (!m_data)
            return HttpsTestServer::reply(404);
        return HttpsTestServer::reply(200, settingsReply());
    case Operation::putSettings:
        if (m_keepsItsCopy && m_data)
            return HttpsTestServer::reply(409, settingsReply());
        m_data = body.value(u"data").toObject();
        m_updatedAt = body.value(u"updatedAt").toString();
        return json(200, QJsonObject{{QStringLiteral("updatedAt"), *m_updatedAt}});
    case Operation::getReferrals:
        return json(200, m_referrals);
    case Operation::prompted: {
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        m_referrals.insert(QStringLiteral("promptedAt"), now);
        return json(200, QJsonObject{{QStringLiteral("promptedAt"), now}});
    }
    case Operation::invite: {
        QJsonArray results;
        for (const QJsonValue &email : body.value(u"emails").toArray()) {
            const QString address = email.toString().toLower();
            results.append(QJsonObject{{QStringLiteral("email"), address},
                                       {QStringLiteral("status"), m_outcomes.value(address, QStringLiteral("sent"))}});
        }
        return json(200, QJsonObject{{QStringLiteral("results"), results},
                                     {QStringLiteral("remainingThisMonth"), m_remaining}});
    }
    }
    return HttpsTestServer::reply(404);
}
