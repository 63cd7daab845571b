#include "Format.h"
#include "VideoProbe.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct LengthCase
{
    double seconds;
    const char16_t *clock;
    const char16_t *minutes;
};

TEST(Format, LengthsRoundHalfAwayFromZero)
{
    const LengthCase cases[] = {
        {0, u"0:00", u"0 s"},
        {45, u"0:45", u"45 s"},
        {59.4, u"0:59", u"59 s"},
        {59.5, u"1:00", u"1 min"},
        {65, u"1:05", u"1 min"},
        {119, u"1:59", u"1 min"},
        {3599.4, u"59:59", u"59 min"},
        {3599.5, u"1:00:00", u"1 h 00 min"},
        {3600, u"1:00:00", u"1 h 00 min"},
        {3725, u"1:02:05", u"1 h 02 min"},
        {5430, u"1:30:30", u"1 h 30 min"},
        {36000, u"10:00:00", u"10 h 00 min"},
        {-5, u"-0:05", u"-5 s"},
        {-3725, u"-1:02:05", u"-3725 s"},
    };
    for (const LengthCase &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(Format::clock(c.seconds), QString::fromUtf16(c.clock));
        EXPECT_EQ(Format::minutes(c.seconds), QString::fromUtf16(c.minutes));
    }
}

TEST(Format, LengthsThatAreNotNumbersDoNotCrash)
{
    for (double seconds : {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        EXPECT_EQ(Format::clock(seconds), QStringLiteral("--:--"));
        EXPECT_EQ(Format::minutes(seconds), QStringLiteral("--"));
    }
}

TEST(Format, FileSizesInDecimalUnits)
{
    const std::pair<qint64, const char16_t *> cases[] = {
        {0, u"Zero KB"},
        {1, u"1 KB"},
        {499, u"1 KB"},
        {1000, u"1 KB"},
        {1499, u"1 KB"},
        {1500, u"2 KB"},
        {532'000, u"532 KB"},
        {999'499, u"999 KB"},
        {999'999, u"1 MB"},
        {1'000'000, u"1 MB"},
        {1'500'000, u"1.5 MB"},
        {12'345'678, u"12.3 MB"},
        {999'960'000, u"1 GB"},
        {1'000'000'000, u"1 GB"},
        {1'250'000'000, u"1.25 GB"},
        {1'234'567'890, u"1.23 GB"},
        {2'500'000'000'000, u"2500 GB"},
        {-1'500'000, u"-1.5 MB"},
    };
    for (const auto &[bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(Format::fileSize(bytes), QString::fromUtf16(text));
    }
    EXPECT_FALSE(Format::fileSize(std::numeric_limits<qint64>::min()).isEmpty());
}

TEST(Format, ResolutionLabelTrimsTheFrameRate)
{
    const std::pair<double, const char16_t *> cases[] = {
        {30, u"30"}, {29.97, u"29.97"}, {25.5, u"25.5"}, {23.976, u"23.98"}, {100, u"100"}, {0, u"0"}, {59.999, u"60"},
    };
    for (const auto &[fps, rate] : cases) {
        SCOPED_TRACE(fps);
        const VideoProbe probe{.duration = std::nullopt, .width = 1920, .height = 1080, .fps = fps};
        EXPECT_EQ(probe.resolutionLabel(),
                  QStringLiteral("1920\u00D71080 \u00B7 %1 fps").arg(QString::fromUtf16(rate)));
    }
}

TEST(Format, DatesFollowTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QDateTime moment(QDate(2025, 3, 1), QTime(14, 5));
    EXPECT_EQ(Format::time(moment), QStringLiteral("14:05"));
    EXPECT_EQ(Format::longDate(moment), QStringLiteral("1 March 2025"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Format::longDate(moment), QStringLiteral("March 1, 2025"));
    // The C locale (LANG=C) has no time pattern of its own: no seconds.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Format::time(moment), QStringLiteral("14:05"));
    EXPECT_EQ(Format::time(QDateTime(QDate(2025, 3, 1), QTime(9, 30, 41))), QStringLiteral("09:30"));
    QLocale::setDefault(saved);
}

} // namespace
