#include "PostingSchedule.h"

#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString ljubljana = u"Europe/Ljubljana"_s;

QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

QDateTime utc(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toUTC();
}

struct ParseCase
{
    const char *name;
    QJsonValue value;
    std::optional<QString> zone;
    std::optional<QMap<int, QStringList>> times; // nothing when no schedule
};

class ScheduleParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ScheduleParse, ReadsBufferSchedules)
{
    const ParseCase &c = GetParam();
    const std::optional<PostingSchedule> schedule = PostingSchedule::parse(c.value, c.zone);
    ASSERT_EQ(schedule.has_value(), c.times.has_value());
    if (schedule) {
        EXPECT_EQ(schedule->times, *c.times);
        EXPECT_EQ(schedule->timeZone.id(), c.zone->toUtf8());
    }
}

const char *monday = R"([{"day": "mon", "times": ["09:00"]}])";

INSTANTIATE_TEST_SUITE_P(
    Values, ScheduleParse,
    testing::Values(
        ParseCase{"monday", json(monday), ljubljana, QMap<int, QStringList>{{2, {u"09:00"_s}}}},
        ParseCase{"absent", QJsonValue(QJsonValue::Undefined), ljubljana, std::nullopt},
        ParseCase{"null", QJsonValue(), ljubljana, std::nullopt},
        ParseCase{"object", QJsonDocument::fromJson(R"({"day": "mon", "times": ["09:00"]})").object(), ljubljana,
                  std::nullopt},
        ParseCase{"elementNotObject", json(R"([{"day": "mon", "times": ["09:00"]}, 3])"), ljubljana, std::nullopt},
        ParseCase{"emptyArray", json("[]"), ljubljana, std::nullopt},
        ParseCase{"bogusZone", json(monday), u"Bogus/Zone"_s, std::nullopt},
        ParseCase{"emptyZone", json(monday), QString(), std::nullopt},
        ParseCase{"pathZone", json(monday), u"../../etc/passwd"_s, std::nullopt},
        ParseCase{"noZone", json(monday), std::nullopt, std::nullopt},
        ParseCase{"aliasZone", json(monday), u"Europe/Kiev"_s, QMap<int, QStringList>{{2, {u"09:00"_s}}}},
        ParseCase{"pausedTrue", json(R"([{"day": "mon", "times": ["09:00"], "paused": true}])"), ljubljana,
                  std::nullopt},
        ParseCase{"pausedFalse", json(R"([{"day": "monday", "times": ["09:00"], "paused": false}])"), ljubljana,
                  QMap<int, QStringList>{{2, {u"09:00"_s}}}},
        ParseCase{"pausedText", json(R"([{"day": "Mon", "times": ["09:00"], "paused": "true"}])"), ljubljana,
                  QMap<int, QStringList>{{2, {u"09:00"_s}}}},
        ParseCase{"numberInTimes", json(R"([{"day": "mon", "times": ["09:00", 12, "18:00"]}])"), ljubljana,
                  std::nullopt},
        ParseCase{"numericDay", json(R"([{"day": 2, "times": ["09:00"]}])"), ljubljana, std::nullopt},
        ParseCase{"missingDay", json(R"([{"times": ["09:00"]}])"), ljubljana, std::nullopt},
        ParseCase{"unknownDay", json(R"([{"day": "xyz", "times": ["09:00"]}])"), ljubljana, std::nullopt},
        ParseCase{"dayWithLeadingSpace", json(R"([{"day": " monday", "times": ["09:00"]}])"), ljubljana, std::nullopt},
        ParseCase{"dayNames", json(R"([{"day": "MONDAY", "times": ["1:00"]}, {"day": "mondays", "times": ["2:00"]},
                                       {"day": "mo", "times": ["3:00"]}, {"day": "s", "times": ["4:00"]},
                                       {"day": "t", "times": ["5:00"]}, {"day": "", "times": ["6:00"]},
                                       {"day": "SAT", "times": ["7:00"]}])"),
                  ljubljana,
                  QMap<int, QStringList>{{1, {u"4:00"_s, u"6:00"_s}},
                                         {2, {u"1:00"_s, u"2:00"_s, u"3:00"_s}},
                                         {3, {u"5:00"_s}},
                                         {7, {u"7:00"_s}}}},
        ParseCase{"unreadableTimesDropped", json(R"([{"day": "tue", "times": ["24:00", "9:00", "9:5", " 10:00 "]}])"),
                  ljubljana, QMap<int, QStringList>{{3, {u"9:00"_s, u" 10:00 "_s}}}},
        ParseCase{"monAndMondayConcatenate",
                  json(R"([{"day": "mon", "times": ["09:00"]}, {"day": "monday", "times": ["09:00", "12:00"]}])"),
                  ljubljana, QMap<int, QStringList>{{2, {u"09:00"_s, u"09:00"_s, u"12:00"_s}}}},
        ParseCase{"onlyUnreadable", json(R"([{"day": "mon", "times": ["24:00"]}, {"day": "tue"}])"), ljubljana,
                  std::nullopt}),
    [](const testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

TEST(PostingSchedule, EmptinessAndEquality)
{
    const QTimeZone zone(ljubljana.toUtf8());
    EXPECT_TRUE((PostingSchedule{zone, {}}).isEmpty());
    EXPECT_TRUE((PostingSchedule{zone, {{2, {}}}}).isEmpty());
    EXPECT_TRUE((PostingSchedule{zone, {{2, {u"24:00"_s}}, {9, {u"foo"_s}}}}).isEmpty());
    EXPECT_FALSE((PostingSchedule{zone, {{9, {u"09:00"_s}}}}).isEmpty()); // counts, though never read by slots

    const PostingSchedule padded{zone, {{2, {u"09:00"_s}}}};
    EXPECT_NE((PostingSchedule{zone, {{2, {u"9:00"_s}}}}), padded);
    EXPECT_NE((PostingSchedule{zone, {{2, {u"09:00"_s, u"12:00"_s}}}}),
              (PostingSchedule{zone, {{2, {u"12:00"_s, u"09:00"_s}}}}));
    EXPECT_NE((PostingSchedule{QTimeZone("Europe/Vienna"), {{2, {u"09:00"_s}}}}), padded);
    EXPECT_EQ((PostingSchedule{QTimeZone(ljubljana.toUtf8()), {{2, {u"09:00"_s}}}}), padded);
}

TEST(PostingSchedule, SlotsInsideTheWindow)
{
    const QTimeZone zone(ljubljana.toUtf8());
    // Monday 2026-10-19 and Monday 2026-10-26 (UTC+2, then UTC+1).
    const PostingSchedule schedule{zone, {{2, {u"09:00"_s, u"9:00"_s, u"12:00"_s, u"12:00"_s, u"25:00"_s}}}};
    const QDateTime mondayNine = utc(u"2026-10-19T07:00:00Z"_s);
    const QDateTime mondayNoon = utc(u"2026-10-19T10:00:00Z"_s);
    const QDateTime nextNine = utc(u"2026-10-26T08:00:00Z"_s);

    EXPECT_EQ(schedule.slots(mondayNine.addSecs(-1), nextNine), (QList<QDateTime>{mondayNine, mondayNoon, nextNine}));
    // `from` excluded, `to` included.
    EXPECT_EQ(schedule.slots(mondayNine, mondayNoon), QList<QDateTime>{mondayNoon});
    EXPECT_TRUE(schedule.slots(mondayNoon, mondayNine).isEmpty());
    EXPECT_TRUE(schedule.slots(mondayNoon, utc(u"2026-10-18T21:00:00Z"_s)).isEmpty());
}

TEST(PostingSchedule, WeekdayIsThatOfTheLocalDate)
{
    // Monday 00:30 two hours ahead of UTC is Sunday 22:30 UTC.
    const PostingSchedule schedule{QTimeZone("Africa/Johannesburg"), {{2, {u"00:30"_s}}}};
    EXPECT_EQ(schedule.slots(utc(u"2026-02-28T00:00:00Z"_s), utc(u"2026-03-07T00:00:00Z"_s)),
              QList<QDateTime>{utc(u"2026-03-01T22:30:00Z"_s)});
}

TEST(PostingSchedule, DailyTimeFollowsTheClockChange)
{
    QMap<int, QStringList> daily;
    for (int day = 1; day <= 7; ++day)
        daily.insert(day, {u"09:00"_s});
    const PostingSchedule schedule{QTimeZone(ljubljana.toUtf8()), daily};
    EXPECT_EQ(schedule.slots(utc(u"2026-03-27T23:00:00Z"_s), utc(u"2026-03-30T12:00:00Z"_s)),
              (QList<QDateTime>{utc(u"2026-03-28T08:00:00Z"_s), utc(u"2026-03-29T07:00:00Z"_s),
                                utc(u"2026-03-30T07:00:00Z"_s)}));
}

} // namespace
