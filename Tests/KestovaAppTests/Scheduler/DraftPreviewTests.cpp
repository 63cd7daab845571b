#include "DraftSchedulingWorld.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class DraftPreview : public ::testing::Test, public DraftWorld
{
};

TEST_F(DraftPreview, BlockedWithoutTargetChannelsOrBuffer)
{
    struct Case
    {
        const char *name;
        std::function<void(DraftWorld &)> arrange;
        QString note;
    };
    const QList<Case> cases{
        {"no channel", [](DraftWorld &w) { w.channels.clear(); }, QStringLiteral("No Buffer channels selected.")},
        {"all switched off",
         [](DraftWorld &w) {
             w.settings = QJsonDocument::fromJson(R"({"platforms":{"tiktok":{"enabled":false},
                                                       "linkedin":{"enabled":false}}})")
                              .object();
         },
         QStringLiteral("No Buffer channels selected.")},
        {"Buffer unreadable", [](DraftWorld &w) { w.buffer->fail = true; },
         QStringLiteral("Couldn't read Buffer: fake outage Nothing was planned.")},
    };
    for (const Case &c : cases) {
        DraftWorld world;
        world.reel(QStringLiteral("01_a.mp4"));
        c.arrange(world);
        const DraftScheduling::Preview preview = DraftScheduling::preview(world.env());
        EXPECT_TRUE(preview.blocked) << c.name;
        EXPECT_EQ(preview.notes, QStringList{c.note}) << c.name;
        EXPECT_TRUE(preview.rows.isEmpty()) << c.name;
        EXPECT_EQ(preview.plan, DraftPlan{}) << c.name;
    }
}

TEST_F(DraftPreview, WaitingDraftsGoInApprovalOrderThenKeyOrder)
{
    const QDateTime approved = now.addSecs(-600);
    draft(QStringLiteral("rec/c.mp4"), {QStringLiteral("c1")}, approved);
    draft(QStringLiteral("rec/b.mp4"), {QStringLiteral("c1")}, approved);
    draft(QStringLiteral("rec/z.mp4"), {QStringLiteral("c1")}, std::nullopt); // undated: first
    draft(QStringLiteral("rec/a.mp4"), {QStringLiteral("c1")}, approved.addSecs(60));
    draft(QStringLiteral("rec/gone.mp4"), {QStringLiteral("c1")}, std::nullopt); // file deleted: left out
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("z")})
        writeFile(workspace + QStringLiteral("/output/rec/") + name + QStringLiteral(".mp4"));

    const DraftScheduling::Preview preview = DraftScheduling::preview(env());
    QStringList keys;
    for (const ScheduleAssignment &assignment : preview.plan.assignments)
        keys.append(assignment.reelKey);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("rec/z.mp4"), QStringLiteral("rec/b.mp4"), QStringLiteral("rec/c.mp4"),
                                 QStringLiteral("rec/a.mp4")}));
    // One a day at noon in Berlin, from today on.
    ASSERT_EQ(preview.rows.size(), 4);
    EXPECT_EQ(preview.rows[0].assignment.dueAt, QDateTime(QDate(2026, 3, 2), QTime(11, 0), Qt::UTC));
    EXPECT_EQ(preview.rows[3].assignment.dueAt, QDateTime(QDate(2026, 3, 5), QTime(11, 0), Qt::UTC));
    EXPECT_EQ(preview.rows[0].channelName, QStringLiteral("One"));
    EXPECT_EQ(preview.notes, QStringList{});
    EXPECT_FALSE(preview.blocked);
}

TEST_F(DraftPreview, OneKeyOnTwoChannelsGivesTwoRowsOfOneWaitingDraft)
{
    channels.append({QStringLiteral("c1"), QStringLiteral("tiktok"), QStringLiteral("Shadow")});
    reel(QStringLiteral("01_a.mp4"), {QStringLiteral("c2"), QStringLiteral("c1")});
    const DraftScheduling::Preview preview = DraftScheduling::preview(env());
    ASSERT_EQ(preview.rows.size(), 2);
    EXPECT_EQ(preview.rows[0].id(), QStringLiteral("rec/01_a.mp4|c1"));
    EXPECT_EQ(preview.rows[1].id(), QStringLiteral("rec/01_a.mp4|c2"));
    EXPECT_EQ(preview.rows[0].channelName, QStringLiteral("One")); // the first of a shared id
    EXPECT_EQ(preview.rows[0].title, QStringLiteral("01 · A"));
}

