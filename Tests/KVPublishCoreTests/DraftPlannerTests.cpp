#include "DraftPlanner.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QTimeZone ljubljana("Europe/Ljubljana");

// Day 1 is Tuesday 2026-10-20 in Ljubljana; day 6 is the 25th, when the
// clocks go back.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 10, 19 + day), QTime(hour, minute), ljubljana);
}

PostingSchedule threeSlots()
{
    PostingSchedule schedule{ljubljana, {}};
    for (int day = 1; day <= 7; ++day)
        schedule.times.insert(day, {u"09:00"_s, u"12:00"_s, u"18:00"_s});
    return schedule;
}

QList<DraftPlanner::Draft> drafts(const QStringList &keys, const QStringList &channels = {u"c"_s})
{
    QList<DraftPlanner::Draft> list;
    for (const QString &key : keys)
        list.append({key, channels});
    return list;
}

QStringList reelKeys(int count)
{
    QStringList keys;
    for (int i = 1; i <= count; ++i)
        keys.append(u"r"_s + QString::number(i));
    return keys;
}

QList<ScheduleAssignment> on(const QString &channel, const QList<std::pair<QString, QDateTime>> &placed)
{
    QList<ScheduleAssignment> list;
    for (const auto &[key, due] : placed)
        list.append({key, channel, due});
    return list;
}

TEST(DraftPlannerIsFree, SlotWindowAndDayCount)
{
    const QDateTime t = at(1, 12);
    for (const qint64 perDay : {qint64(0), qint64(-5), qint64(1), std::numeric_limits<qint64>::min()}) {
        EXPECT_TRUE(DraftPlanner::isFree(t, {}, perDay, ljubljana)) << perDay;
    }

    EXPECT_TRUE(DraftPlanner::isFree(t, {t.addSecs(-1800)}, 2, ljubljana));
    EXPECT_TRUE(DraftPlanner::isFree(t, {t.addSecs(1800)}, 2, ljubljana));
    EXPECT_FALSE(DraftPlanner::isFree(t, {t.addSecs(1799)}, 2, ljubljana));
    EXPECT_FALSE(DraftPlanner::isFree(t, {t.addSecs(-1799)}, 2, ljubljana));
    EXPECT_FALSE(DraftPlanner::isFree(t, {t}, 2, ljubljana));

    EXPECT_FALSE(DraftPlanner::isFree(t, {at(1, 9)}, 0, ljubljana));
    EXPECT_TRUE(DraftPlanner::isFree(t, {at(1, 9)}, 2, ljubljana));

    // Days are counted in the given zone: 23:00 and 00:30 the next day.
    EXPECT_TRUE(DraftPlanner::isFree(at(2, 0, 30), {at(1, 23)}, 1, ljubljana));
    EXPECT_FALSE(DraftPlanner::isFree(at(2, 0, 30), {at(1, 23)}, 1, QTimeZone("America/New_York")));

    // The 25-hour day of the clock change: 00:30 and 23:30 are one day.
    EXPECT_FALSE(DraftPlanner::isFree(at(6, 23, 30), {at(6, 0, 30)}, 1, ljubljana));
    EXPECT_TRUE(DraftPlanner::isFree(at(6, 23, 30), {at(6, 0, 30)}, 2, ljubljana));
    EXPECT_TRUE(DraftPlanner::isFree(at(7, 0, 30), {at(6, 0, 30)}, 1, ljubljana));
}

struct PlanCase
{
    const char *name;
    std::optional<PostingSchedule> schedule;
    QList<QDateTime> scheduled;
    qint64 perDay;
    qint64 queueLimit;
    int drafts;
    QList<ScheduleAssignment> assignments;
    QStringList unreadable;
    QSet<QString> limitReached;
    QMap<QString, QStringList> unplaced;
};

class DraftPlan_ : public testing::TestWithParam<PlanCase>
{
};

// Now and earliest Oct 20 13:00, horizon Oct 30 23:00.
TEST_P(DraftPlan_, OneChannel)
{
    const PlanCase &c = GetParam();
    const DraftChannel channel{u"c"_s, c.schedule, c.scheduled, c.perDay, c.queueLimit};
    const DraftPlan plan = DraftPlanner::plan(at(1, 13), at(1, 13), at(11, 23), {channel}, drafts(reelKeys(c.drafts)));
    EXPECT_EQ(plan.assignments, c.assignments);
    EXPECT_EQ(plan.unreadable, c.unreadable);
    EXPECT_EQ(plan.limitReached, c.limitReached);
    EXPECT_EQ(plan.unplaced, c.unplaced);
}

