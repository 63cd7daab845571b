#pragma once

// Polling for what other threads or the event loop bring about: generous
// limits, checked often, so that a loaded machine only makes a test slower.
// QTRY_* macros report to QTest, not to GoogleTest, so suites use this.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <functional>

// Runs the event loop until `condition` holds or `timeoutMs` passes; the
// condition's last answer.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QTest::qWait(10);
    }
    return true;
}
