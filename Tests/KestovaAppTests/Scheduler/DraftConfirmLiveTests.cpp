#include "Scheduler/DraftScheduling.h"

#include "LiveBufferWorld.h"
#include "QtPrinters.h"
#include "UploadServiceFake.h"

#include <QJsonArray>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A reel whose Buffer draft d1 waits to be scheduled, confirmed through the
// live transport against the Buffer fake.
struct ConfirmWorld : LiveBufferWorld
{
    UploadServiceFake uploads;

    ConfirmWorld()
        : LiveBufferWorld({.id = QStringLiteral("c1"),
                           .service = QStringLiteral("tiktok"),
                           .name = QStringLiteral("One"),
                           .timezone = QStringLiteral("Europe/Berlin"),
                           .postingSchedule = everyDayAtNoon()},
                          QByteArray(2048, 'v'), "Watch this")
    {
        vault.set(QStringLiteral("account-token-91c2"), QStringLiteral("account.accessToken"));
        buffer.addPost({.id = QStringLiteral("d1"),
                        .channelId = QStringLiteral("c1"),
                        .input = QJsonObject{{QStringLiteral("text"), QStringLiteral("Watch this")}}});
        LedgerFile::mutate(state, [&](ReelLedger &ledger) {
            ledger.reels[key].posts.insert(
                QStringLiteral("c1"),
                ChannelPost{QStringLiteral("d1"), now, ChannelPost::Status::draft, {}, true, now});
        });
    }

    static QJsonArray everyDayAtNoon()
    {
        QJsonArray week;
        for (const char *day : {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"})
            week.append(QJsonObject{{QStringLiteral("day"), QString::fromLatin1(day)},
                                    {QStringLiteral("times"), QJsonArray{QStringLiteral("12:00")}},
                                    {QStringLiteral("paused"), false}});
        return week;
    }

    SchedulerEnv env()
    {
        AppConfig config;
        config.apiURL = uploads.apiURL();
        return LiveBufferWorld::env(client, config);
    }
    DraftScheduling::Outcome confirm()
    {
        const ScheduleAssignment assignment{.reelKey = key, .channelID = QStringLiteral("c1"), .dueAt = now.addDays(2)};
        return DraftScheduling::confirm(env(), {assignment});
    }
};

HttpsTestServer::Reply serverError()
{
    return HttpsTestServer::reply(500, "Internal error");
}

} // namespace

TEST(LiveDraftConfirm, SchedulesADraftThroughTheLiveTransportAndQueueReader)
{
    ConfirmWorld world;
    const SchedulerEnv env = world.env();
    const DraftScheduling::Preview preview = DraftScheduling::preview(env);
    ASSERT_EQ(preview.rows.size(), 1) << preview.notes.join(u'\n').toStdString();
    const ScheduleAssignment planned = preview.rows[0].assignment;
    EXPECT_EQ(planned.dueAt.toTimeZone(QTimeZone("Europe/Berlin")).time(), QTime(12, 0));

    const DraftScheduling::Outcome outcome = DraftScheduling::confirm(env, {planned});

    EXPECT_EQ(outcome.scheduled, 1) << outcome.lines.join(u'\n').toStdString();
    EXPECT_EQ(world.uploads.tickets().size(), 1);
    EXPECT_EQ(world.uploads.puts().size(), 1);
    ASSERT_EQ(world.buffer.count(BufferFake::Operation::edit), 1);
    const QJsonObject input = world.buffer.variables(BufferFake::Operation::edit).value(0).value(u"input").toObject();
    EXPECT_EQ(input.value(u"id").toString(), QStringLiteral("d1"));
    EXPECT_EQ(QDateTime::fromString(input.value(u"dueAt").toString(), Qt::ISODateWithMs), planned.dueAt);
    const ChannelPost post = LedgerFile::load(world.state).entry(world.key).posts.value(QStringLiteral("c1"));
    EXPECT_EQ(post.status, ChannelPost::Status::scheduled);
    EXPECT_EQ(post.postId, QStringLiteral("d1"));
    EXPECT_EQ(post.videoURL, UploadServiceFake::publicURL(1));
    const QString log = QString::fromUtf8(readFile(world.state + QStringLiteral("/scheduler.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("[schedule-drafts] scheduled rec/01_a.mp4 on One for ") +
                             planned.dueAt.toUTC().toString(Qt::ISODate)))
        << log.toStdString();
}

TEST(LiveDraftConfirm, ALostAnswerLeavesOnePostAndHoldsTheReelWhenBufferCantTell)
{
    using Operation = BufferFake::Operation;
    const QString sentence = QStringLiteral("Buffer may have this post already; check Buffer before trying again.");
    struct Row
    {
        const char *name;
        std::function<void(BufferFake &)> arrange;
        ChannelPost::Status status; // of the reel's post afterwards
    };
    const QList<Row> rows{
        {"edit carried out, answer 500", [](BufferFake &b) { b.answerAfterApplying(Operation::edit, serverError()); },
         ChannelPost::Status::scheduled},
        {"edit not carried out, answer 500", [](BufferFake &b) { b.script(Operation::edit, serverError()); },
         ChannelPost::Status::draft},
        {"edit refused, replacement made, its id unreadable",
         [](BufferFake &b) {
             b.refuse(Operation::edit, QStringLiteral("Cannot schedule a draft"));
             b.answerAfterApplying(Operation::create,
                                   HttpsTestServer::reply(200, R"({"data":{"createPost":{"post":{"id":7}}}})"));
         },
         ChannelPost::Status::scheduled},
        {"edit answer lost, queue unreadable",
         [](BufferFake &b) {
             b.answerAfterApplying(Operation::edit, serverError());
             b.script(Operation::lookup, serverError());
         },
         ChannelPost::Status::failed},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ConfirmWorld world;
        row.arrange(world.buffer);
        const DraftScheduling::Outcome outcome = world.confirm();
        ASSERT_EQ(world.buffer.posts().size(), 1) << outcome.lines.join(u'\n').toStdString();
        EXPECT_LE(world.buffer.count(Operation::create), 1);
        const ChannelPost post = LedgerFile::load(world.state).entry(world.key).posts.value(QStringLiteral("c1"));
        EXPECT_EQ(post.status, row.status);
        if (row.status == ChannelPost::Status::scheduled) {
            EXPECT_EQ(post.postId, world.buffer.posts()[0].id);
            EXPECT_EQ(world.buffer.posts()[0].status, QStringLiteral("scheduled"));
        }
        if (row.status == ChannelPost::Status::failed) {
            EXPECT_EQ(post.reason, sentence);
            EXPECT_EQ(post.postId, QStringLiteral("d1"));
            ASSERT_EQ(outcome.lines.size(), 1);
            EXPECT_TRUE(outcome.lines[0].endsWith(sentence)) << outcome.lines[0].toStdString();
        }
    }
}