INSTANTIATE_TEST_SUITE_P(Cases, DraftPlan_,
                         testing::Values(PlanCase{"P1_pastSlotsSkippedOnePerDay",
                                                  threeSlots(),
                                                  {},
                                                  1,
                                                  10,
                                                  3,
                                                  on(u"c"_s,
                                                     {{u"r1"_s, at(1, 18)}, {u"r2"_s, at(2, 9)}, {u"r3"_s, at(3, 9)}}),
                                                  {},
                                                  {},
                                                  {}},
                                         PlanCase{"P2_takenSlotSkippedDayFull",
                                                  threeSlots(),
                                                  {at(1, 18, 10)},
                                                  1,
                                                  10,
                                                  1,
                                                  on(u"c"_s, {{u"r1"_s, at(2, 9)}}),
                                                  {},
                                                  {},
                                                  {}},
                                         PlanCase{"P3_offSlotPostFillsItsDay",
                                                  threeSlots(),
                                                  {at(2, 15)},
                                                  1,
                                                  10,
                                                  2,
                                                  on(u"c"_s, {{u"r1"_s, at(1, 18)}, {u"r2"_s, at(3, 9)}}),
                                                  {},
                                                  {},
                                                  {}},
                                         PlanCase{"P4_perDayTwo",
                                                  threeSlots(),
                                                  {at(1, 18)},
                                                  2,
                                                  10,
                                                  2,
                                                  on(u"c"_s, {{u"r1"_s, at(2, 9)}, {u"r2"_s, at(2, 12)}}),
                                                  {},
                                                  {},
                                                  {}},
                                         PlanCase{"P5_queueLimitCapsFuturePosts",
                                                  threeSlots(),
                                                  {at(6, 9), at(7, 9)},
                                                  1,
                                                  3,
                                                  3,
                                                  on(u"c"_s, {{u"r1"_s, at(1, 18)}}),
                                                  {},
                                                  {u"c"_s},
                                                  {{u"c"_s, {u"r2"_s, u"r3"_s}}}},
                                         PlanCase{"P6_noSchedule", std::nullopt, {}, 1, 10, 3, {}, {u"c"_s}, {}, {}},
                                         PlanCase{"scheduleWithoutReadableTime",
                                                  PostingSchedule{ljubljana, {{2, {u"24:00"_s}}}},
                                                  {},
                                                  1,
                                                  10,
                                                  1,
                                                  {},
                                                  {u"c"_s},
                                                  {},
                                                  {}},
                                         PlanCase{"limitEqualsFutureCount",
                                                  threeSlots(),
                                                  {at(6, 9), at(7, 9)},
                                                  1,
                                                  2,
                                                  2,
                                                  {},
                                                  {},
                                                  {u"c"_s},
                                                  {{u"c"_s, {u"r1"_s, u"r2"_s}}}},
                                         PlanCase{"capacityEndsWithLastKey",
                                                  threeSlots(),
                                                  {at(6, 9)},
                                                  1,
                                                  3,
                                                  2,
                                                  on(u"c"_s, {{u"r1"_s, at(1, 18)}, {u"r2"_s, at(2, 9)}}),
                                                  {},
                                                  {},
                                                  {}},
                                         // Past times use no capacity but still fill their day.
                                         PlanCase{"pastTimesFillTheirDayButUseNoCapacity",
                                                  threeSlots(),
                                                  {at(1, 9), at(1, 12)},
                                                  2,
                                                  1,
                                                  1,
                                                  on(u"c"_s, {{u"r1"_s, at(2, 9)}}),
                                                  {},
                                                  {},
                                                  {}},
                                         PlanCase{"slotsRunOutBeforeKeys",
                                                  PostingSchedule{ljubljana, {{5, {u"10:00"_s}}}},
                                                  {},
                                                  1,
                                                  10,
                                                  3,
                                                  on(u"c"_s, {{u"r1"_s, at(3, 10)}, {u"r2"_s, at(10, 10)}}),
                                                  {},
                                                  {},
                                                  {{u"c"_s, {u"r3"_s}}}},
                                         // A hand-edited limit near the 64-bit minimum stays a full queue.
                                         PlanCase{"extremeNegativeLimit",
                                                  threeSlots(),
                                                  {at(6, 9)},
                                                  1,
                                                  std::numeric_limits<qint64>::min(),
                                                  1,
                                                  {},
                                                  {},
                                                  {u"c"_s},
                                                  {{u"c"_s, {u"r1"_s}}}}),
                         [](const testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.name); });

