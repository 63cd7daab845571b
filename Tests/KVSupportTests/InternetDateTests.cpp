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
    for (const char *text : {"", "2026-03-05", "2026-03-05 14:07:09Z", "2026-03-05T14:07:09", "2026-13-05T14:07:09Z",
                             "2026-02-30T14:07:09Z", "2026-03-05T24:07:09Z", "2026-03-05T14:07:09+2:00",
                             " 2026-03-05T14:07:09Z", "2026-03-05T14:07:09Z\n"}) {
        EXPECT_FALSE(InternetDate::parse(QString::fromLatin1(text), InternetDate::Fraction::Accepted)) << text;
    }
}