TEST_F(DraftPreview, HorizonFollowsSettingsAndTemporaryHosting)
{
    struct Case
    {
        int horizonDays;
        bool temporary;
        qsizetype placed;
        QString note;
    };
    // Fifteen drafts, one noon slot a day; the first is today.
    const QList<Case> cases{
        {0, false, 1, QStringLiteral("One: 14 drafts found no free slot in the next 1 days.")},
        {20, false, 13, QStringLiteral("One: 2 drafts found no free slot in the next 13 days.")},
        {13, true, 3, QStringLiteral("One: 12 drafts found no free slot in the next 2 days.")},
    };
    for (const Case &c : cases) {
        DraftWorld world;
        for (int n = 0; n < 15; ++n)
            world.reel(QStringLiteral("%1_r.mp4").arg(n, 2, 10, QLatin1Char('0')), {QStringLiteral("c1")}, n);
        world.autoschedule(
            QStringLiteral(R"({"enabled":true,"queueLimit":100,"horizonDays":%1})").arg(c.horizonDays).toUtf8());
        world.transport->temporary = c.temporary;
        const DraftScheduling::Preview preview = DraftScheduling::preview(world.env());
        EXPECT_EQ(preview.rows.size(), c.placed) << c.horizonDays;
        EXPECT_EQ(preview.notes, QStringList{c.note}) << c.horizonDays;
    }
}

TEST_F(DraftPreview, NotesExplainWhatFoundNoSlot)
{
    buffer->schedules.remove(QStringLiteral("c2"));
    reel(QStringLiteral("01_a.mp4"), {QStringLiteral("c1"), QStringLiteral("c2")}, 0);
    reel(QStringLiteral("02_b.mp4"), {QStringLiteral("c1")}, 1);
    reel(QStringLiteral("03_c.mp4"), {QStringLiteral("c1")}, 2);
    autoschedule(R"({"enabled":true,"queueLimit":2,"horizonDays":13})");
    const DraftScheduling::Preview preview = DraftScheduling::preview(env());
    EXPECT_EQ(preview.rows.size(), 2);
    // The queue limit note stands alone for its channel.
    EXPECT_EQ(preview.notes,
              (QStringList{QStringLiteral("Couldn't read the posting schedule for Two in Buffer, so nothing is "
                                          "scheduled there. Check its posting times in Buffer."),
                           QStringLiteral("One: queue limit (2) reached.")}));
}

TEST_F(DraftPreview, UnreadableLedgerStillListsCollisionsInTheChannelsZone)
{
    writeFile(state + QStringLiteral("/reels.json"), "{broken");
    queued(QStringLiteral("p1"), QStringLiteral("c1"), tomorrow(11, 0));
    queued(QStringLiteral("p2"), QStringLiteral("c1"), tomorrow(11, 10));
    queued(QStringLiteral("p3"), QStringLiteral("c2"), tomorrow(11, 0)); // alone on its channel
    const DraftScheduling::Preview preview = DraftScheduling::preview(env());
    EXPECT_TRUE(preview.rows.isEmpty());
    EXPECT_EQ(preview.notes, QStringList{QStringLiteral("No drafts waiting.")});
    EXPECT_EQ(preview.collisions, QStringList{QStringLiteral("One, Tue, 3 Mar, 12:00: 2 posts in the same slot")});
}

TEST(DraftShortDate, WritesWeekdayDayMonthAndTimeInTheZone)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    const QDateTime moment(QDate(2026, 3, 3), QTime(23, 30), Qt::UTC);
    EXPECT_EQ(DraftScheduling::shortDate(moment, QTimeZone("Asia/Almaty")), QStringLiteral("Wed, 4 Mar, 04:30"));
    EXPECT_EQ(DraftScheduling::shortDate(moment, QTimeZone("America/Ciudad_Juarez")),
              QStringLiteral("Tue, 3 Mar, 16:30"));
}

} // namespace
