#include "Transcription/AIClient.h"

#include "HttpsTestServer.h"
#include "MemorySecretBackend.h"
#include "Net/AccountCredential.h"
#include "Net/Keychain.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"
#include "State/AppState.h"
#include "State/AppVersion.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QThread>
#include <QUuid>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace std::chrono_literals;

HttpsTestServer::Reply json(int status, const QByteArray &body)
{
    HttpsTestServer::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

QJsonObject bodyOf(const HttpsTestServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Runs `work` on a worker, as the application does, while the main thread
// keeps its event loop turning.
template <typename Work> auto offMain(Work work)
{
    QFuture<decltype(work())> future = QtConcurrent::run(work);
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }, 120000));
    return future.result();
}

class AIClientTest : public testing::Test
{
protected:
    AIClient client(const QString &apiURL)
    {
        return AIClient(AIClient::Options{
            .http = &http,
            .apiURL = apiURL,
            .auth = [this] { return AccountCredential::fields(vault, defaults()); },
            .writingStyle = [this] { return style; },
            .pollInterval = 100ms,
            .batchDeadline = 60s,
        });
    }
    AIClient client() { return client(base()); }

    UserDefaults defaults() const { return UserDefaults::forApplication(home.configHome(), QStringLiteral("app")); }
    QString base() const { return server.url(QStringLiteral("/api")).toString(); }

    AIClient::MomentsResult search(const AIClient &ai, AIRequest::Mode mode, const std::function<void()> &onQueued = {},
                                   std::stop_token stop = {}) const
    {
        return offMain([&] {
            return ai.moments(QStringLiteral("2026-03-04_0915"), QStringLiteral("PROMPT"),
                              {QStringLiteral("1: \"A\" 0:00-0:10")}, QStringLiteral("funny"), mode, onQueued, stop);
        });
    }

    TempHome home;
    HttpsTestServer server;
    QtHttpClient http{server.clientConfiguration()};
    MemorySecretBackend secrets;
    Keychain vault{secrets};
    std::optional<QString> style;
};

const QByteArray resultReply = R"({"result":{"clips":[{"id":"1"}]}})";
const QByteArray resultFile = R"({"structured_output":{"clips":[{"id":"1"}]}})";

TEST_F(AIClientTest, SendsCompactBodiesWithTheCredentialAndHeaders)
{
    ASSERT_TRUE(vault.set(QStringLiteral("tok-1"), QStringLiteral("account.accessToken")));
    style = QStringLiteral("  Dry and short.  ");
    server.enqueue(json(200, resultReply));
    server.enqueue(json(200, resultReply));

    const AIClient ai = client();
    EXPECT_EQ(std::get<QByteArray>(search(ai, AIRequest::Mode::Now)), resultFile);
    ASSERT_TRUE(vault.remove(QStringLiteral("account.accessToken")));
    EXPECT_EQ(std::get<QByteArray>(search(ai, AIRequest::Mode::Batch)), resultFile);

    const QList<HttpsTestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    const HttpsTestServer::Request &first = requests[0];
    EXPECT_EQ(first.method, QByteArray("POST"));
    EXPECT_EQ(first.path(), QByteArray("/api/v1/ai/moments"));
    EXPECT_EQ(first.headers.value("content-type"), QByteArray("application/json"));
    EXPECT_EQ(first.headers.value("accept"), QByteArray("application/json"));
    EXPECT_EQ(first.headers.value("x-app-version"), AppVersion::current().toUtf8());
    EXPECT_EQ(first.body, QJsonDocument(bodyOf(first)).toJson(QJsonDocument::Compact));

    const QString deviceId = defaults().stringValue(AccountCredential::deviceIdKey).value_or(QString());
    EXPECT_FALSE(QUuid::fromString(deviceId).isNull());
    EXPECT_EQ(bodyOf(first), (QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("tok-1")},
                                          {QStringLiteral("deviceId"), deviceId},
                                          {QStringLiteral("writing_style"), QStringLiteral("Dry and short.")},
                                          {QStringLiteral("recording"), QStringLiteral("2026-03-04_0915")},
                                          {QStringLiteral("prompt"), QStringLiteral("PROMPT")},
                                          {QStringLiteral("mode"), QStringLiteral("now")},
                                          {QStringLiteral("exclude"), QJsonArray{QStringLiteral("1: \"A\" 0:00-0:10")}},
                                          {QStringLiteral("instruction"), QStringLiteral("funny")},
                                          {QStringLiteral("appVersion"), AppVersion::current()}}));
    // The same device, no token once it is gone.
    const QJsonObject second = bodyOf(requests[1]);
    EXPECT_EQ(second.value(u"deviceId").toString(), deviceId);
    EXPECT_FALSE(second.contains(u"accessToken"));
    EXPECT_EQ(second.value(u"mode").toString(), QStringLiteral("batch"));
}

