#include "DateSkeleton.h"

#include <gtest/gtest.h>

namespace {

// The wall time comes from the system's zone rules, also for zones whose
// rules changed after the bundled ICU data was made.
TEST(DateSkeleton, WallTimeFollowsTheSystemZoneRules)
{
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1780000000, Qt::UTC); // 2026-05-28 20:26:40 UTC
    const QLocale english(QStringLiteral("en_GB"));
    struct Case
    {
        const char *zone;
        const char *expected;
    };
    const Case cases[] = {
        {"Asia/Almaty", "Fri, 29 May, 01:26"},           // UTC+5 since 2024
        {"America/Ciudad_Juarez", "Thu, 28 May, 14:26"}, // its own zone since 2022, MDT in May
        {"UTC", "Thu, 28 May, 20:26"},
    };
    for (const Case &c : cases) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone;
        EXPECT_EQ(DateSkeleton::format(moment, QStringLiteral("EEEdMMMHHmm"), zone, english),
                  QString::fromUtf8(c.expected))
            << c.zone;
    }
}

// Formatters are kept per locale and skeleton: interleaved calls each get
// their own pattern.
TEST(DateSkeleton, EachLocaleAndSkeletonKeepsItsOwnPattern)
{
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1780000000, Qt::UTC);
    const QTimeZone utc("UTC");
    struct Case
    {
        const char *locale;
        const char *skeleton;
        const char *expected;
    };
    const Case cases[] = {
        {"en_GB", "yMMMMd", "28 May 2026"},
        {"de_DE", "yMMMMd", "28. Mai 2026"},
        {"en_GB", "EEEdMMMHHmm", "Thu, 28 May, 20:26"},
        {"de_DE", "yMMMMd", "28. Mai 2026"},
        {"en_GB", "yMMMMd", "28 May 2026"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DateSkeleton::format(moment, QString::fromUtf8(c.skeleton), utc, QLocale(QString::fromUtf8(c.locale))),
                  QString::fromUtf8(c.expected))
            << c.locale << ' ' << c.skeleton;
    }
}

} // namespace
