#include "StallDetector.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Observation
{
    double atSeconds; // after 12:00:00
    double recordedSeconds;
    std::optional<qint64> fileSize;
    bool stalled;
};

// One watchdog's life, tick by tick: the limit is reached exactly at 10 s,
// either measure growing is progress, a non-finite duration or an unreadable
// size counts 0 and never resets the marks.
TEST(StallDetector, FollowsOneRecordingTickByTick)
{
    const QDateTime noon(QDate(2024, 5, 14), QTime(12, 0), Qt::UTC);
    StallDetector detector(noon, 10.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const Observation timeline[] = {
        {9.9, 0, std::nullopt, false},    // nothing yet, under the limit
        {10.0, 0, std::nullopt, true},    // exactly the limit
        {11.0, 0, 100, false},            // size grows, duration stands: progress
        {20.9, 0, 100, false},            //
        {21.0, 0, 100, true},             //
        {22.0, 5.0, std::nullopt, false}, // duration grows, size unreadable: progress
        {24.0, nan, 100, false},          // NaN counts 0 and the size stands: no progress
        {32.0, nan, 100, true},           // so the stall is measured from 22 s
        {33.0, infinity, 150, false},     // only the size grew: progress
        {35.0, 6.0, 150, false},          // progress at 12:00:35
        {44.999, nan, 150, false},        //
        {45.0, 6.0, 40, true},            // a smaller size is no progress
    };
    for (const Observation &step : timeline) {
        SCOPED_TRACE(step.atSeconds);
        const QDateTime at = noon.addMSecs(std::llround(step.atSeconds * 1000));
        EXPECT_EQ(detector.observe(step.recordedSeconds, step.fileSize, at), step.stalled);
    }
    EXPECT_EQ(detector.lastDuration(), 6.0);
    EXPECT_EQ(detector.lastFileSize(), 150);
    EXPECT_EQ(detector.lastProgressAt(), noon.addSecs(35));
}

} // namespace