TEST(DraftPlanner, PlanStartsAtTheLaterOfEarliestAndNow)
{
    const DraftChannel channel{u"c"_s, threeSlots(), {}, 1, 10};
    const DraftPlan plan = DraftPlanner::plan(at(1, 13), at(1, 8), at(3, 0), {channel}, drafts({u"r1"_s}));
    EXPECT_EQ(plan.assignments, on(u"c"_s, {{u"r1"_s, at(1, 18)}}));
}

TEST(DraftPlanner, ChannelsArePlannedApart)
{
    const QList<DraftChannel> channels{{u"idle"_s, std::nullopt, {}, 1, 10},
                                       {u"a"_s, threeSlots(), {at(1, 18)}, 1, 10},
                                       {u"b"_s, threeSlots(), {}, 1, 10}};
    QList<DraftPlanner::Draft> list = drafts({u"r1"_s}, {u"a"_s, u"b"_s});
    list.append({u"r2"_s, {u"b"_s}});
    const DraftPlan plan = DraftPlanner::plan(at(1, 13), at(1, 13), at(11, 23), channels, list);
    EXPECT_EQ(plan.assignments,
              on(u"a"_s, {{u"r1"_s, at(2, 9)}}) + on(u"b"_s, {{u"r1"_s, at(1, 18)}, {u"r2"_s, at(2, 9)}}));
    EXPECT_EQ(plan, (DraftPlan{plan.assignments, {}, {}, {}})); // the idle channel is nowhere
}

// The mixed planner: channel c with 09:00, 12:00 and 18:00 daily, a start
// before 09:00 of day 1, perDay 1, postsPerDay 1 and a high queue limit.
struct MixedCase
{
    const char *name;
    QStringList keys;
    QList<QDateTime> scheduled;
    QList<QDateTime> postTaken;
    qint64 perDay;
    qint64 postsPerDay;
    qint64 queueLimit;
    QList<ScheduleAssignment> assignments;
    bool limitReached;
    QStringList unplaced;
};

class MixedPlan : public testing::TestWithParam<MixedCase>
{
};

TEST_P(MixedPlan, OneChannel)
{
    const MixedCase &c = GetParam();
    const DraftChannel channel{u"c"_s, threeSlots(), c.scheduled, c.perDay, c.queueLimit};
    const DraftPlan plan = DraftPlanner::planMixed(at(1, 8), at(1, 8), at(11, 23), {channel}, drafts(c.keys),
                                                   c.postsPerDay, {{u"c"_s, c.postTaken}});
    EXPECT_EQ(plan.assignments, c.assignments);
    EXPECT_TRUE(plan.unreadable.isEmpty());
    EXPECT_EQ(plan.limitReached.contains(u"c"_s), c.limitReached);
    EXPECT_EQ(plan.unplaced.value(u"c"_s), c.unplaced);
    EXPECT_EQ(plan.unplaced.contains(u"c"_s), !c.unplaced.isEmpty());
}

