#pragma once

// An update centre over a fake engine, a clock and a jobs flag of the
// test's, with short timers, in a home of its own: the centre tests and the
// banner tests drive it.

#include "TempHome.h"
#include "Updates/FakeUpdateEngine.h"
#include "Updates/UpdateCenter.h"
#include "WaitFor.h"

#include <QThreadPool>

#include <gtest/gtest.h>

namespace UpdateCenterWorld {

using namespace std::chrono_literals;

inline const AppUpdate::Release offer{.version = QStringLiteral("1.4"),
                                      .url = QStringLiteral("https://kestova.app/Kestova-1.4.tar.zst"),
                                      .notes = QStringLiteral("Faster exports."),
                                      .sha256 = QString(64, u'a'),
                                      .size = 1000};

inline Updates::CheckResult found(const AppUpdate::Release &release = offer)
{
    return {.outcome = Updates::CheckResult::Outcome::Release, .release = release};
}
inline Updates::CheckResult outcome(Updates::CheckResult::Outcome outcome)
{
    return {.outcome = outcome};
}

class Fixture : public ::testing::Test
{
protected:
    using Phase = UpdateCenter::Phase;

    explicit Fixture(std::chrono::milliseconds quitDeadline = 300ms)
        : center({.engine = engine,
                  .quit = [this] { ++quits; },
                  .now = [this] { return now; },
                  .recordingDirs = {},
                  .timing = {.checkInterval = 200ms, .retryInterval = 100ms, .quitDeadline = quitDeadline}})
    {
        center.setJobsRunning([this] { return jobs; });
    }
    void TearDown() override { engine->close(); }

    // A check answered with `result`, run to its end.
    void checked(const Updates::CheckResult &result, bool manual = true)
    {
        const int before = engine->answered;
        engine->answerCheck(result);
        center.check(manual);
        ASSERT_TRUE(waitFor([&] { return engine->answered == before + 1; }));
        settle();
    }
    // Every worker is done and its result applied here.
    static void settle()
    {
        ASSERT_TRUE(waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
        QTest::qWait(20);
    }
    bool phaseIs(Phase phase)
    {
        return waitFor([&] { return center.phase() == phase; });
    }

    TempHome home;
    std::shared_ptr<FakeUpdateEngine> engine = std::make_shared<FakeUpdateEngine>();
    QDateTime now = QDateTime::currentDateTimeUtc();
    bool jobs = false;
    int quits = 0;
    UpdateCenter center;
};

} // namespace UpdateCenterWorld
