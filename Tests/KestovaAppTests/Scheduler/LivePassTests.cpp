#include "Ledger/LedgerFile.h"
#include "Net/QtHttpClient.h"
#include "Publishing/BufferQueueAPI.h"
#include "Publishing/URLSessionPublisherTransport.h"
#include "Scheduler/AutoScheduler.h"

#include "BufferFake.h"
#include "MemorySecretBackend.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(LiveSchedulerPass, DraftsAReelThroughTheLiveTransportAndQueueReader)
{
    BufferFake buffer;
    buffer.addChannel({.id = QStringLiteral("c1"), .service = QStringLiteral("tiktok"), .name = QStringLiteral("One")});
    buffer.addPost({.id = QStringLiteral("old"),
                    .channelId = QStringLiteral("c1"),
                    .status = QStringLiteral("sent"),
                    .dueAt = QStringLiteral("2026-03-01T10:00:00.000Z")});
    QtHttpClient client{buffer.server().clientConfiguration()};
    MemorySecretBackend backend;
    Keychain vault{backend};
    vault.set(buffer.key(), QStringLiteral("buffer.apiKey"));
    URLSessionPublisherTransport::resetLastBufferMessage();

    QTemporaryDir dir;
    const QString state = dir.path() + QStringLiteral("/state");
    const QString workspace = dir.path() + QStringLiteral("/workspace");
    const QString key = QStringLiteral("rec/01_a.mp4");
    writeFile(workspace + QStringLiteral("/output/") + key);
    writeFile(workspace + QStringLiteral("/output/rec/01_a.txt"), "Watch <b>this</b>");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    LedgerFile::mutate(state, [&](ReelLedger &ledger) { ledger.approve(key, now.addSecs(-60)); });

    const PublishingEndpoints endpoints{.buffer = buffer.endpoint()};
    const SchedulerEnv env{state,
                           workspace,
                           {},
                           {{QStringLiteral("c1"), QStringLiteral("tiktok"), QStringLiteral("One")}},
                           std::make_shared<URLSessionPublisherTransport>(client, vault, AppConfig{}, endpoints),
                           std::make_shared<BufferQueueAPI>(client, vault, endpoints),
                           now,
                           QStringLiteral("app"),
                           std::make_shared<PassPace>(std::chrono::milliseconds(0))};
    const SchedulerStatus status = AutoScheduler::runPass(env);

    EXPECT_EQ(status.errors, QStringList{});
    EXPECT_EQ(status.drafts, 1);
    ASSERT_EQ(status.channels.size(), 1);
    EXPECT_TRUE(status.channels[0].verified);
    EXPECT_GE(buffer.count(BufferFake::Operation::posts), 1);
    ASSERT_EQ(buffer.count(BufferFake::Operation::create), 1);
    const QJsonObject input = buffer.variables(BufferFake::Operation::create).value(0).value(u"input").toObject();
    EXPECT_EQ(input.value(u"text").toString(), QStringLiteral("Watch this"));
    EXPECT_EQ(input.value(u"channelId").toString(), QStringLiteral("c1"));
    const ChannelPost post = LedgerFile::load(state).entry(key).posts.value(QStringLiteral("c1"));
    EXPECT_EQ(post.status, ChannelPost::Status::draft);
    ASSERT_TRUE(post.postId);
    ASSERT_TRUE(buffer.post(*post.postId));
    EXPECT_EQ(buffer.post(*post.postId)->status, QStringLiteral("draft"));
}

} // namespace
