#pragma once

// Pictures of windows taken once what they show has stopped changing.

#include "WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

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

// The picture `take` gives once it has gone still (the frames after a change
// drawn, animations ended), or as it is after 3 s for one that never does
// (a live row's pill pulses), saved as `name`.png under $KESTOVA_TEST_OUTPUT
// (else the temporary folder); the path.
inline QString saveStillPng(const std::function<QImage()> &take, const QString &name)
{
    const QString folder = qEnvironmentVariable("KESTOVA_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    EXPECT_TRUE(waitForStillImage(take, 150, 3000).first.save(path));
    return path;
}
