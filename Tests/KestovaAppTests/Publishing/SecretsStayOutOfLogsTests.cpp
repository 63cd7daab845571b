#include "Publishing/BufferAPI.h"
#include "Publishing/BufferQueueAPI.h"
#include "Publishing/URLSessionPublisherTransport.h"

#include "BufferFake.h"
#include "CapturedLog.h"
#include "MemorySecretBackend.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TemporaryHostFake.h"
#include "TestFiles.h"
#include "UploadServiceFake.h"

#include <QDirIterator>

#include <gtest/gtest.h>

TEST(PublishingSecrets, NeverReachALogLineOrAFile)
{
    TempHome home;
    BufferFake buffer;
    UploadServiceFake service(QStringLiteral("account-token-91c2"));
    TemporaryHostFake host;
    QtHttpClient client(buffer.server().clientConfiguration()); // one certificate for every fake
    MemorySecretBackend backend;
    Keychain vault(backend);
    vault.set(buffer.key(), QStringLiteral("buffer.apiKey"));
    vault.set(QStringLiteral("account-token-91c2"), QStringLiteral("account.accessToken"));
    service.setTicketHeaders(QJsonObject{{QStringLiteral("X-Signature"), QStringLiteral("ticket-secret")}});
    buffer.addChannel({.id = QStringLiteral("c1"), .name = QStringLiteral("Gram")});
    const QString video = home.path(QStringLiteral("Videos/reel.mp4"));
    writeFile(video, QByteArray(4096, 'v'));

    CapturedLog log;
    PublishingEndpoints endpoints;
    endpoints.buffer = buffer.endpoint();
    endpoints.temporaryHost = host.endpoint();
    const auto listed = BufferAPI::channels(buffer.key(), client, endpoints);
    ASSERT_TRUE(listed.ok());
    BufferAPI::channels(QStringLiteral("wrong-") + buffer.key(), client, endpoints);
    EXPECT_FALSE(BufferAPI::saveSelection(*listed).has_value());

    AppConfig withService;
    withService.apiURL = service.apiURL();
    URLSessionPublisherTransport live(client, vault, withService, endpoints);
    const auto hosted = live.upload(video);
    ASSERT_TRUE(hosted.ok());
    const auto draft = live.createDraft(QStringLiteral("text"), QStringLiteral("c1"), *hosted, std::nullopt);
    ASSERT_TRUE(draft.ok());
    buffer.refuse(BufferFake::Operation::edit, QStringLiteral("no"));
    buffer.refuse(BufferFake::Operation::remove, QStringLiteral("no"), 2);
    EXPECT_TRUE(live.scheduleDraft(*draft, QStringLiteral("text"), QStringLiteral("c1"),
                                   QDateTime::currentDateTimeUtc().addDays(1), *hosted, std::nullopt)
                    .ok());
    HttpsTestServer::Reply serverError;
    serverError.status = 500;
    buffer.script(BufferFake::Operation::create, serverError);
    EXPECT_FALSE(live.createPost(QStringLiteral("t"), QStringLiteral("c1"), QDateTime::currentDateTimeUtc(), *hosted,
                                 PublisherTransport::PostKind::scheduled)
                     .ok());
    service.setPutStatus(500);
    EXPECT_FALSE(live.upload(video).ok());
    EXPECT_TRUE(live.releaseVideo(*hosted));
    EXPECT_TRUE(URLSessionPublisherTransport(client, vault, AppConfig(), endpoints).upload(video).ok());

    BufferQueueAPI reads(client, vault, endpoints);
    EXPECT_TRUE(reads.snapshot({QStringLiteral("c1")}, {{QStringLiteral("c1"), QDateTime::currentDateTimeUtc()}}).ok());
    buffer.script(BufferFake::Operation::posts, serverError);
    EXPECT_FALSE(reads.snapshot({QStringLiteral("c1")}, {}).ok());
    reads.postingSchedules({QStringLiteral("c1")});

    const QStringList secrets{buffer.key(), QStringLiteral("account-token-91c2"), QStringLiteral("ticket-secret"),
                              QStringLiteral("/put/")};
    const QStringList lines = log.captured();
    EXPECT_TRUE(lines.filter(QStringLiteral("kestova.publishing")).size() > 0);
    for (const QString &line : lines) {
        for (const QString &secret : secrets)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
    QDirIterator files(home.home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QByteArray bytes = readFile(path);
        for (const QString &secret : secrets)
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << path.toStdString();
    }
}
