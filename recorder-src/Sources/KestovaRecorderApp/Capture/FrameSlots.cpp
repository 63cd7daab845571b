#include "Capture/FrameSlots.h"

#include <cmath>

namespace {
// How far after its time a frame may be shown: 25 ms at 30 frames a second,
// below what a viewer notices of sound and picture apart.
constexpr double latestShift = 0.75;
} // namespace

std::optional<int64_t> FrameSlots::place(double slots)
{
    int64_t slot = std::llround(slots);
    if (slot <= m_last) {
        if (double(m_last + 1) - slots > latestShift)
            return std::nullopt;
        slot = m_last + 1;
    }
    m_last = slot;
    return slot;
}
