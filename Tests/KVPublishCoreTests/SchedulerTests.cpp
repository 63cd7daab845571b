#include "Scheduler.h"

#include "InternetDate.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QDateTime utc(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toUTC();
}

Scheduler make(const char *zone, double leadHours = Scheduler::permanentMaxLeadHours)
{
    return std::get<Scheduler>(Scheduler::make(QString::fromLatin1(zone), leadHours));
}

std::optional<QDateTime> timeOf(const Scheduler::Timed &timed)
{
    if (const QDateTime *time = std::get_if<QDateTime>(&timed))
        return *time;
    return std::nullopt;
}

std::optional<Scheduler::Failure> failureOf(const Scheduler::Timed &timed)
{
    if (const Scheduler::Failure *failure = std::get_if<Scheduler::Failure>(&timed))
        return *failure;
    return std::nullopt;
}

TEST(Scheduler, ZoneNames)
{
    EXPECT_EQ(std::get<Scheduler>(Scheduler::make(std::nullopt, 60)).timeZone(), QTimeZone::utc());
    EXPECT_EQ(std::get<Scheduler>(Scheduler::make(QString(), 60)).timeZone(), QTimeZone::utc());
    EXPECT_EQ(std::get<Scheduler>(Scheduler::make(u"Europe/Berlin"_s, 60)).timeZone().id(), "Europe/Berlin");
    for (const QString &bad : {u"Mars/Olympus"_s, u"../etc/passwd"_s})
        EXPECT_EQ(std::get<Scheduler::Failure>(Scheduler::make(bad, 60)), Scheduler::Failure::badTimeZone)
            << bad.toStdString();
}

TEST(Scheduler, PlatformConfigKeepsNoonWhereThePlanDoesNotRead)
{
    DayPlan plan;
    plan.hours[2] = u"09:30"_s;
    plan.hours[3] = u"9h"_s;
    const Scheduler::PlatformConfig config = Scheduler::platformConfig(plan);
    EXPECT_EQ(config.times.value(2), (DayPlan::HourMinute{9, 30}));
    EXPECT_EQ(config.times.value(3), (DayPlan::HourMinute{12, 0}));
    EXPECT_EQ(config.times.size(), 7);
}

struct SlotCase
{
    const char *name;
    const char *zone;
    double lead;
    QString now;
    QList<Scheduler::Slot> taken;
    std::optional<QString> expected; // none: noFreeSlot
};

// Taken noons of "x" on `count` days of March 2026 from `day` on.
QList<Scheduler::Slot> noonsFrom(int day, int count)
{
    QList<Scheduler::Slot> taken;
    for (int i = 0; i < count; ++i)
        taken.append({u"x"_s, QDateTime(QDate(2026, 3, day + i), QTime(12, 0), QTimeZone::utc())});
    return taken;
}

class NextSlot : public testing::TestWithParam<SlotCase>
{
};

TEST_P(NextSlot, Finds)
{
    const SlotCase &c = GetParam();
    const Scheduler::Timed answer = make(c.zone, c.lead).nextSlot(u"x"_s, {}, c.taken, utc(c.now));
    if (c.expected)
        EXPECT_EQ(timeOf(answer), std::optional(utc(*c.expected)));
    else
        EXPECT_EQ(failureOf(answer), Scheduler::Failure::noFreeSlot);
}

