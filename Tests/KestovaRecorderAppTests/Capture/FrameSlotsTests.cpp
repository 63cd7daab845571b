#include "Capture/FrameSlots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr double rate = 30.0;

// The slots given to frames stamped at `times` (seconds) after the movie's
// start; a dropped frame has none.
std::vector<std::optional<int64_t>> place(const std::vector<double> &times)
{
    FrameSlots slots;
    std::vector<std::optional<int64_t>> placed;
    for (const double time : times)
        placed.push_back(slots.place(time * rate));
    return placed;
}

// A 30-a-second camera whose frames carry whole milliseconds (33, 67, 100, …,
// as a feed file's do), its first frame at `start`.
std::vector<double> millisecondFrames(double start, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(start + std::round(i * 1000.0 / rate) / 1000.0);
    return times;
}

} // namespace

// Wherever in a slot the first frame falls, every frame of a camera at the
// movie's rate gets a slot of its own, and at most one slot stays empty (a
// frame shown twice) where a frame's time lies on a slot's edge: rounded to
// the nearest slot alone, a third of the frames were lost when the first
// fell near a slot's middle.
TEST(FrameSlots, ACameraAtTheMoviesRateLosesNoFrameWhereverItsFirstFalls)
{
    for (int thousandths = 0; thousandths < 1000; ++thousandths) {
        const double start = 1.0 + thousandths / 1000.0 / rate;
        const auto placed = place(millisecondFrames(start, 300));
        for (size_t i = 0; i < placed.size(); ++i)
            ASSERT_TRUE(placed[i]) << "first frame " << thousandths << "/1000 into its slot, frame " << i;
        EXPECT_LE(*placed.back() - *placed.front(), int64_t(placed.size())) << "first frame " << thousandths << "/1000";
    }
}

// A camera's own wobble (±3 ms about its 1/30 s) loses nothing either, and
// no frame is shown more than 3/4 of a slot after its time.
TEST(FrameSlots, AWobblingClockLosesNothingAndStaysNearItsTimes)
{
    std::vector<double> times;
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double wobble = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.006;
        times.push_back(0.51 / rate + i / rate + wobble);
    }
    const auto placed = place(times);
    for (size_t i = 0; i < placed.size(); ++i) {
        ASSERT_TRUE(placed[i]) << "frame " << i;
        EXPECT_LE(double(*placed[i]) - times[i] * rate, 0.75) << "frame " << i;
        EXPECT_GE(double(*placed[i]) - times[i] * rate, -0.5) << "frame " << i;
    }
}

// What the movie's rate can't hold is dropped without the picture falling
// behind the sound; a slower camera keeps every frame, each at its time.
TEST(FrameSlots, FasterCamerasLoseTheFramesTheRateCantHoldSlowerOnesNone)
{
    struct Case
    {
        double framesPerSecond;
        int keptOfSixty;
    };
    for (const Case c : {Case{60.0, 30}, Case{50.0, 36}, Case{25.0, 60}, Case{15.0, 60}}) {
        std::vector<double> times;
        for (int i = 0; i < 60; ++i)
            times.push_back(0.5 + i / c.framesPerSecond);
        const auto placed = place(times);
        int kept = 0;
        for (size_t i = 0; i < placed.size(); ++i) {
            if (!placed[i])
                continue;
            ++kept;
            EXPECT_LE(std::abs(double(*placed[i]) - times[i] * rate), 0.75) << c.framesPerSecond << " fps, frame " << i;
        }
        EXPECT_NEAR(kept, c.keptOfSixty, 1) << c.framesPerSecond << " fps";
    }
}

// A clock that went back: its frames are dropped until it is past the last
// frame placed; none is placed at a time already shown.
TEST(FrameSlots, AClockThatGoesBackIsDroppedUntilItCatchesUp)
{
    std::vector<double> times;
    for (int i = 0; i < 60; ++i)
        times.push_back(2.0 + i / rate);
    for (int i = 0; i < 60; ++i)
        times.push_back(2.0 + 1.0 + i / rate); // back to 3 s after 4 s
    const auto placed = place(times);
    int dropped = 0;
    std::optional<int64_t> last;
    for (const auto &slot : placed) {
        if (!slot) {
            ++dropped;
            continue;
        }
        if (last)
            EXPECT_GT(*slot, *last);
        last = slot;
    }
    EXPECT_EQ(dropped, 30);
}
