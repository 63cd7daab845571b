#pragma once

#include <cstdint>
#include <optional>

// Places a camera's frames on the movie's clock, one frame to a slot of
// 1/30 s. A frame goes to the slot nearest its time; when the frame before
// already took that slot, it goes to the next one, as long as that is
// less than 3/4 of a slot after its time. Cameras' timestamps wobble by a
// millisecond or more (a feed file's are whole milliseconds: 33, 67, 100,
// …), so two frames a slot apart can round to one slot, and the later one
// would be lost. Only a camera faster than the movie's rate, or one whose
// clock went back, has its frames dropped.
class FrameSlots
{
public:
    // The slot for a frame that came `slots` slots after the movie's start,
    // or none when it is dropped.
    std::optional<int64_t> place(double slots);

private:
    int64_t m_last = -1;
};
