#include "Net/KVAPI.h"

#include "HttpsTestServer.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

namespace {

HttpsTestServer::Reply reply(int status, const QByteArray &body, const QByteArray &location = {})
{
    HttpsTestServer::Reply reply;
    reply.status = status;
    reply.body = body;
    if (!location.isEmpty())
        reply.headers.append({"Location", location});
    return reply;
}

class KVAPIPost : public testing::Test
{
protected:
    // Posts from a worker thread, as the application does.
    KVAPI::Result post(const QString &apiURL, const QStringList &path, double timeoutSeconds = 20)
    {
        return QtConcurrent::run([&] {
                   return KVAPI::post(path, QJsonObject{{QStringLiteral("kind"), QStringLiteral("video")}},
                                      timeoutSeconds, client, apiURL);
               })
            .result();
    }

    QString base(const QString &path = QString()) const
    {
        QUrl url = server.url();
        url.setPath(path);
        return url.toString();
    }

    HttpsTestServer server;
    QtHttpClient client{server.clientConfiguration()};
};

} // namespace

TEST_F(KVAPIPost, AppendsComponentsAfterTheBasePath)
{
    server.setHandler([](const HttpsTestServer::Request &) { return reply(201, "{\"ok\":true}"); });
    const QString upper = base(QStringLiteral("/api")).replace(QStringLiteral("https"), QStringLiteral("HTTPS"));
    const KVAPI::Result result = post(upper, {QStringLiteral("upload"), QStringLiteral("done")});
    EXPECT_EQ(result.status, 201);
    EXPECT_EQ(result.data, QByteArray("{\"ok\":true}"));
    post(base(), {QStringLiteral("upload"), QStringLiteral("done")});
    post(QStringLiteral(" ") + base(QStringLiteral("/api")), {});

    const QList<HttpsTestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].path(), QByteArray("/api/upload/done"));
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    EXPECT_EQ(requests[0].headers.value("content-type"), QByteArray("application/json"));
    EXPECT_EQ(requests[0].headers.value("accept"), QByteArray("application/json"));
    EXPECT_EQ(QJsonDocument::fromJson(requests[0].body).object().value(u"kind").toString(), QStringLiteral("video"));
    EXPECT_EQ(requests[1].path(), QByteArray("/upload/done"));
    EXPECT_EQ(requests[2].path(), QByteArray("/api"));
}

TEST_F(KVAPIPost, RefusesUnusableAddressesWithoutARequest)
{
    QString plain = base(QStringLiteral("/api"));
    plain.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    for (const QString &address : {plain, QString(), QStringLiteral("  "), QStringLiteral("\n")}) {
        const KVAPI::Result result = post(address, {QStringLiteral("upload")});
        EXPECT_FALSE(result.sent);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.data.isEmpty());
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(KVAPIPost, HandsBackEveryStatusUnchanged)
{
    server.enqueue(reply(404, "{\"error\":\"no such ticket\"}"));
    server.enqueue(reply(500, "down"));
    const KVAPI::Result missing = post(base(), {QStringLiteral("upload")});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.data, QByteArray("{\"error\":\"no such ticket\"}"));
    EXPECT_EQ(post(base(), {QStringLiteral("upload")}).status, 500);
}

TEST_F(KVAPIPost, TimeOutAndRefusedRedirectGiveStatusZero)
{
    HttpsTestServer::Reply silence;
    silence.noAnswer = true;
    server.enqueue(silence);
    const KVAPI::Result silent = post(base(), {QStringLiteral("upload")}, 0.5);
    EXPECT_EQ(silent.status, 0);
    EXPECT_TRUE(silent.data.isEmpty());
    EXPECT_TRUE(silent.sent);
    ASSERT_TRUE(silent.transportError);
    EXPECT_FALSE(silent.transportError->text.isEmpty());

    // A plain-http listener that would see the request if the redirect were
    // followed.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    server.enqueue(reply(307, "moved", "http://127.0.0.1:" + QByteArray::number(plain.serverPort()) + "/plain"));
    const KVAPI::Result downgraded = post(base(), {QStringLiteral("upload")}, 2);
    EXPECT_EQ(downgraded.status, 0);
    EXPECT_TRUE(downgraded.data.isEmpty());
    EXPECT_FALSE(plain.waitForNewConnection(200));
}

TEST(QtHttpClient, UntrustedCertificateGivesStatusZero)
{
    HttpsTestServer server;
    server.enqueue(reply(200, "secret"));
    QtHttpClient systemTrust;
    const HttpClient::Response response =
        QtConcurrent::run([&] {
            return systemTrust.send(HttpClient::Request{
                .method = "GET", .url = server.url(), .headers = {}, .body = {}, .timeoutSeconds = 20});
        }).result();
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.body.isEmpty());
}

TEST_F(KVAPIPost, ExtraHeadersFollowTheJsonOnes)
{
    server.enqueue(reply(200, "{}"));
    const KVAPI::Result result =
        QtConcurrent::run([&] {
            return KVAPI::post({QStringLiteral("v1")}, {}, 20, client, base(), {{"X-App-Version", "1.2.3"}});
        }).result();
    EXPECT_TRUE(result.sent);
    EXPECT_FALSE(result.transportError);
    ASSERT_EQ(server.requests().size(), 1);
    const HttpsTestServer::Request request = server.requests().first();
    EXPECT_EQ(request.headers.value("x-app-version"), QByteArray("1.2.3"));
    EXPECT_EQ(request.headers.value("content-type"), QByteArray("application/json"));
}