TEST_F(AIClientTest, AVaultThatCannotBeReadLeavesTheTokenOut)
{
    secrets.setFailReads(true);
    const QJsonObject fields = AccountCredential::fields(vault, defaults());
    EXPECT_FALSE(fields.contains(u"accessToken"));
    EXPECT_FALSE(fields.value(u"deviceId").toString().isEmpty());
}

TEST_F(AIClientTest, UnusableAddressesSendNothing)
{
    QString plain = base();
    plain.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    for (const QString &address : {plain, QString(), QStringLiteral("  \t ")}) {
        SCOPED_TRACE(address.toStdString());
        const AIClient ai = client(address);
        EXPECT_EQ(std::get<AIError>(search(ai, AIRequest::Mode::Now)),
                  AIError::missingAddress());
        EXPECT_FALSE(ai.hasAddress());
        EXPECT_EQ(std::get<AIError>(offMain([&] { return ai.style(QStringLiteral("d"), std::nullopt); })).details,
                  QStringLiteral("no API URL configured"));
    }
    EXPECT_TRUE(server.requests().isEmpty());

    server.enqueue(json(200, resultReply));
    EXPECT_TRUE(std::holds_alternative<QByteArray>(
        search(client(QStringLiteral(" \t") + base() + u' '), AIRequest::Mode::Now)));
}

TEST_F(AIClientTest, PromptLimitInCharacters)
{
    server.setHandler([](const HttpsTestServer::Request &) { return json(200, resultReply); });
    const AIClient ai = client();
    const auto send = [&](qsizetype characters) {
        // "é" as two code points is one character.
        const QString prompt = QStringLiteral("e\u0301").repeated(characters);
        return offMain([&] { return ai.moments(QStringLiteral("s"), prompt, {}, std::nullopt, AIRequest::Mode::Now); });
    };
    EXPECT_TRUE(std::holds_alternative<QByteArray>(send(AIRequest::maxPromptChars)));
    EXPECT_EQ(std::get<AIError>(send(AIRequest::maxPromptChars + 1)),
              (AIError{AIError::Kind::TooLarge, QStringLiteral("prompt 900001 chars")}));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(AIClientTest, RepliesThatAreNotQueuedAreFinishedAtOnce)
{
    std::atomic<int> queued = 0;
    server.enqueue(json(200, resultReply));
    server.enqueue(json(202, R"({"nobatch":true})"));
    server.enqueue(json(202, R"({"batchId":"b1"})"));
    const AIClient ai = client();
    EXPECT_EQ(std::get<QByteArray>(search(ai, AIRequest::Mode::Batch, [&] { ++queued; })), resultFile);
    EXPECT_TRUE(std::get<AIError>(search(ai, AIRequest::Mode::Batch, [&] {
                    ++queued;
                })).details.startsWith(QStringLiteral("reply without a clip list: ")));
    EXPECT_TRUE(std::get<AIError>(search(ai, AIRequest::Mode::Now, [&] {
                    ++queued;
                })).details.startsWith(QStringLiteral("reply without a clip list: ")));
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(AIClientTest, QueuedBatchIsPolledUntilDone)
{
    ASSERT_TRUE(vault.set(QStringLiteral("tok"), QStringLiteral("account.accessToken")));
    server.enqueue(json(202, R"({"batchId":"b1"})"));
    server.enqueue(json(200, R"({"status":"running"})"));
    server.enqueue(json(503, "busy"));
    server.enqueue(json(200, R"({"status":"done","result":{"clips":[{"id":"1"}]}})"));

    std::atomic<int> queued = 0;
    std::atomic<bool> onMain = false;
    const AIClient ai = client();
    EXPECT_EQ(std::get<QByteArray>(search(ai, AIRequest::Mode::Batch,
                                          [&] {
                                              ++queued;
                                              onMain = QThread::currentThread() == qApp->thread();
                                              // The first poll waits for this to return.
                                              EXPECT_EQ(server.requests().size(), 1);
                                          })),
              resultFile);
    EXPECT_EQ(queued, 1);
    EXPECT_TRUE(onMain);

    const QList<HttpsTestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(requests[i].path(), QByteArray("/api/v1/ai/moments/poll"));
        EXPECT_EQ(bodyOf(requests[i]),
                  (QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("tok")},
                               {QStringLiteral("deviceId"), bodyOf(requests[0]).value(u"deviceId")},
                               {QStringLiteral("batchId"), QStringLiteral("b1")}}));
    }
}

