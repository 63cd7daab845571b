#include "WallClock.h"

#include "DayPlan.h"
#include "PostingSchedule.h"
#include "SlotPlanner.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QDateTime utc(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toUTC();
}

QTimeZone zoneOf(const char *id)
{
    return QTimeZone(QByteArray(id));
}

struct ClockChange
{
    const char *name;
    const char *zone;
    QDate date;
    QTime time;
    QString instant; // UTC
};

class ClockChanges : public testing::TestWithParam<ClockChange>
{
};

// The same answer from the conversion and from both walks over local dates.
TEST_P(ClockChanges, ResolveToOneInstant)
{
    const ClockChange &c = GetParam();
    const QTimeZone zone = zoneOf(c.zone);
    ASSERT_TRUE(zone.isValid()) << c.zone;
    const QDateTime expected = utc(c.instant);
    EXPECT_EQ(WallClock::instant(c.date, c.time, zone), std::optional(expected));

    // The time on every weekday; a window of a day around the answer holds
    // exactly that day's instant.
    const QString text = c.time.toString(u"HH:mm");
    PostingSchedule schedule{zone, {}};
    for (int day = 1; day <= 7; ++day)
        schedule.times.insert(day, {text});
    const QDateTime from = expected.addSecs(-12 * 3600);
    const QDateTime to = expected.addSecs(12 * 3600);
    EXPECT_EQ(schedule.slots(from, to), QList<QDateTime>{expected});
    EXPECT_EQ(SlotPlanner::slots(DayPlan::every(text), zone, from, to), QList<QDateTime>{expected});
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ClockChanges,
    testing::Values(
        ClockChange{"LjubljanaGap", "Europe/Ljubljana", {2026, 3, 29}, {2, 30}, u"2026-03-29T01:00:00Z"_s},
        ClockChange{"LjubljanaRepeat", "Europe/Ljubljana", {2026, 10, 25}, {2, 30}, u"2026-10-25T00:30:00Z"_s},
        ClockChange{"NewYorkGap", "America/New_York", {2026, 3, 8}, {2, 30}, u"2026-03-08T07:00:00Z"_s},
        ClockChange{"NewYorkRepeat", "America/New_York", {2026, 11, 1}, {1, 30}, u"2026-11-01T05:30:00Z"_s},
        ClockChange{"LordHoweHalfHourGap", "Australia/Lord_Howe", {2026, 10, 4}, {2, 15}, u"2026-10-03T15:30:00Z"_s},
        ClockChange{"LordHoweHalfHourRepeat", "Australia/Lord_Howe", {2026, 4, 5}, {1, 45}, u"2026-04-04T14:45:00Z"_s},
        ClockChange{"SantiagoMidnightSkipped", "America/Santiago", {2026, 9, 6}, {0, 0}, u"2026-09-06T04:00:00Z"_s},
        ClockChange{"SantiagoRepeat", "America/Santiago", {2026, 4, 4}, {23, 30}, u"2026-04-05T02:30:00Z"_s},
        ClockChange{"UtcWithoutTransitions", "Etc/UTC", {2026, 3, 29}, {2, 30}, u"2026-03-29T02:30:00Z"_s},
        ClockChange{"Johannesburg", "Africa/Johannesburg", {2026, 3, 2}, {0, 30}, u"2026-03-01T22:30:00Z"_s}),
    [](const testing::TestParamInfo<ClockChange> &info) { return std::string(info.param.name); });

TEST(WallClock, StartOfDayIsTheDatesFirstInstant)
{
    // Midnight skipped: the date begins when the clocks jump to 01:00.
    EXPECT_EQ(WallClock::startOfDay({2026, 9, 6}, zoneOf("America/Santiago")), utc(u"2026-09-06T04:00:00Z"_s));
    // The day after a repeated hour begins once, after the repeat.
    EXPECT_EQ(WallClock::startOfDay({2026, 4, 5}, zoneOf("America/Santiago")), utc(u"2026-04-05T04:00:00Z"_s));
    EXPECT_EQ(WallClock::startOfDay({2026, 10, 25}, zoneOf("Europe/Ljubljana")), utc(u"2026-10-24T22:00:00Z"_s));
}

