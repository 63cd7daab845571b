#include "Net/QtHttpClient.h"

#include "HttpsTestServer.h"
#include "QtPrinters.h"

#include "ResidentMemory.h"
#include "WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QtConcurrent/QtConcurrent>

#include <atomic>
#include <thread>

#include <future>

#include <gtest/gtest.h>

namespace {

// The process's peak resident memory so far, in bytes.
qint64 peakMemoryBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

class UnendingReply : public testing::Test
{
protected:
    // From a worker thread, as the application sends.
    HttpClient::Response get(double timeoutSeconds, double deadlineSeconds = 0)
    {
        return QtConcurrent::run([&] {
                   return client.send(HttpClient::Request{.method = "GET",
                                                          .url = server.url(QStringLiteral("/feed")),
                                                          .headers = {},
                                                          .body = {},
                                                          .timeoutSeconds = timeoutSeconds,
                                                          .bodyFile = {},
                                                          .deadlineSeconds = deadlineSeconds});
               })
            .result();
    }

    HttpsTestServer server;
    QtHttpClient client{server.clientConfiguration()};
};

} // namespace

TEST_F(UnendingReply, AFloodStopsAtTheSizeCapWithMemoryBounded)
{
    HttpsTestServer::Reply flood;
    flood.endlessChunk = QByteArray(64 * 1024, 'x');
    server.enqueue(flood);
    const qint64 before = peakMemoryBytes();
    QElapsedTimer clock;
    clock.start();
    const HttpClient::Response response = get(30);
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.body.isEmpty());
    ASSERT_TRUE(response.transportError);
    EXPECT_EQ(response.transportError->text, QStringLiteral("The reply was larger than 16 MiB, so it was not read."));
    if (residentMemoryIsMeasurable()) {
        EXPECT_LT(peakMemoryBytes() - before, qint64(96) * 1024 * 1024);
    }
}

TEST_F(UnendingReply, ATrickleThatNeverFallsSilentStopsAtTheDeadline)
{
    HttpsTestServer::Reply trickle;
    trickle.endlessChunk = "x";
    trickle.chunkEveryMs = 50; // always well inside the silence time-out
    server.enqueue(trickle);
    QElapsedTimer clock;
    clock.start();
    const HttpClient::Response response = get(5, 2);
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(response.status, 0);
    ASSERT_TRUE(response.transportError);
    EXPECT_EQ(response.transportError->text,
              QStringLiteral("The request took longer than 2 seconds, so it was stopped."));
    EXPECT_TRUE(response.answerLost()); // the request was carried to the server
}

namespace {

// A resolver that never answers, as one behind a DNS server that stays
// silent; `asked` counts the look-ups that began. Its look-ups are let go,
// with no answer, only when the test ends.
class SilentResolver
{
public:
    SilentResolver() = default;
    SilentResolver(const SilentResolver &) = delete;
    SilentResolver &operator=(const SilentResolver &) = delete;
    ~SilentResolver() { m_release.set_value(); }

    QtHttpClient::Lookup lookup() const
    {
        return [asked = asked, released = m_released](const QString &) -> QList<QHostAddress> {
            ++*asked;
            released.wait();
            return {};
        };
    }

    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);

private:
    std::promise<void> m_release;
    std::shared_future<void> m_released = m_release.get_future().share();
};

HttpClient::Request get(const QUrl &url, double timeoutSeconds, double deadlineSeconds = 0)
{
    return HttpClient::Request{.method = "GET",
                               .url = url,
                               .headers = {},
                               .body = {},
                               .timeoutSeconds = timeoutSeconds,
                               .bodyFile = {},
                               .deadlineSeconds = deadlineSeconds};
}

} // namespace

TEST(QtHttpClientLookup, AHostNameIsLookedUpByTheClientAndStillNamedToTheServer)
{
    HttpsTestServer server;
    server.enqueue(HttpsTestServer::reply(200, "hello"));
    QStringList asked;
    QMutex mutex;
    QtHttpClient client(server.clientConfiguration(), [&](const QString &name) {
        QMutexLocker lock(&mutex);
        asked.append(name);
        return QList<QHostAddress>{QHostAddress(QStringLiteral("::2")), QHostAddress::LocalHost};
    });
    QUrl url = server.url(QStringLiteral("/named"));
    url.setHost(QStringLiteral("localhost"));
    const HttpClient::Response response = QtConcurrent::run([&] { return client.send(get(url, 20)); }).result();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "hello");
    EXPECT_EQ(asked, QStringList{QStringLiteral("localhost")});
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].headers.value("host"), "localhost:" + QByteArray::number(server.port()));
}

TEST(QtHttpClientLookup, ALookupThatNeverAnswersEndsTheRequestAtItsDeadlineUnsent)
{
    SilentResolver resolver;
    QtHttpClient client(std::nullopt, resolver.lookup());
    QElapsedTimer clock;
    clock.start();
    const HttpClient::Response response =
        QtConcurrent::run([&] {
            return client.send(get(QUrl(QStringLiteral("https://updates.kestova.test/version.json")), 1, 1));
        }).result();
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(resolver.asked->load(), 1);
    EXPECT_EQ(response.status, 0);
    ASSERT_TRUE(response.transportError);
    EXPECT_EQ(response.transportError->text,
              QStringLiteral("Looking up updates.kestova.test took too long, so nothing was sent."));
    EXPECT_FALSE(response.answerLost()) << "nothing reached a server";
}

TEST(QtHttpClientLookup, QuittingEndsEveryWaitButAWriteWhoseOutcomeMustBeKnown)
{
    HttpsTestServer server;
    HttpsTestServer::Reply slow = HttpsTestServer::reply(200, "recorded");
    slow.delayMs = 1500;
    server.enqueue(slow);
    SilentResolver resolver;
    QtHttpClient client(server.clientConfiguration(), resolver.lookup());

    // A look-up that never answers, and a write the server holds.
    QFuture<HttpClient::Response> lookingUp = QtConcurrent::run(
        [&] { return client.send(get(QUrl(QStringLiteral("https://updates.kestova.test/version.json")), 15)); });
    HttpClient::Request write = get(server.url(QStringLiteral("/write")), 20);
    write.method = "POST";
    write.atQuit = HttpClient::AtQuit::finish;
    QFuture<HttpClient::Response> writing = QtConcurrent::run([&] { return client.send(write); });
    ASSERT_TRUE(waitFor([&] { return *resolver.asked == 1 && server.requests().size() == 1; }));

    client.quit();
    const HttpClient::Response abandoned = lookingUp.result();
    ASSERT_TRUE(abandoned.transportError);
    EXPECT_EQ(abandoned.transportError->text, QStringLiteral("The program is quitting, so the request was stopped."));
    const HttpClient::Response written = writing.result();
    EXPECT_EQ(written.status, 200);
    EXPECT_EQ(written.body, "recorded");

    // After the quit nothing waits any more.
    const HttpClient::Response later =
        QtConcurrent::run([&] { return client.send(get(server.url(QStringLiteral("/later")), 20)); }).result();
    ASSERT_TRUE(later.transportError);
    EXPECT_EQ(later.transportError->text, QStringLiteral("The program is quitting, so the request was stopped."));
    EXPECT_EQ(server.requests().size(), 1);
}