TEST_F(AIClientTest, FailedBatchIsLoggedAndSearchedAgainNow)
{
    server.enqueue(json(202, R"({"batchId":"b7"})"));
    server.enqueue(json(200, R"({"status":"failed","error":"model overloaded"})"));
    server.enqueue(json(200, resultReply));
    std::atomic<int> queued = 0;
    EXPECT_EQ(std::get<QByteArray>(search(client(), AIRequest::Mode::Batch, [&] { ++queued; })), resultFile);
    EXPECT_EQ(queued, 1);

    const QList<HttpsTestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[2].path(), QByteArray("/api/v1/ai/moments"));
    EXPECT_EQ(bodyOf(requests[2]).value(u"mode").toString(), QStringLiteral("now"));
    EXPECT_EQ(bodyOf(requests[2]).value(u"instruction").toString(), QStringLiteral("funny"));

    const QByteArray log = readFile(AppState::shared().root + QStringLiteral("/ai-errors.log"));
    EXPECT_EQ(log.count("] other\n"), 1);
    EXPECT_TRUE(log.endsWith("] other\nbatch b7 failed: model overloaded\n\n")) << log.toStdString();
}

TEST_F(AIClientTest, PendingPastTheDeadlineSearchesAgainNow)
{
    server.setHandler([](const HttpsTestServer::Request &request) {
        if (request.path().endsWith("/poll"))
            return json(200, R"({"status":"pending"})");
        if (bodyOf(request).value(u"mode").toString() == u"batch")
            return json(202, R"({"batchId":"b1"})");
        return json(200, resultReply);
    });
    AIClient::Options options{
        .http = &http,
        .apiURL = base(),
        .auth = [] { return QJsonObject(); },
        .writingStyle = [] { return std::optional<QString>(); },
        .pollInterval = 50ms,
        .batchDeadline = 400ms,
    };
    EXPECT_EQ(std::get<QByteArray>(search(AIClient(options), AIRequest::Mode::Batch)), resultFile);

    const QList<HttpsTestServer::Request> requests = server.requests();
    ASSERT_GE(requests.size(), 3);
    EXPECT_EQ(bodyOf(requests.last()).value(u"mode").toString(), QStringLiteral("now"));
    for (int i = 1; i + 1 < requests.size(); ++i)
        EXPECT_TRUE(requests[i].path().endsWith("/poll"));
}

TEST_F(AIClientTest, APollThatFailsOtherwiseEndsTheSearch)
{
    server.enqueue(json(202, R"({"batchId":"b1"})"));
    server.enqueue(json(404, "gone"));
    EXPECT_EQ(std::get<AIError>(search(client(), AIRequest::Mode::Batch)),
              (AIError{AIError::Kind::Other, QStringLiteral("HTTP 404 gone")}));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(AIClientTest, WaitingBetweenPollsCanBeCancelled)
{
    server.enqueue(json(202, R"({"batchId":"b1"})"));
    AIClient::Options options{
        .http = &http,
        .apiURL = base(),
        .auth = [] { return QJsonObject(); },
        .writingStyle = [] { return std::optional<QString>(); },
        .pollInterval = 3600s,
    };
    std::stop_source stop;
    const AIClient::MomentsResult result = search(
        AIClient(options), AIRequest::Mode::Batch, [&] { stop.request_stop(); }, stop.get_token());
    EXPECT_TRUE(std::holds_alternative<AIClient::Cancelled>(result));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(AIClientTest, TransportFailures)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const AIError refused =
        std::get<AIError>(search(client(QStringLiteral("https://127.0.0.1:%1/api").arg(port)), AIRequest::Mode::Now));
    EXPECT_EQ(refused.kind, AIError::Kind::Offline);
    EXPECT_TRUE(refused.details.startsWith(QStringLiteral("URLError -1004 "))) << refused.details.toStdString();

    HttpsTestServer::Reply silence;
    silence.noAnswer = true;
    server.enqueue(silence);
    const AIClient ai = client();
    const AIError late = std::get<AIError>(offMain([&] {
        return ai.post({QStringLiteral("v1"), QStringLiteral("ai"), QStringLiteral("style")}, {}, 0.5);
    }));
    EXPECT_EQ(late.kind, AIError::Kind::Server);
    EXPECT_TRUE(late.details.startsWith(QStringLiteral("URLError -"))) << late.details.toStdString();

    EXPECT_EQ(AIClient::transportError({QNetworkReply::HostNotFoundError, QStringLiteral("h")}),
              (AIError{AIError::Kind::Offline, QStringLiteral("URLError -1003 h")}));
    EXPECT_EQ(AIClient::transportError({QNetworkReply::UnknownNetworkError, QStringLiteral("u")}).kind,
              AIError::Kind::Offline);
    EXPECT_EQ(AIClient::transportError({QNetworkReply::TimeoutError, QStringLiteral("t")}),
              (AIError{AIError::Kind::Server, QStringLiteral("URLError -1001 t")}));
    EXPECT_EQ(AIClient::transportError({QNetworkReply::SslHandshakeFailedError, QStringLiteral("tls")}),
              (AIError{AIError::Kind::Server, QStringLiteral("tls")}));
}

TEST_F(AIClientTest, StyleRequestAndReplies)
{
    server.enqueue(json(200, R"({"style":"  Warm, plain.  "})"));
    server.enqueue(json(200, R"({"style":" \n "})"));
    server.enqueue(json(200, R"({"other":1})"));
    server.enqueue(json(429, "slow down"));
    const AIClient ai = client();
    const auto style = [&](const std::optional<QString> &examples) {
        return offMain([&] { return ai.style(QString(4100, u'd') + u' ', examples); });
    };
    EXPECT_EQ(std::get<QString>(style(QStringLiteral("\n ") + QString(4500, u'e'))),
              QStringLiteral("  Warm, plain.  "));
    const AIError unreadable{AIError::Kind::Other, QStringLiteral("style reply unreadable")};
    EXPECT_EQ(std::get<AIError>(style(QStringLiteral("   "))), unreadable);
    EXPECT_EQ(std::get<AIError>(style(std::nullopt)), unreadable);
    EXPECT_EQ(std::get<AIError>(style(std::nullopt)),
              (AIError{AIError::Kind::Server, QStringLiteral("HTTP 429 slow down")}));

    const QList<HttpsTestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].path(), QByteArray("/api/v1/ai/style"));
    const QJsonObject first = bodyOf(requests[0]);
    EXPECT_EQ(first.value(u"draft").toString(), QString(4000, u'd'));
    EXPECT_EQ(first.value(u"examples").toString(), QString(4000, u'e'));
    EXPECT_FALSE(bodyOf(requests[1]).contains(u"examples"));
}

