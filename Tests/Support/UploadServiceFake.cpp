#include "UploadServiceFake.h"

#include <QJsonDocument>
#include <QMutexLocker>

#include <gtest/gtest.h>

namespace {

// What the HTTP stack itself sends with every request; anything beyond
// these came from the application.
const QList<QByteArray> transportHeaders{
    "host", "content-length", "connection", "accept-encoding", "accept-language", "user-agent"};

} // namespace

UploadServiceFake::UploadServiceFake(std::optional<QString> token) : m_token(std::move(token))
{
    m_server.setKeptBodyBytes(1024 * 1024);
    m_server.setHandler([this](const HttpsTestServer::Request &request) { return handle(request); });
}

void UploadServiceFake::setTicketHeaders(const QJsonObject &headers)
{
    QMutexLocker lock(&m_mutex);
    m_ticketHeaders = headers;
}

void UploadServiceFake::scriptTicket(const HttpsTestServer::Reply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_ticketReply = reply;
}

void UploadServiceFake::setPutStatus(int status)
{
    QMutexLocker lock(&m_mutex);
    m_putStatus = status;
}

void UploadServiceFake::setReleaseStatus(int status)
{
    QMutexLocker lock(&m_mutex);
    m_releaseStatus = status;
}

QString UploadServiceFake::publicURL(int n)
{
    return QStringLiteral("https://media.kestova.test/reels/%1.mp4").arg(n);
}

QList<HttpsTestServer::Request> UploadServiceFake::matching(const QByteArray &method, const QByteArray &prefix) const
{
    QList<HttpsTestServer::Request> found;
    for (const HttpsTestServer::Request &request : m_server.requests()) {
        if (request.method == method && request.path().startsWith(prefix) &&
            (prefix != "/v1/upload" || request.path() == prefix))
            found.append(request);
    }
    return found;
}

QList<HttpsTestServer::Request> UploadServiceFake::tickets() const
{
    return matching("POST", "/v1/upload");
}

QList<HttpsTestServer::Request> UploadServiceFake::puts() const
{
    return matching("PUT", "/put/");
}

QList<HttpsTestServer::Request> UploadServiceFake::releases() const
{
    return matching("POST", "/v1/upload/done");
}

HttpsTestServer::Reply UploadServiceFake::handle(const HttpsTestServer::Request &request)
{
    QMutexLocker lock(&m_mutex);
    const QByteArray path = request.path();
    if (request.method == "PUT" && path.startsWith("/put/")) {
        QMap<QByteArray, QByteArray> sent;
        for (auto it = request.headers.begin(); it != request.headers.end(); ++it) {
            if (!transportHeaders.contains(it.key()))
                sent.insert(it.key(), it.value());
        }
        // A ticket whose headers are not all text has none that count.
        QMap<QByteArray, QByteArray> expected;
        for (auto it = m_ticketHeaders.begin(); it != m_ticketHeaders.end(); ++it) {
            if (!it.value().isString()) {
                expected.clear();
                break;
            }
            if (it.key().toLower() != u"content-length")
                expected.insert(it.key().toLower().toUtf8(), it.value().toString().toUtf8());
        }
        if (sent != expected) {
            ADD_FAILURE() << "Upload fake: the PUT's own headers are "
                          << QList<QByteArray>(sent.keyBegin(), sent.keyEnd()).join(", ").toStdString();
        }
        return HttpsTestServer::reply(m_putStatus);
    }

    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const bool json = request.headers.value("content-type") == "application/json";
    const bool bare = !request.headers.contains("authorization") && !request.headers.contains("x-device-id") &&
                      !body.contains(u"deviceId");
    const bool tokenRight = m_token ? body.value(u"accessToken") == *m_token : !body.contains(u"accessToken");
    if (request.method != "POST" || !json || !bare || !tokenRight) {
        ADD_FAILURE() << "Upload fake: bad request " << request.method.toStdString() << ' ' << path.toStdString() << ' '
                      << request.body.toStdString();
        return HttpsTestServer::reply(400);
    }
    if (!m_token)
        return HttpsTestServer::reply(401);
    if (path == "/v1/upload") {
        const QStringList keys = body.keys();
        const bool image = body.value(u"contentType") == QStringLiteral("image/png");
        if (body.value(u"size").toInteger() < 1 || keys.size() != (image ? 3 : 2)) {
            ADD_FAILURE() << "Upload fake: bad ticket request " << request.body.toStdString();
            return HttpsTestServer::reply(400);
        }
        if (m_ticketReply)
            return *std::exchange(m_ticketReply, std::nullopt);
        const int n = ++m_tickets;
        const QJsonObject ticket{
            {QStringLiteral("uploadURL"), m_server.url(QStringLiteral("/put/%1").arg(n)).toString()},
            {QStringLiteral("url"), publicURL(n)},
            {QStringLiteral("headers"), m_ticketHeaders}};
        return HttpsTestServer::reply(200, QJsonDocument(ticket).toJson(QJsonDocument::Compact));
    }
    if (path == "/v1/upload/done") {
        if (!body.value(u"url").isString() || body.size() != 2) {
            ADD_FAILURE() << "Upload fake: bad release " << request.body.toStdString();
            return HttpsTestServer::reply(400);
        }
        return HttpsTestServer::reply(m_releaseStatus);
    }
    ADD_FAILURE() << "Upload fake: unknown path " << path.toStdString();
    return HttpsTestServer::reply(404);
}
