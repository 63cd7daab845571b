#include "InternetDate.h"

#include <QTimeZone>

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace KVSupport;

TEST(InternetDate, FormatsZeroOffsetAsZAndOthersAsHoursMinutes)
{
    const QDateTime utc(QDate(2026, 3, 5), QTime(14, 7, 9, 999), Qt::UTC);
    EXPECT_EQ(InternetDate::format(utc), QStringLiteral("2026-03-05T14:07:09Z"));
    EXPECT_EQ(InternetDate::format(utc.toOffsetFromUtc(2 * 3600)), QStringLiteral("2026-03-05T16:07:09+02:00"));
    EXPECT_EQ(InternetDate::format(utc.toOffsetFromUtc(-(3 * 3600 + 30 * 60))),
              QStringLiteral("2026-03-05T10:37:09-03:30"));
    EXPECT_EQ(InternetDate::formatWithMilliseconds(utc.toOffsetFromUtc(3600)),
              QStringLiteral("2026-03-05T15:07:09.999+01:00"));
    const QDateTime berlin = InternetDate::inZone(utc, QTimeZone("Europe/Berlin"));
    EXPECT_EQ(InternetDate::format(berlin), QStringLiteral("2026-03-05T15:07:09+01:00"));
}

TEST(InternetDate, ParsesWholeSecondsAndFractionsPerCaller)
{
    const auto plain = InternetDate::parse(QStringLiteral("2026-03-05T16:07:09+02:00"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->toUTC(), QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), Qt::UTC));
    EXPECT_EQ(plain->offsetFromUtc(), 7200);

    EXPECT_FALSE(InternetDate::parse(QStringLiteral("2026-03-05T14:07:09.5Z")));
    const auto fractional =
        InternetDate::parse(QStringLiteral("2026-03-05T14:07:09.5Z"), InternetDate::Fraction::Accepted);
    ASSERT_TRUE(fractional);
    EXPECT_EQ(fractional->time().msec(), 500);
}

TEST(InternetDate, RefusesMalformedText)
{
    for (const char *text :
         {"", "2026-03-05", "2026-03-05 14:07:09Z", "2026-03-05T14:07:09", "2026-13-05T14:07:09Z",
          "2026-02-30T14:07:09Z", "2026-03-05T24:07:09Z", "2026-03-05T14:07:09+2:00", " 2026-03-05T14:07:09Z",
          "2026-03-05T14:07:09Z\n", "2026-03-05T14:07:09.Z", "2026-03-05T14:07:09+02:00Z", "2026-03-05T14:07:09+24:00",
          "2026-03-05T14:07:09-02:60", "2026-03-05T14:07:61Z", "0000-03-05T14:07:09Z", "2026-03-05T14:07:09+0200",
          "2026-03-05T14:07:9Z", "+2026-03-05T14:07:09Z"}) {
        EXPECT_FALSE(InternetDate::parse(QString::fromLatin1(text), InternetDate::Fraction::Accepted)) << text;
    }
}

TEST(InternetDate, ReadsCaseLeapSecondsLongFractionsAndZeroOffsets)
{
    const auto lower = InternetDate::parse(QStringLiteral("2026-03-05t23:59:60z"));
    ASSERT_TRUE(lower);
    EXPECT_EQ(*lower, QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59), Qt::UTC));
    const auto fraction =
        InternetDate::parse(QStringLiteral("2026-03-05T14:07:09.98765-01:30"), InternetDate::Fraction::Accepted);
    ASSERT_TRUE(fraction);
    EXPECT_EQ(fraction->time().msec(), 987);
    EXPECT_EQ(fraction->offsetFromUtc(), -5400);
    const auto zero = InternetDate::parse(QStringLiteral("2026-03-05T14:07:09+00:00"));
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->timeSpec(), Qt::UTC);
    EXPECT_EQ(InternetDate::format(QDateTime(QDate(987, 6, 5), QTime(4, 3, 2), Qt::UTC)),
              QStringLiteral("0987-06-05T04:03:02Z"));
}
