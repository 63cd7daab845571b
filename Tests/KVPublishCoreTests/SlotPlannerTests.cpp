#include "SlotPlanner.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QTimeZone ljubljana("Europe/Ljubljana");

// Day 1 is Monday 2026-11-02 in Ljubljana.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 11, 1 + day), QTime(hour, minute), ljubljana);
}

using SlotPlanner::Assignment;
using SlotPlanner::ChannelPlan;
using SlotPlanner::PlanResult;
using SlotPlanner::Waiting;

const DayPlan nine = DayPlan::every(u"09:00"_s);

PlanResult planOne(const ChannelPlan &channel, const QList<QDateTime> &queued, qint64 queuedCount,
                   const QStringList &keys, const QDateTime &earliest, const QDateTime &horizon)
{
    QList<Waiting> waiting;
    for (const QString &key : keys)
        waiting.append({key, {channel.id}});
    return SlotPlanner::plan(earliest, earliest, horizon, ljubljana, {channel}, {{channel.id, queued}},
                             {{channel.id, queuedCount}}, waiting);
}

TEST(SlotPlannerSlots, WindowExcludesFromIncludesTo)
{
    const DayPlan mondayNoon({{2, u"12:00"_s}}, u"18:00"_s);
    // Monday's 12:00 at `from` is left out; Tuesday's 18:00 at `to` is in.
    EXPECT_EQ(SlotPlanner::slots(mondayNoon, ljubljana, at(1, 12), at(2, 18)), QList<QDateTime>{at(2, 18)});
    EXPECT_EQ(SlotPlanner::slots(mondayNoon, ljubljana, at(1, 11), at(1, 12)), QList<QDateTime>{at(1, 12)});
    EXPECT_TRUE(SlotPlanner::slots(mondayNoon, ljubljana, at(1, 12), at(1, 11)).isEmpty());
    EXPECT_EQ(SlotPlanner::slots(nine, ljubljana, at(1, 0), at(3, 23)),
              (QList<QDateTime>{at(1, 9), at(2, 9), at(3, 9)}));
}

TEST(SlotPlanner, AcrossMidnightTheWindowDecides)
{
    // 23:45 against a queued post at 00:15 the next date: exactly 1800 s.
    const ChannelPlan late{u"c"_s, DayPlan::every(u"23:45"_s), 10};
    const PlanResult used = planOne(late, {at(2, 0, 15)}, 1, {u"k"_s}, at(1, 12), at(1, 23, 59));
    EXPECT_EQ(used.assignments, (QList<Assignment>{{u"k"_s, u"c"_s, at(1, 23, 45), true}}));

    const PlanResult blocked = planOne(late, {at(2, 0, 14)}, 1, {u"k"_s}, at(1, 12), at(1, 23, 59));
    EXPECT_TRUE(blocked.assignments.isEmpty());
    EXPECT_EQ(blocked.emptySlots, (QMap<QString, QList<QDateTime>>{{u"c"_s, {}}}));
}

TEST(SlotPlanner, TakenDatesAndLimits)
{
    const ChannelPlan channel{u"c"_s, nine, 3};
    // A queued post at 15:00 on day 2 takes that date; days 1 and 3 stay usable.
    const PlanResult idle = planOne(channel, {at(2, 15)}, 1, {}, at(1, 0), at(3, 23));
    EXPECT_EQ(idle, (PlanResult{{}, {{u"c"_s, {at(1, 9), at(3, 9)}}}, {}}));

    const PlanResult full = planOne(channel, {at(2, 15)}, 3, {u"k1"_s, u"k2"_s}, at(1, 0), at(3, 23));
    EXPECT_EQ(full, (PlanResult{{}, {{u"c"_s, {at(1, 9), at(3, 9)}}}, {u"c"_s}}));

    const PlanResult some = planOne(channel, {}, 2, {u"k1"_s, u"k2"_s}, at(1, 0), at(3, 23));
    EXPECT_EQ(some, (PlanResult{{{u"k1"_s, u"c"_s, at(1, 9), false}}, {{u"c"_s, {at(2, 9), at(3, 9)}}}, {u"c"_s}}));

    // A hand-edited limit near the 64-bit minimum leaves no room.
    const ChannelPlan extreme{u"c"_s, nine, std::numeric_limits<qint64>::min()};
    const PlanResult none = planOne(extreme, {}, 1, {u"k1"_s}, at(1, 0), at(1, 23));
    EXPECT_EQ(none, (PlanResult{{}, {{u"c"_s, {at(1, 9)}}}, {u"c"_s}}));
    const PlanResult negativeCount = planOne(ChannelPlan{u"c"_s, nine, std::numeric_limits<qint64>::max()}, {},
                                             std::numeric_limits<qint64>::min(), {u"k1"_s}, at(1, 0), at(1, 23));
    EXPECT_EQ(negativeCount.assignments, (QList<Assignment>{{u"k1"_s, u"c"_s, at(1, 9), false}}));
}

TEST(SlotPlanner, HolesLieBeforeTheLatestQueuedPost)
{
    const ChannelPlan channel{u"c"_s, nine, 100};
    const QStringList keys{u"k1"_s, u"k2"_s, u"k3"_s, u"k4"_s, u"k5"_s};
    const PlanResult holes = planOne(channel, {at(5, 15)}, 1, keys, at(1, 12), at(8, 23));
    EXPECT_EQ(holes.assignments, (QList<Assignment>{{u"k1"_s, u"c"_s, at(2, 9), true},
                                                    {u"k2"_s, u"c"_s, at(3, 9), true},
                                                    {u"k3"_s, u"c"_s, at(4, 9), true},
                                                    {u"k4"_s, u"c"_s, at(6, 9), false},
                                                    {u"k5"_s, u"c"_s, at(7, 9), false}}));
    EXPECT_EQ(holes.emptySlots.value(u"c"_s), QList<QDateTime>{at(8, 9)});

    const PlanResult none = planOne(channel, {}, 0, keys.mid(0, 2), at(1, 12), at(8, 23));
    EXPECT_EQ(none.assignments,
              (QList<Assignment>{{u"k1"_s, u"c"_s, at(2, 9), false}, {u"k2"_s, u"c"_s, at(3, 9), false}}));
}

TEST(SlotPlanner, ChannelsAreIndependent)
{
    const QList<ChannelPlan> channels{{u"a"_s, nine, 10},
                                      {u"b"_s, DayPlan::every(u"10:00"_s), 10},
                                      {u"a"_s, DayPlan::every(u"11:00"_s), 10},
                                      {u"idle"_s, nine, 10}};
    const QList<Waiting> waiting{{u"k1"_s, {u"a"_s, u"b"_s}}, {u"k2"_s, {u"b"_s}}};
    const PlanResult result = SlotPlanner::plan(at(9, 0), at(1, 0), at(2, 23), ljubljana, channels, {}, {}, waiting);
    EXPECT_EQ(result.assignments, (QList<Assignment>{{u"k1"_s, u"a"_s, at(1, 9), false},
                                                     {u"k1"_s, u"b"_s, at(1, 10), false},
                                                     {u"k2"_s, u"b"_s, at(2, 10), false},
                                                     {u"k1"_s, u"a"_s, at(1, 11), false}}));
    // A channel given twice keeps the later one's empty times.
    EXPECT_EQ(result.emptySlots, (QMap<QString, QList<QDateTime>>{
                                     {u"a"_s, {at(2, 11)}}, {u"b"_s, {}}, {u"idle"_s, {at(1, 9), at(2, 9)}}}));
    EXPECT_TRUE(result.limitReached.isEmpty());
}

} // namespace