const QString r1 = u"s/r1.mp4"_s;
const QString r2 = u"s/r2.mp4"_s;
const QString r3 = u"s/r3.mp4"_s;
const QString p1 = u"s/post-p1"_s;
const QString p2 = u"s/post-p2"_s;
const QString p3 = u"s/post-p3"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, MixedPlan,
    testing::Values(
        MixedCase{"reelThenPostSameDay",
                  {p1, r1},
                  {},
                  {},
                  1,
                  1,
                  100,
                  on(u"c"_s, {{r1, at(1, 9)}, {p1, at(1, 12)}}),
                  false,
                  {}},
        MixedCase{"twoReelsAndAPost",
                  {r1, r2, p1},
                  {},
                  {},
                  1,
                  1,
                  100,
                  on(u"c"_s, {{r1, at(1, 9)}, {p1, at(1, 12)}, {r2, at(2, 9)}}),
                  false,
                  {}},
        MixedCase{"postsOnly", {p1, p2}, {}, {}, 1, 1, 100, on(u"c"_s, {{p1, at(1, 9)}, {p2, at(2, 9)}}), false, {}},
        MixedCase{"perDayTwo",
                  {r1, r2, r3},
                  {},
                  {},
                  2,
                  1,
                  100,
                  on(u"c"_s, {{r1, at(1, 9)}, {r2, at(1, 12)}, {r3, at(2, 9)}}),
                  false,
                  {}},
        MixedCase{"zeroLimitsCountAsOne",
                  {r1, r2, p1, p2},
                  {},
                  {},
                  0,
                  0,
                  100,
                  on(u"c"_s, {{r1, at(1, 9)}, {p1, at(1, 12)}, {r2, at(2, 9)}, {p2, at(2, 12)}}),
                  false,
                  {}},
        MixedCase{"postTimeFillsOnlyThePostDay",
                  {r1, p1},
                  {at(1, 10)},
                  {at(1, 10).addMSecs(500)},
                  1,
                  1,
                  100,
                  on(u"c"_s, {{r1, at(1, 9)}, {p1, at(2, 9)}}),
                  false,
                  {}},
        MixedCase{"otherTimeFillsTheReelDay",
                  {r1, p1},
                  {at(1, 10)},
                  {},
                  1,
                  1,
                  100,
                  on(u"c"_s, {{p1, at(1, 9)}, {r1, at(2, 9)}}),
                  false,
                  {}},
        // One second apart is no longer the same time: 10:00 fills the reel
        // day, 10:00:01 the post day.
        MixedCase{"postTimeOneSecondOff",
                  {r1, p1},
                  {at(1, 10)},
                  {at(1, 10).addSecs(1)},
                  1,
                  1,
                  100,
                  on(u"c"_s, {{r1, at(2, 9)}, {p1, at(2, 12)}}),
                  false,
                  {}},
        MixedCase{"foreignTimeBlocksSlotAndReelDay",
                  {r1, p1, p2, p3},
                  {at(1, 18, 10)},
                  {},
                  1,
                  3,
                  100,
                  on(u"c"_s, {{p1, at(1, 9)}, {p2, at(1, 12)}, {r1, at(2, 9)}, {p3, at(2, 12)}}),
                  false,
                  {}},
        MixedCase{"queueFull", {p1, r1, r2}, {at(3, 15), at(4, 15)}, {}, 1, 1, 2, {}, true, {r1, r2, p1}},
        MixedCase{"queueLimitStopsSecondReel",
                  {r1, r2},
                  {at(3, 15), at(4, 15)},
                  {},
                  1,
                  1,
                  3,
                  on(u"c"_s, {{r1, at(1, 9)}}),
                  true,
                  {r2}},
        MixedCase{"capacityEndsWithLastKey",
                  {r1, p1},
                  {},
                  {},
                  1,
                  1,
                  2,
                  on(u"c"_s, {{r1, at(1, 9)}, {p1, at(1, 12)}}),
                  false,
                  {}},
        MixedCase{
            "extremeNegativeLimit", {r1}, {at(3, 15)}, {}, 1, 1, std::numeric_limits<qint64>::min(), {}, true, {r1}},
        // "s/post-" is a post; a key without "/" and a reel file named
        // "post-…" are reels.
        MixedCase{"keyKinds",
                  {u"s/post-"_s, u"plain"_s, u"s/post-x.mp4"_s},
                  {},
                  {},
                  2,
                  1,
                  100,
                  on(u"c"_s, {{u"plain"_s, at(1, 9)}, {u"s/post-x.mp4"_s, at(1, 12)}, {u"s/post-"_s, at(1, 18)}}),
                  false,
                  {}}),
    [](const testing::TestParamInfo<MixedCase> &info) { return std::string(info.param.name); });

TEST(DraftPlannerMixed, ChannelsWithoutUsableSchedulesOrDrafts)
{
    const QList<DraftChannel> channels{{u"none"_s, std::nullopt, {}, 1, 10},
                                       {u"unreadable"_s, PostingSchedule{ljubljana, {{2, {u"9:5"_s}}}}, {}, 1, 10},
                                       {u"idle"_s, std::nullopt, {}, 1, 10},
                                       {u"a"_s, threeSlots(), {}, 1, 10},
                                       {u"b"_s, threeSlots(), {at(1, 9)}, 1, 10}};
    const DraftPlan plan = DraftPlanner::planMixed(at(1, 8), at(1, 8), at(11, 23), channels,
                                                   drafts({r1}, {u"none"_s, u"unreadable"_s, u"a"_s, u"b"_s}), 1, {});
    EXPECT_EQ(
        plan,
        (DraftPlan{on(u"a"_s, {{r1, at(1, 9)}}) + on(u"b"_s, {{r1, at(2, 9)}}), {u"none"_s, u"unreadable"_s}, {}, {}}));
}