TEST(WallClock, ADateTheZoneSkipsHasNoTimes)
{
    const QTimeZone apia = zoneOf("Pacific/Apia");
    EXPECT_EQ(WallClock::startOfDay({2011, 12, 30}, apia), std::nullopt);
    EXPECT_EQ(WallClock::instant({2011, 12, 30}, {12, 0}, apia), std::nullopt);

    // The walk goes on with the next date: 12:00 daily gives the 29th (-10)
    // and the 31st (+14), nothing in between.
    const QList<QDateTime> expected{utc(u"2011-12-29T22:00:00Z"_s), utc(u"2011-12-30T22:00:00Z"_s)};
    const QDateTime from = utc(u"2011-12-29T12:00:00Z"_s);
    const QDateTime to = utc(u"2011-12-31T12:00:00Z"_s);
    EXPECT_EQ(SlotPlanner::slots(DayPlan::every(u"12:00"_s), apia, from, to), expected);
    EXPECT_EQ(WallClock::localDate(expected[1], apia), QDate(2011, 12, 31));
}

TEST(WallClock, WeekdaysCountFromSunday)
{
    EXPECT_EQ(WallClock::weekday({2026, 3, 1}), 1); // a Sunday
    EXPECT_EQ(WallClock::weekday({2026, 3, 2}), 2);
    EXPECT_EQ(WallClock::weekday({2026, 3, 7}), 7);
}

TEST(WallClock, ZoneLookupOpensOnlyDatabaseIdentifiers)
{
    for (const char *known : {"Europe/Ljubljana", "Europe/Kiev", "Etc/UTC", "America/Ciudad_Juarez", "Etc/GMT+5",
                              "America/Argentina/Buenos_Aires"})
        EXPECT_TRUE(WallClock::zone(QString::fromUtf8(known)).has_value()) << known;
    for (const char *unknown : {"Bogus/Zone", "", "../../etc/passwd", "/etc/passwd", "Europe//Ljubljana",
                                "Europe/Ljubljana/", "Europe/Ljubljana ", "./UTC", "Europe/Lj\xc3\xbc"})
        EXPECT_FALSE(WallClock::zone(QString::fromUtf8(unknown)).has_value()) << unknown;
}

// Every minute around every clock change of 2020 to 2035: a skipped minute
// gives the change's instant, a repeated one its earlier instant, and every
// other minute comes back unchanged through the zone.
TEST(WallClock, SweepOverClockChanges)
{
    constexpr qint64 minute = 60;
    for (const char *id :
         {"Europe/Ljubljana", "America/New_York", "Australia/Lord_Howe", "America/Santiago", "Pacific/Chatham"}) {
        const QTimeZone zone = zoneOf(id);
        ASSERT_TRUE(zone.isValid()) << id;
        const auto changes = zone.transitions(utc(u"2020-01-01T00:00:00Z"_s), utc(u"2036-01-01T00:00:00Z"_s));
        ASSERT_GE(changes.size(), 20) << id;
        int gaps = 0;
        int repeats = 0;
        for (const QTimeZone::OffsetData &change : changes) {
            const qint64 at = change.atUtc.toSecsSinceEpoch();
            const qint64 before = zone.offsetFromUtc(change.atUtc.addSecs(-1));
            const qint64 after = change.offsetFromUtc;
            // Wall times as seconds since the epoch read as if UTC.
            const qint64 first = at + std::min(before, after) - 3 * 3600;
            const qint64 last = at + std::max(before, after) + 3 * 3600;
            for (qint64 wall = first; wall <= last; wall += minute) {
                const QDateTime local = QDateTime::fromSecsSinceEpoch(wall, Qt::UTC);
                const std::optional<QDateTime> got = WallClock::instant(local.date(), local.time(), zone);
                ASSERT_TRUE(got.has_value()) << id << ' ' << local.toString(Qt::ISODate).toStdString();
                const bool earlierFits = wall - before < at;
                const bool laterFits = wall - after >= at;
                if (!earlierFits && !laterFits) {
                    ++gaps;
                    EXPECT_EQ(got->toSecsSinceEpoch(), at) << id << ' ' << local.toString(Qt::ISODate).toStdString();
                    continue;
                }
                if (earlierFits && laterFits && before != after)
                    ++repeats;
                EXPECT_EQ(got->toSecsSinceEpoch(), earlierFits ? wall - before : wall - after)
                    << id << ' ' << local.toString(Qt::ISODate).toStdString();
                const QDateTime back = got->toTimeZone(zone);
                EXPECT_EQ(back.date(), local.date()) << id;
                EXPECT_EQ(back.time(), local.time()) << id;
            }
        }
        EXPECT_GT(gaps, 0) << id;
        EXPECT_GT(repeats, 0) << id;
    }
}

} // namespace