// 2026-03-02 is a Monday.
INSTANTIATE_TEST_SUITE_P(
    Days, NextSlot,
    testing::Values(
        SlotCase{"SixteenMinutesAhead", "UTC", 312, u"2026-03-02T11:44:00Z"_s, {}, u"2026-03-02T12:00:00Z"_s},
        SlotCase{"ExactlyNineHundredSeconds", "UTC", 312, u"2026-03-02T11:45:00Z"_s, {}, u"2026-03-02T12:00:00Z"_s},
        SlotCase{"TooCloseGoesToTomorrow", "UTC", 312, u"2026-03-02T11:46:00Z"_s, {}, u"2026-03-03T12:00:00Z"_s},
        SlotCase{"LateTakenSlotBlocksToday",
                 "UTC",
                 312,
                 u"2026-03-02T08:00:00Z"_s,
                 {{u"x"_s, utc(u"2026-03-02T23:30:00Z"_s)}},
                 u"2026-03-03T12:00:00Z"_s},
        SlotCase{"OtherPlatformDoesNotBlock",
                 "UTC",
                 312,
                 u"2026-03-02T08:00:00Z"_s,
                 {{u"instagram"_s, utc(u"2026-03-02T12:00:00Z"_s)}},
                 u"2026-03-02T12:00:00Z"_s},
        SlotCase{"TwitterIsNotX",
                 "UTC",
                 312,
                 u"2026-03-02T08:00:00Z"_s,
                 {{u"twitter"_s, utc(u"2026-03-02T12:00:00Z"_s)}},
                 u"2026-03-02T12:00:00Z"_s},
        SlotCase{"SameDayInTheZoneNotInUtc",
                 "Europe/Berlin",
                 312,
                 u"2026-03-02T11:00:00Z"_s,
                 {{u"x"_s, utc(u"2026-03-02T23:30:00Z"_s)}},
                 u"2026-03-04T11:00:00Z"_s},
        SlotCase{"SixtyHoursTriesThreeDays", "UTC", 60, u"2026-03-02T13:00:00Z"_s, {}, u"2026-03-03T12:00:00Z"_s},
        SlotCase{"SixtyHoursNeverThursday",
                 "UTC",
                 60,
                 u"2026-03-02T13:00:00Z"_s,
                 {{u"x"_s, utc(u"2026-03-03T12:00:00Z"_s)}, {u"x"_s, utc(u"2026-03-04T12:00:00Z"_s)}},
                 std::nullopt},
        // Offset 13 is tried: its noon 312 h + 1 h away is refused, one
        // exactly 312 h away accepted; a lead above 312 h acts as 312 h.
        SlotCase{"FourteenthDayBeyondTheWindow", "UTC", 312, u"2026-03-02T11:00:00Z"_s, noonsFrom(2, 13), std::nullopt},
        SlotCase{"FourteenthDayAtTheWindowEnd", "UTC", 312, u"2026-03-02T12:00:00Z"_s, noonsFrom(3, 12),
                 u"2026-03-15T12:00:00Z"_s},
        SlotCase{"LeadAbove312ActsAs312", "UTC", 1000, u"2026-03-02T11:00:00Z"_s, noonsFrom(2, 13), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Scheduler, ClockChanges)
{
    // The clocks jump from 02:00 to 03:00: 02:30 becomes 03:00 (01:00 UTC).
    Scheduler::PlatformConfig spring;
    spring.times = {{1, {2, 30}}}; // Sundays only
    EXPECT_EQ(timeOf(make("Europe/Berlin").nextSlot(u"x"_s, spring, {}, utc(u"2026-03-28T12:00:00Z"_s))),
              std::optional(utc(u"2026-03-29T01:00:00Z"_s)));
    // The clocks go back from 02:00 to 01:00: the first 01:30 is daylight time.
    Scheduler::PlatformConfig autumn;
    autumn.times = {{1, {1, 30}}};
    EXPECT_EQ(timeOf(make("America/New_York").nextSlot(u"x"_s, autumn, {}, utc(u"2026-10-31T12:00:00Z"_s))),
              std::optional(utc(u"2026-11-01T05:30:00Z"_s)));
    EXPECT_EQ(make("Europe/Berlin").localize(2026, 3, 29, 2, 30), utc(u"2026-03-29T01:00:00Z"_s));
    // A date the zone skips as a whole falls back to the fields read as UTC.
    EXPECT_EQ(make("Pacific/Apia").localize(2011, 12, 30, 12, 0), utc(u"2011-12-30T12:00:00Z"_s));
}

struct WhenCase
{
    const char *name;
    QString text;
    std::optional<QString> expected;
};

class ParseWhenForms : public testing::TestWithParam<WhenCase>
{
};

TEST_P(ParseWhenForms, Reads)
{
    const WhenCase &c = GetParam();
    const Scheduler::Timed answer = make("Europe/Berlin").parseWhen(c.text, utc(u"2026-03-02T08:00:00Z"_s));
    if (c.expected)
        EXPECT_EQ(timeOf(answer), std::optional(utc(*c.expected)));
    else
        EXPECT_EQ(failureOf(answer), Scheduler::Failure::whenInvalid);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ParseWhenForms,
    testing::Values(WhenCase{"Zulu", u"2026-03-03T10:00:00Z"_s, u"2026-03-03T10:00:00Z"_s},
                    WhenCase{"OffsetWithColon", u"2026-03-03T10:00:00+02:00"_s, u"2026-03-03T08:00:00Z"_s},
                    WhenCase{"Fraction", u"2026-03-03T10:00:00.500Z"_s, u"2026-03-03T10:00:00.500Z"_s},
                    WhenCase{"OffsetWithoutColon", u"2026-03-03T10:00:00-0130"_s, u"2026-03-03T11:30:00Z"_s},
                    WhenCase{"FractionAndOffsetWithoutColon", u"2026-03-03T10:00:00.5+0200"_s, std::nullopt},
                    WhenCase{"WallClockT", u"2026-03-03T10:00:45"_s, u"2026-03-03T09:00:00Z"_s},
                    WhenCase{"WallClockTNoSeconds", u"2026-03-03T10:00"_s, u"2026-03-03T09:00:00Z"_s},
                    WhenCase{"WallClockSpace", u"2026-03-03 10:00:59"_s, u"2026-03-03T09:00:00Z"_s},
                    WhenCase{"WallClockSpaceNoSeconds", u"2026-03-03 10:00"_s, u"2026-03-03T09:00:00Z"_s},
                    WhenCase{"SurroundingSpacesAndTabs", u" \t2026-03-03T10:00:00Z\t "_s, u"2026-03-03T10:00:00Z"_s},
                    WhenCase{"LineBreakNotTrimmed", u"2026-03-03T10:00:00Z\n"_s, std::nullopt},
                    WhenCase{"LineBreakAfterOffsetWithoutColon", u"2026-03-03T10:00:00+0200\n"_s, std::nullopt},
                    WhenCase{"LineBreakAfterWallClock", u"2026-03-03 10:00\n"_s, std::nullopt},
                    WhenCase{"FortyCharacters", u"2026-03-03T10:00:00.0000000000000000000Z"_s,
                             u"2026-03-03T10:00:00Z"_s},
                    WhenCase{"FortyOneCharacters", u"2026-03-03T10:00:00.00000000000000000000Z"_s, std::nullopt},
                    WhenCase{"Auto", u"AUTO"_s, std::nullopt}, WhenCase{"Empty", QString(), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Scheduler, ParseWhenWindow)
{
    const QDateTime now = utc(u"2026-03-02T08:00:00Z"_s);
    const auto at = [&](qint64 seconds) { return KVSupport::InternetDate::format(now.addSecs(seconds)); };
    const Scheduler permanent = make("UTC");
    const Scheduler temporary = make("UTC", 60);
    EXPECT_EQ(failureOf(permanent.parseWhen(at(899), now)), Scheduler::Failure::whenOutOfWindow);
    EXPECT_EQ(timeOf(permanent.parseWhen(at(900), now)), std::optional(now.addSecs(900)));
    EXPECT_EQ(timeOf(permanent.parseWhen(at(312 * 3600), now)), std::optional(now.addSecs(312 * 3600)));
    EXPECT_EQ(failureOf(permanent.parseWhen(at(312 * 3600 + 1), now)), Scheduler::Failure::whenOutOfWindow);
    EXPECT_EQ(timeOf(temporary.parseWhen(at(60 * 3600), now)), std::optional(now.addSecs(60 * 3600)));
    EXPECT_EQ(failureOf(temporary.parseWhen(at(61 * 3600), now)), Scheduler::Failure::whenBeyondTemporaryHosting);
    EXPECT_EQ(failureOf(temporary.parseWhen(at(313 * 3600), now)), Scheduler::Failure::whenOutOfWindow);
}

TEST(Scheduler, SlotJson)
{
    const Scheduler::Slot slot{u"x"_s, utc(u"2026-03-02T12:00:00Z"_s)};
    EXPECT_EQ(Scheduler::Slot::fromJson(slot.json()), std::optional(slot));
    EXPECT_EQ(slot.json().value(u"dueAt").toString(), u"2026-03-02T12:00:00Z"_s);
    EXPECT_FALSE(Scheduler::Slot::fromJson(QJsonObject{{u"platform"_s, u"x"_s}}));
    EXPECT_FALSE(Scheduler::Slot::fromJson(QJsonObject{{u"platform"_s, 1}, {u"dueAt"_s, u"2026-03-02T12:00:00Z"_s}}));
}

} // namespace
