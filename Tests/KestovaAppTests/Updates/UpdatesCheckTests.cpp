#include "Updates/Updates.h"

#include "HttpsTestServer.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"

#include <QTcpServer>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

namespace {

using Outcome = Updates::CheckResult::Outcome;

class UpdatesCheck : public ::testing::Test
{
protected:
    // The check from a worker thread, as the centre makes it, against the
    // test server as a maker host.
    Updates::CheckResult check(const QString &updateURL)
    {
        return QtConcurrent::run([&] { return Updates::check(client, updateURL, hosts, QStringLiteral("1.2")); })
            .result();
    }
    QString manifest() const { return server.url(QStringLiteral("/version.json")).toString(); }

    HttpsTestServer server;
    QtHttpClient client{server.clientConfiguration()};
    const TrustedURL::Hosts hosts{.makers = {QStringLiteral("127.0.0.1")}, .objectStore = QString()};
};

TEST_F(UpdatesCheck, TheManifestJudged)
{
    const QByteArray offer = R"({"version":"1.3","url":"https://127.0.0.1/Kestova-1.3.tar.zst","notes":"New"})";
    struct Case
    {
        const char *name;
        HttpsTestServer::Reply reply;
        Outcome outcome;
    };
    const Case cases[] = {
        {"newer and on a maker host", HttpsTestServer::reply(200, offer), Outcome::Release},
        {"the running version", HttpsTestServer::reply(200, R"({"version":"1.2.0","url":"https://127.0.0.1/a"})"),
         Outcome::NoUpdate},
        {"an archive on another host",
         HttpsTestServer::reply(200, R"({"version":"9","url":"https://evil.example/Kestova-9.tar.zst"})"),
         Outcome::NoUpdate},
        {"no checksum is still an offer", HttpsTestServer::reply(200, R"({"version":"2","url":"https://127.0.0.1/a"})"),
         Outcome::Release},
        {"404", HttpsTestServer::reply(404), Outcome::NoInfo},
        {"500", HttpsTestServer::reply(500, offer), Outcome::Failed},
        {"an empty body", HttpsTestServer::reply(200), Outcome::Failed},
        {"an unsafe version", HttpsTestServer::reply(200, R"({"version":"../../x","url":"https://127.0.0.1/a"})"),
         Outcome::Failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.reply);
        const Updates::CheckResult result = check(manifest());
        EXPECT_EQ(result.outcome, c.outcome) << result.reason.toStdString();
        EXPECT_EQ(result.release.has_value(), c.outcome == Outcome::Release);
    }
    EXPECT_EQ(server.requests().size(), std::size(cases));
    EXPECT_EQ(server.requests().first().method, "GET");
    EXPECT_EQ(server.requests().first().path(), "/version.json");
}

// The manifest is asked only of the maker's hosts over https.
TEST_F(UpdatesCheck, AnUntrustedUpdateAddressSendsNothing)
{
    QUrl plain = server.url(QStringLiteral("/version.json"));
    plain.setScheme(QStringLiteral("http"));
    QUrl other = server.url(QStringLiteral("/version.json"));
    other.setHost(QStringLiteral("localhost"));
    for (const QString &address : {plain.toString(), other.toString(), QStringLiteral("not a url"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        const Updates::CheckResult result = check(address);
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_TRUE(result.reason.startsWith(QStringLiteral("untrusted update address")));
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdatesCheck, NoAnswerFails)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const Updates::CheckResult result = check(QStringLiteral("https://127.0.0.1:%1/version.json").arg(port));
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_FALSE(result.reason.isEmpty());
}

} // namespace
