#include "LiveBufferWorld.h"
#include "Publishing/ClientProbe.h"
#include "QtPrinters.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

// One approved reel on one channel, drafted by the live pass through a
// client whose time-outs can be held short, against the Buffer fake.
struct LiveWorld : LiveBufferWorld
{
    ClientProbe probe{client};

    LiveWorld()
        : LiveBufferWorld(
              {.id = QStringLiteral("c1"), .service = QStringLiteral("tiktok"), .name = QStringLiteral("One")},
              QByteArrayLiteral("bytes"), "Watch <b>this</b>")
    {
    }

    SchedulerStatus pass() { return AutoScheduler::runPass(env(probe, AppConfig{})); }
};

struct LostRow
{
    const char *name;
    std::function<void(LiveWorld &)> arrange;
    bool adopted; // else held back, saying Buffer may have it
};

HttpsTestServer::Reply serverError()
{
    return HttpsTestServer::reply(500, "Internal error");
}

} // namespace

TEST(LiveSchedulerPass, DraftsAReelThroughTheLiveTransportAndQueueReader)
{
    LiveWorld world;
    world.buffer.addPost({.id = QStringLiteral("old"),
                          .channelId = QStringLiteral("c1"),
                          .status = QStringLiteral("sent"),
                          .dueAt = QStringLiteral("2026-03-01T10:00:00.000Z")});
    const SchedulerStatus status = world.pass();

    EXPECT_EQ(status.errors, QStringList{});
    EXPECT_EQ(status.drafts, 1);
    ASSERT_EQ(status.channels.size(), 1);
    EXPECT_TRUE(status.channels[0].verified);
    EXPECT_GE(world.buffer.count(BufferFake::Operation::posts), 1);
    ASSERT_EQ(world.buffer.count(BufferFake::Operation::create), 1);
    const QJsonObject input = world.buffer.variables(BufferFake::Operation::create).value(0).value(u"input").toObject();
    EXPECT_EQ(input.value(u"text").toString(), QStringLiteral("Watch this"));
    EXPECT_EQ(input.value(u"channelId").toString(), QStringLiteral("c1"));
    const ChannelPost post = LedgerFile::load(world.state).entry(world.key).posts.value(QStringLiteral("c1"));
    EXPECT_EQ(post.status, ChannelPost::Status::draft);
    ASSERT_TRUE(post.postId);
    ASSERT_TRUE(world.buffer.post(*post.postId));
    EXPECT_EQ(world.buffer.post(*post.postId)->status, QStringLiteral("draft"));
}

TEST(LiveSchedulerPass, ALostDraftAnswerLeavesExactlyOnePostInBuffer)
{
    HttpsTestServer::Reply late = HttpsTestServer::reply(200, "{}");
    late.delayMs = 3000;
    const QList<LostRow> rows{
        {"server error",
         [](LiveWorld &w) { w.buffer.answerAfterApplying(BufferFake::Operation::create, serverError()); }, true},
        {"unreadable 200",
         [](LiveWorld &w) {
             w.buffer.answerAfterApplying(BufferFake::Operation::create,
                                          HttpsTestServer::reply(200, R"({"data":{"createPost":{"post":{"id":7}}}})"));
         },
         true},
        {"answer after the time-out",
         [late](LiveWorld &w) {
             w.probe.capTimeouts(1);
             w.buffer.answerAfterApplying(BufferFake::Operation::create, late);
         },
         true},
        {"queue unreadable too",
         [](LiveWorld &w) {
             w.buffer.answerAfterApplying(BufferFake::Operation::create, serverError());
             w.buffer.script(BufferFake::Operation::lookup, serverError());
         },
         false},
        {"id with a lone surrogate",
         [](LiveWorld &w) { w.buffer.setNextPostIDs({QStringLiteral("p") + QChar(0xD800) + QStringLiteral("x")}); },
         false},
    };
    for (const LostRow &row : rows) {
        SCOPED_TRACE(row.name);
        LiveWorld world;
        row.arrange(world);
        const SchedulerStatus first = world.pass();
        world.pass();
        ASSERT_EQ(world.buffer.posts().size(), 1);
        EXPECT_EQ(world.buffer.count(BufferFake::Operation::create), 1);
        const ChannelPost post = LedgerFile::load(world.state).entry(world.key).posts.value(QStringLiteral("c1"));
        if (row.adopted) {
            EXPECT_EQ(post.status, ChannelPost::Status::draft);
            EXPECT_EQ(post.postId, world.buffer.posts()[0].id);
            EXPECT_EQ(first.errors, QStringList{});
        } else {
            const QString sentence =
                QStringLiteral("Buffer may have this post already; check Buffer before trying again.");
            EXPECT_EQ(post.status, ChannelPost::Status::failed);
            EXPECT_EQ(post.reason, sentence);
            EXPECT_EQ(first.errors, QStringList{QStringLiteral("rec/01_a.mp4 → One: ") + sentence});
        }
    }
}