TEST_F(AIClientTest, PostRewriteRequestAndReplies)
{
    style = QString(5000, u's');
    server.enqueue(json(200, R"({"hook":"New hook","body":"","cta":"Follow","x_variant":7})"));
    server.enqueue(json(200, R"({"hook":"only"})"));
    SocialPost post{.id = QStringLiteral("p1"),
                    .type = SocialPost::Kind::HowTo,
                    .hook = QStringLiteral("Hook"),
                    .body = QStringLiteral("Body"),
                    .xVariant = QStringLiteral("Short")};
    const AIClient ai = client();
    EXPECT_EQ(std::get<AIClient::PostRewrite>(offMain([&] { return ai.rewritePost(post, QStringLiteral("shorter")); })),
              (AIClient::PostRewrite{QStringLiteral("New hook"), QString(), QStringLiteral("Follow"), std::nullopt}));
    style.reset();
    EXPECT_EQ(std::get<AIError>(offMain([&] { return ai.rewritePost(post, QStringLiteral("angle")); })),
              (AIError{AIError::Kind::Other, QStringLiteral("rewrite reply unreadable")}));

    const QList<HttpsTestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path(), QByteArray("/api/v1/ai/post-rewrite"));
    const QJsonObject first = bodyOf(requests[0]);
    EXPECT_EQ(first.value(u"post").toObject(), (QJsonObject{{QStringLiteral("type"), QStringLiteral("how_to")},
                                                            {QStringLiteral("hook"), QStringLiteral("Hook")},
                                                            {QStringLiteral("body"), QStringLiteral("Body")},
                                                            {QStringLiteral("x_variant"), QStringLiteral("Short")}}));
    EXPECT_EQ(first.value(u"mode").toString(), QStringLiteral("shorter"));
    EXPECT_EQ(first.value(u"writing_style").toString(), QString(5000, u's'));
    EXPECT_FALSE(bodyOf(requests[1]).contains(u"writing_style"));
}

TEST_F(AIClientTest, BrandTurn)
{
    server.enqueue(json(200, R"({"reply":"Tell me more.","done":false})"));
    server.enqueue(json(200, R"({"reply":1})"));
    const AIClient ai = client();
    const QList<AIRequest::BrandMessage> messages = {{QStringLiteral("user"), QStringLiteral("Hi")}};
    EXPECT_EQ(std::get<AIRequest::BrandReply>(offMain([&] { return ai.brand(messages, std::nullopt); })).reply,
              QStringLiteral("Tell me more."));
    EXPECT_EQ(std::get<AIError>(offMain([&] { return ai.brand(messages, std::nullopt); })).kind, AIError::Kind::Other);
    const QList<HttpsTestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path(), QByteArray("/api/v1/ai/brand"));
    EXPECT_EQ(bodyOf(requests[0]).value(u"messages").toArray().size(), 1);
}

} // namespace
