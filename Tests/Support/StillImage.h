#pragma once

// Pictures of windows taken once what they show has stopped changing.

#include "WaitFor.h"

#include <QElapsedTimer>
#include <QImage>

#include <functional>
#include <utility>

// Takes pictures with `take` until one that `wanted` accepts stays the same
// for `stillMs` (the frames a change brings drawn, an animation ended) or
// `timeoutMs` passes; the last picture taken, and whether it was still.
inline std::pair<QImage, bool> waitForStillImage(
    const std::function<QImage()> &take, int stillMs, int timeoutMs,
    const std::function<bool(const QImage &)> &wanted = [](const QImage &) { return true; })
{
    QImage last;
    QElapsedTimer same;
    const bool still = waitFor(
        [&] {
            const QImage now = take();
            if (!wanted(now))
                return false;
            if (now != last) {
                last = now;
                same.start();
            }
            return same.elapsed() >= stillMs;
        },
        timeoutMs);
    return {last, still};
}
