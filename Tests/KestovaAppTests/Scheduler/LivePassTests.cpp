#include "LiveBufferWorld.h"
#include "Publishing/ClientProbe.h"
#include "QtPrinters.h"
#include "WaitFor.h"

#include <QtConcurrent/QtConcurrent>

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

namespace {

// A second approved reel, "rec/02_b.mp4", after the world's first.
void addSecondReel(LiveWorld &world)
{
    writeFile(world.workspace + QStringLiteral("/output/rec/02_b.mp4"), "bytes");
    writeFile(world.workspace + QStringLiteral("/output/rec/02_b.txt"), "Second");
    LedgerFile::mutate(world.state, [&](ReelLedger &ledger) {
        ledger.approve(QStringLiteral("rec/02_b.mp4"), world.now.addSecs(-30));
    });
}

QString schedulerLog(const LiveWorld &world)
{
    return QString::fromUtf8(readFile(world.state + QStringLiteral("/scheduler.log")));
}

} // namespace

// Buffer makes the first draft of a reel on two channels but answers with
// an id that can't be kept: that channel is held with the sentence, while
// the reel's other channel and the next reel are drafted in the same pass
// and counted (before, the pass ended there and nothing else was drafted).
TEST(LiveSchedulerPass, AnIdThatCantBeKeptHoldsOnlyItsOwnDraft)
{
    LiveWorld world;
    world.addChannel(
        {.id = QStringLiteral("c2"), .service = QStringLiteral("linkedin"), .name = QStringLiteral("Two")});
    addSecondReel(world);
    world.buffer.setNextPostIDs({QStringLiteral("p") + QChar(0xD800) + QStringLiteral("x")});
    const SchedulerStatus status = world.pass();

    const QString sentence = QStringLiteral("Buffer may have this post already; check Buffer before trying again.");
    const ReelLedger ledger = LedgerFile::load(world.state);
    const ChannelPost held = ledger.entry(world.key).posts.value(QStringLiteral("c1"));
    EXPECT_EQ(held.status, ChannelPost::Status::failed);
    EXPECT_EQ(held.reason, sentence);
    const auto drafted = [&](const QString &key, const char *channel) {
        const QMap<QString, ChannelPost> posts = ledger.entry(key).posts;
        const auto post = posts.constFind(QString::fromUtf8(channel));
        return post != posts.cend() && post->status == ChannelPost::Status::draft && post->postId.has_value();
    };
    EXPECT_TRUE(drafted(world.key, "c2"));
    for (const char *channel : {"c1", "c2"})
        EXPECT_TRUE(drafted(QStringLiteral("rec/02_b.mp4"), channel)) << channel;
    EXPECT_EQ(status.errors, QStringList{QStringLiteral("rec/01_a.mp4 → One: ") + sentence});
    EXPECT_EQ(status.drafts, 2);
    EXPECT_EQ(status.waiting, 0);
    EXPECT_TRUE(schedulerLog(world).contains(QStringLiteral("[app] pass done: drafts 2, waiting 0")));
    EXPECT_EQ(world.buffer.posts().size(), 4);

    // The next pass sends nothing again.
    world.pass();
    EXPECT_EQ(world.buffer.count(BufferFake::Operation::create), 4);
}

TEST(LiveSchedulerPass, AStopWhileBufferAnswersACreateRecordsThatDraftAndLeavesTheRestForTheNextPass)
{
    LiveWorld world;
    addSecondReel(world);
    world.buffer.holdNextCreate();
    const SchedulerEnv env = world.env(world.probe, AppConfig{});
    QFuture<SchedulerStatus> pass = QtConcurrent::run([&] { return AutoScheduler::runPass(env); });
    ASSERT_TRUE(waitFor([&] { return world.buffer.holding(); }));
    // What quitting does: the pass is asked to stop, the client to wait no more.
    env.pace->stop();
    world.client.quit();
    world.buffer.release();
    const SchedulerStatus stopped = pass.result();

    ASSERT_EQ(world.buffer.posts().size(), 1);
    const ChannelPost first = LedgerFile::load(world.state).entry(world.key).posts.value(QStringLiteral("c1"));
    EXPECT_EQ(first.status, ChannelPost::Status::draft);
    EXPECT_EQ(first.postId, world.buffer.posts()[0].id);
    EXPECT_TRUE(LedgerFile::load(world.state).entry(QStringLiteral("rec/02_b.mp4")).posts.isEmpty());
    EXPECT_EQ(stopped.errors, QStringList{});
    EXPECT_TRUE(schedulerLog(world).contains(QStringLiteral("[app] pass stopped: drafts 1, waiting 1")));

    // The next pass (a new program) drafts the rest and nothing twice.
    QtHttpClient next(world.buffer.server().clientConfiguration());
    const SchedulerStatus later = AutoScheduler::runPass(world.env(next, AppConfig{}));
    EXPECT_EQ(later.drafts, 2);
    EXPECT_EQ(world.buffer.count(BufferFake::Operation::create), 2);
    EXPECT_EQ(world.buffer.posts().size(), 2);
}

TEST(LiveSchedulerPass, ADraftInBufferThatNoEntryHoldsIsAdoptedWhenItIsTheOneWithTheReelsText)
{
    struct Row
    {
        const char *name;
        QStringList orphanTexts;
        bool held; // the orphan is another entry's post
        bool adopted;
    };
    const QList<Row> rows{
        {"one with the reel's text", {QStringLiteral("Watch  this")}, false, true},
        {"two with the reel's text", {QStringLiteral("Watch this"), QStringLiteral("Watch this")}, false, false},
        {"one with another text", {QStringLiteral("Something else")}, false, false},
        {"one another entry holds", {QStringLiteral("Watch this")}, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LiveWorld world;
        for (int i = 0; i < row.orphanTexts.size(); ++i)
            world.buffer.addPost({.id = QStringLiteral("orphan-%1").arg(i),
                                  .channelId = QStringLiteral("c1"),
                                  .status = QStringLiteral("draft"),
                                  .input = QJsonObject{{QStringLiteral("text"), row.orphanTexts[i]}}});
        if (row.held) {
            LedgerFile::mutate(world.state, [&](ReelLedger &ledger) {
                ledger.approve(QStringLiteral("other/01_x.mp4"), world.now.addSecs(-90));
                ReelEntry &entry = ledger.reels[QStringLiteral("other/01_x.mp4")];
                entry.posts.insert(QStringLiteral("c1"), ChannelPost{.postId = QStringLiteral("orphan-0"),
                                                                     .dueAt = world.now,
                                                                     .status = ChannelPost::Status::draft,
                                                                     .verified = true,
                                                                     .createdAt = world.now});
            });
        }
        world.pass();
        world.pass();
        const ChannelPost post = LedgerFile::load(world.state).entry(world.key).posts.value(QStringLiteral("c1"));
        EXPECT_EQ(post.status, ChannelPost::Status::draft);
        EXPECT_EQ(world.buffer.count(BufferFake::Operation::create), row.adopted ? 0 : 1);
        if (row.adopted) {
            EXPECT_EQ(post.postId, QStringLiteral("orphan-0"));
            EXPECT_TRUE(schedulerLog(world).contains(
                QStringLiteral("adopting draft orphan-0 in Buffer for rec/01_a.mp4 on One")));
        } else {
            EXPECT_NE(post.postId, QStringLiteral("orphan-0"));
        }
        if (row.orphanTexts.size() == 2) {
            EXPECT_TRUE(schedulerLog(world).contains(
                QStringLiteral("2 drafts in Buffer on One match rec/01_a.mp4 and none is recorded; none adopted")));
        }
    }
}
