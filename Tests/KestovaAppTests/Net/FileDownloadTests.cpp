// QtHttpClient's download into a file, against the loopback test server.

#include "HttpsTestServer.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

namespace {

class FileDownload : public ::testing::Test
{
protected:
    HttpClient::DownloadResult download(const QUrl &url, qint64 maxBytes = 0)
    {
        hops.clear();
        fractions.clear();
        HttpClient::Download request{
            .url = url,
            .destination = destination,
            .allowHop =
                [this](const QUrl &target) {
                    QMutexLocker lock(&mutex);
                    hops.append(target);
                    return target.host() == QStringLiteral("127.0.0.1") || target.host() == QStringLiteral("localhost");
                },
            .progress =
                [this](double fraction) {
                    QMutexLocker lock(&mutex);
                    fractions.append(fraction);
                },
            .maxBytes = maxBytes,
        };
        return QtConcurrent::run([&] { return client.download(request); }).result();
    }
    static HttpsTestServer::Reply redirect(const QUrl &to)
    {
        HttpsTestServer::Reply reply = HttpsTestServer::reply(302);
        reply.headers.append({"Location", to.toEncoded()});
        return reply;
    }

    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("Kestova-1.4.tar.zst"));
    HttpsTestServer server;
    QtHttpClient client{server.clientConfiguration()};
    QMutex mutex;
    QList<QUrl> hops;
    QList<double> fractions;
};

TEST_F(FileDownload, ARedirectBetweenTrustedHostsArrivesWithProgress)
{
    QUrl second = server.url(QStringLiteral("/archive"));
    second.setHost(QStringLiteral("localhost"));
    const QByteArray body(5 * 1024 * 1024 + 7, 'k');
    server.enqueue(redirect(second));
    server.enqueue(HttpsTestServer::reply(200, body));

    const HttpClient::DownloadResult result = download(server.url(QStringLiteral("/start")));
    EXPECT_EQ(result.status, 200);
    EXPECT_FALSE(result.transportError || result.refusedHop || result.fileError || result.tooLarge);
    EXPECT_EQ(readFile(destination), body);
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral(".part")));
    EXPECT_EQ(hops, QList<QUrl>{second});
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_TRUE(std::is_sorted(fractions.cbegin(), fractions.cend()));
    EXPECT_LE(fractions.last(), 1.0);
    EXPECT_GT(fractions.last(), 0.99);
}

TEST_F(FileDownload, ARedirectToAnUntrustedHostIsRefusedAndNamed)
{
    writeFile(destination, "earlier");
    const QUrl elsewhere(QStringLiteral("https://127.0.0.2:9/Kestova-1.4.tar.zst"));
    server.enqueue(redirect(elsewhere));
    const HttpClient::DownloadResult result = download(server.url(QStringLiteral("/start")));
    EXPECT_EQ(result.refusedHop, elsewhere);
    EXPECT_EQ(readFile(destination), "earlier");
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral(".part")));
    EXPECT_EQ(server.requests().size(), 1) << "nothing was asked of the other host";
}

TEST_F(FileDownload, AFailingStatusLeavesAnEarlierFile)
{
    writeFile(destination, "earlier");
    server.enqueue(HttpsTestServer::reply(404, "not here"));
    const HttpClient::DownloadResult result = download(server.url(QStringLiteral("/gone")));
    EXPECT_EQ(result.status, 404);
    EXPECT_EQ(readFile(destination), "earlier");
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral(".part")));
}

TEST_F(FileDownload, NoLengthNoProgressAndTooMuchIsCut)
{
    HttpsTestServer::Reply unannounced = HttpsTestServer::reply(200, QByteArray(300000, 'x'));
    unannounced.noLength = true;
    server.enqueue(unannounced);
    HttpClient::DownloadResult result = download(server.url(QStringLiteral("/a")));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(readFile(destination).size(), 300000);
    EXPECT_TRUE(fractions.isEmpty());

    QFile::remove(destination);
    server.enqueue(unannounced);
    result = download(server.url(QStringLiteral("/a")), 1000);
    EXPECT_TRUE(result.tooLarge);
    EXPECT_FALSE(QFile::exists(destination));
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral(".part")));
}

} // namespace