TEST(DraftPlannerMixed, NoCandidateTimes)
{
    const DraftChannel open{u"c"_s, threeSlots(), {}, 1, 10};
    const DraftPlan empty = DraftPlanner::planMixed(at(5, 8), at(5, 8), at(4, 8), {open}, drafts({p1, r1}), 1, {});
    EXPECT_EQ(empty, (DraftPlan{{}, {}, {}, {{u"c"_s, {r1, p1}}}}));

    const DraftChannel full{u"c"_s, threeSlots(), {at(9, 9)}, 1, 1};
    const DraftPlan stopped = DraftPlanner::planMixed(at(5, 8), at(5, 8), at(4, 8), {full}, drafts({r1}), 1, {});
    EXPECT_EQ(stopped, (DraftPlan{{}, {}, {u"c"_s}, {{u"c"_s, {r1}}}}));
}

Reconciler::RemotePost post(const char *id, const char *channel, const char *status, std::optional<QDateTime> due)
{
    return {QString::fromUtf8(id), QString::fromUtf8(channel), QString::fromUtf8(status), due};
}

TEST(DraftPlannerCollisions, SameChannelSameSlot)
{
    const QList<DraftPlanner::Collision> found =
        DraftPlanner::collisions({post("a", "c", "scheduled", at(3, 12)), post("b", "c", "scheduled", at(3, 12, 5)),
                                  post("x", "d", "scheduled", at(3, 12))});
    EXPECT_EQ(found, (QList<DraftPlanner::Collision>{{u"c"_s, at(3, 12), {u"a"_s, u"b"_s}}}));
}

TEST(DraftPlannerCollisions, WindowAnchoredAtTheGroupsFirstPost)
{
    EXPECT_TRUE(
        DraftPlanner::collisions({post("a", "c", "pending", at(1, 10)), post("b", "c", "sending", at(1, 10, 30))})
            .isEmpty());
    // Input order does not matter: 10:00 and 10:20 share a slot, 10:40 opens
    // a group of its own.
    EXPECT_EQ(DraftPlanner::collisions({post("c3", "c", "scheduled", at(1, 10, 40)),
                                        post("c1", "c", "needs_approval", at(1, 10)),
                                        post("c2", "c", "scheduled", at(1, 10, 20))}),
              (QList<DraftPlanner::Collision>{{u"c"_s, at(1, 10), {u"c1"_s, u"c2"_s}}}));
}

TEST(DraftPlannerCollisions, OnlyQueuedPostsWithDueTimes)
{
    for (const char *status : {"draft", "sent", "error", "Scheduled", ""}) {
        EXPECT_TRUE(
            DraftPlanner::collisions({post("a", "c", "scheduled", at(1, 10)), post("b", "c", status, at(1, 10))})
                .isEmpty())
            << status;
    }
    EXPECT_TRUE(
        DraftPlanner::collisions({post("a", "c", "scheduled", at(1, 10)), post("b", "c", "scheduled", std::nullopt)})
            .isEmpty());
}

TEST(DraftPlannerCollisions, SortedByDueTimeThenChannel)
{
    const QList<DraftPlanner::Collision> found = DraftPlanner::collisions({
        post("z1", "z", "scheduled", at(1, 9)),
        post("z2", "z", "scheduled", at(1, 9)),
        post("b1", "b", "scheduled", at(2, 9)),
        post("b2", "b", "scheduled", at(2, 9, 10)),
        post("a1", "a", "scheduled", at(1, 9)),
        post("a2", "a", "scheduled", at(1, 9, 29)),
        post("b3", "b", "scheduled", at(1, 8)),
        post("b4", "b", "scheduled", at(1, 8)),
    });
    EXPECT_EQ(found, (QList<DraftPlanner::Collision>{{u"b"_s, at(1, 8), {u"b3"_s, u"b4"_s}},
                                                     {u"a"_s, at(1, 9), {u"a1"_s, u"a2"_s}},
                                                     {u"z"_s, at(1, 9), {u"z1"_s, u"z2"_s}},
                                                     {u"b"_s, at(2, 9), {u"b1"_s, u"b2"_s}}}));
}

} // namespace
