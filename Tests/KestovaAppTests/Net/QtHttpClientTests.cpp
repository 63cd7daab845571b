#include "Net/QtHttpClient.h"

#include "HttpsTestServer.h"
#include "QtPrinters.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtConcurrent/QtConcurrent>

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
    EXPECT_LT(peakMemoryBytes() - before, qint64(96) * 1024 * 1024);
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
