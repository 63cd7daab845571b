#include "DayPlan.h"

#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using HM = DayPlan::HourMinute;

struct TimeCase
{
    const char *name;
    QString text;
    std::optional<HM> result;
};

class HourMinuteText : public testing::TestWithParam<TimeCase>
{
};

TEST_P(HourMinuteText, Reads)
{
    const TimeCase &c = GetParam();
    EXPECT_EQ(DayPlan::hhmm(c.text), c.result) << c.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HourMinuteText,
    testing::Values(TimeCase{"plain", u"9:00"_s, HM{9, 0}}, TimeCase{"spacesAround", u" 09:30 "_s, HM{9, 30}},
                    TimeCase{"tabsAround", u"\t09:30\t"_s, HM{9, 30}}, TimeCase{"longHour", u"009:00"_s, HM{9, 0}},
                    TimeCase{"leadingColon", u":9:00"_s, HM{9, 0}}, TimeCase{"doubleColon", u"9::00"_s, HM{9, 0}},
                    TimeCase{"plusSign", u"+9:00"_s, HM{9, 0}}, TimeCase{"lastMinute", u"23:59"_s, HM{23, 59}},
                    TimeCase{"midnight", u"00:00"_s, HM{0, 0}}, TimeCase{"hour24", u"24:00"_s, std::nullopt},
                    TimeCase{"minute60", u"12:60"_s, std::nullopt}, TimeCase{"oneDigitMinute", u"9:5"_s, std::nullopt},
                    TimeCase{"seconds", u"09:00:00"_s, std::nullopt}, TimeCase{"noColon", u"0900"_s, std::nullopt},
                    TimeCase{"letterH", u"9h00"_s, std::nullopt}, TimeCase{"empty", QString(), std::nullopt},
                    TimeCase{"negativeHour", u"-1:00"_s, std::nullopt},
                    TimeCase{"lineBreak", u"09:00\n"_s, std::nullopt},
                    TimeCase{"innerSpace", u"09: 00"_s, std::nullopt}, TimeCase{"signOnly", u"+:00"_s, std::nullopt},
                    TimeCase{"arabicDigits", u"\u0669:00"_s, std::nullopt},
                    // 2^64 + 9: never wraps onto 09:00.
                    TimeCase{"hourBeyondRange", u"18446744073709551625:00"_s, std::nullopt},
                    TimeCase{"longZeroHour", u"00000000000000000000000009:00"_s, HM{9, 0}}),
    [](const testing::TestParamInfo<TimeCase> &info) { return std::string(info.param.name); });

QMap<int, QString> week(const QString &text)
{
    QMap<int, QString> hours;
    for (int day = 1; day <= 7; ++day)
        hours.insert(day, text);
    return hours;
}

TEST(DayPlan, InitialisersFillSevenReadableDays)
{
    const DayPlan mixed({{2, u"9:30"_s}, {9, u"10:00"_s}}, u"25:00"_s);
    QMap<int, QString> expected = week(u"12:00"_s);
    expected.insert(2, u"9:30"_s);
    EXPECT_EQ(mixed.hours, expected);

    EXPECT_EQ(DayPlan({{3, u"24:00"_s}}, u"08:00"_s).hours.value(3), u"08:00"_s);
    EXPECT_EQ(DayPlan::every(u"07:45"_s).hours, week(u"07:45"_s));
    EXPECT_EQ(DayPlan::every(u"7:5"_s).hours, week(u"12:00"_s));
    EXPECT_EQ(DayPlan::every(u" 09:30"_s).hours, week(u" 09:30"_s)); // stored as given
    EXPECT_EQ(DayPlan().hours, week(u"12:00"_s));
    EXPECT_NE(DayPlan::every(u"9:00"_s), DayPlan::every(u"09:00"_s));
}

TEST(DayPlan, BuiltInPlansByExactName)
{
    const DayPlan linkedin = DayPlan::defaultPlan(u"linkedin"_s);
    EXPECT_EQ(linkedin.hours.values(),
              QStringList({u"22:00"_s, u"22:00"_s, u"16:00"_s, u"16:00"_s, u"17:00"_s, u"15:00"_s, u"09:00"_s}));
    EXPECT_EQ(DayPlan::defaultPlan(u"facebook"_s).hours.value(7), u"22:00"_s);
    for (const QString &name : {u"LinkedIn"_s, u"x"_s, u"twitter"_s, u"threads"_s}) {
        EXPECT_EQ(DayPlan::defaultPlan(name), DayPlan::defaultPlan()) << name.toStdString();
    }
    EXPECT_EQ(DayPlan::platformDefaults().size(), 5);
    EXPECT_EQ(DayPlan::shortNames().first(), u"Sun"_s);
}

QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

struct ParseCase
{
    const char *name;
    QJsonValue value;
    QString platform;
    std::optional<QMap<int, QString>> hours; // nothing when no plan
};

class DayPlanParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(DayPlanParse, ReadsNetworkObjects)
{
    const ParseCase &c = GetParam();
    const std::optional<DayPlan> plan = DayPlan::parse(c.value, c.platform);
    ASSERT_EQ(plan.has_value(), c.hours.has_value());
    if (plan) {
        EXPECT_EQ(plan->hours, *c.hours);
    }
}

QMap<int, QString> tiktokWith(int day, const QString &text)
{
    QMap<int, QString> hours = DayPlan::defaultPlan(u"tiktok"_s).hours;
    hours.insert(day, text);
    return hours;
}

INSTANTIATE_TEST_SUITE_P(
    Objects, DayPlanParse,
    testing::Values(
        ParseCase{"absent", QJsonValue(QJsonValue::Undefined), u"tiktok"_s, std::nullopt},
        ParseCase{"null", QJsonValue(), u"tiktok"_s, std::nullopt},
        ParseCase{"text", QJsonValue(u"09:00"_s), u"tiktok"_s, std::nullopt},
        ParseCase{"number", QJsonValue(9), u"tiktok"_s, std::nullopt},
        ParseCase{"array", QJsonArray{u"09:00"_s}, u"tiktok"_s, std::nullopt},
        ParseCase{"emptyObject", json("{}"), u"tiktok"_s, std::nullopt},
        ParseCase{"emptyHours", json(R"({"hours": {}})"), u"tiktok"_s, DayPlan::defaultPlan(u"tiktok"_s).hours},
        ParseCase{"hoursMerged", json(R"({"hours": {"Monday": "08:15", "fri": "7:5"}})"), u"tiktok"_s,
                  tiktokWith(2, u"08:15"_s)},
        ParseCase{"hoursShortKeyAnyCase", json(R"({"hours": {"WEDNESDAY": " 6:30", "xyz": "01:00"}})"), u"tiktok"_s,
                  tiktokWith(4, u" 6:30"_s)},
        ParseCase{"hoursWithNumberIgnored", json(R"({"hours": {"mon": 9}})"), u"tiktok"_s, std::nullopt},
        ParseCase{"hoursWithNullFallsToTimes", json(R"({"hours": {"mon": null}, "times": ["06:00"]})"), u"tiktok"_s,
                  week(u"06:00"_s)},
        ParseCase{"hoursBeforeTimes", json(R"({"hours": {"mon": "08:00"}, "times": ["07:00"]})"), u"tiktok"_s,
                  tiktokWith(2, u"08:00"_s)},
        // Keys in sorted order ("Monday" < "mon"): the later name wins.
        ParseCase{"twoNamesForOneDay", json(R"({"hours": {"mon": "08:00", "Monday": "07:00"}})"), u"tiktok"_s,
                  tiktokWith(2, u"08:00"_s)},
        ParseCase{"timesFirstInTextOrder", json(R"({"times": ["18:30", "09:15", "noon"]})"), u"linkedin"_s,
                  week(u"09:15"_s)},
        ParseCase{"timesTextOrderNotClock", json(R"({"times": ["9:00", "10:00"]})"), u"x"_s, week(u"10:00"_s)},
        ParseCase{"emptyTimes", json(R"({"times": []})"), u"x"_s, std::nullopt},
        ParseCase{"timesWithNumber", json(R"({"times": ["09:00", 10]})"), u"x"_s, std::nullopt}),
    [](const testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

TEST(DayPlan, JsonRoundTrips)
{
    const QJsonObject written = DayPlan::defaultPlan().json(true);
    EXPECT_EQ(written.value(u"enabled"), QJsonValue(true));
    const QJsonObject hours = written.value(u"hours").toObject();
    EXPECT_EQ(hours.keys(), QStringList({u"Fri"_s, u"Mon"_s, u"Sat"_s, u"Sun"_s, u"Thu"_s, u"Tue"_s, u"Wed"_s}));
    EXPECT_EQ(hours.value(u"Sun"), QJsonValue(u"12:00"_s));
    EXPECT_EQ(written.size(), 2);

    const DayPlan linkedin = DayPlan::defaultPlan(u"linkedin"_s);
    for (const QString &network : {u"tiktok"_s, u"x"_s}) {
        EXPECT_EQ(DayPlan::parse(linkedin.json(false), network), linkedin) << network.toStdString();
    }
    EXPECT_EQ(linkedin.json(false).value(u"enabled"), QJsonValue(false));

    // Keys outside 1 to 7 (only a direct change makes them) are not written.
    DayPlan odd = DayPlan::every(u"09:00"_s);
    odd.hours.insert(0, u"10:00"_s);
    odd.hours.insert(8, u"10:00"_s);
    EXPECT_EQ(odd.json(true).value(u"hours").toObject().size(), 7);
}

} // namespace
