#include "Ledger/FileLock.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/ReviewStore.h"
#include "Scheduler/AutoSchedulerRunner.h"
#include "Scheduler/FakeBuffer.h"
#include "Scheduler/FakeTransport.h"
#include "Scheduler/SchedulerPass.h"
#include "Scheduler/SchedulerSelfTest.h"

#include "HeldSchedulerLock.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

TEST(SchedulerPass, ASecondPassSkipsAndSaysSoInTheLog)
{
    TempHome home;
    const QString state = home.path(QStringLiteral("state"));
    EXPECT_EQ(SchedulerPass::run(QStringLiteral("background"), state), SchedulerPass::Outcome::ran);
    EXPECT_TRUE(readFile(state + QStringLiteral("/scheduler.log")).isEmpty());
    {
        HeldSchedulerLock held(state);
        EXPECT_EQ(SchedulerPass::run(QStringLiteral("background"), state), SchedulerPass::Outcome::skipped);
    }
    const QString log = QString::fromUtf8(readFile(state + QStringLiteral("/scheduler.log")));
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \[background\] skip: another pass is running\n$)"))
            .match(log)
            .hasMatch())
        << log.toStdString();
    EXPECT_EQ(SchedulerPass::run(QStringLiteral("background"), state), SchedulerPass::Outcome::ran); // released
}

TEST(SchedulerPass, TheSelfTestPassesWithoutTouchingTheUsersState)
{
    TempHome home;
    EXPECT_EQ(SchedulerSelfTest::run(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + QStringLiteral("/Kestova Content System")));
}

// A runner over a temporary state folder with fakes in place of Buffer;
// every environment it builds is counted.
struct RunnerWorld
{
    TempHome home;
    QString state = home.path(QStringLiteral("state"));
    QString workspace = home.path(QStringLiteral("workspace"));
    int envs = 0;
    std::function<void()> onEnv;
    const AutoSchedulerRunner::Timing timing{.interval = std::chrono::milliseconds(300),
                                             .firstPass = std::chrono::milliseconds(10),
                                             .busyRetry = std::chrono::milliseconds(10)};
    AutoSchedulerRunner runner{makeEnv(), timing};
    QSignalSpy finished{&runner, &AutoSchedulerRunner::passFinished};

    RunnerWorld() { QDir().mkpath(state); }

    AutoSchedulerRunner::EnvFactory makeEnv()
    {
        return [this] {
            ++envs;
            if (onEnv)
                onEnv();
            return SchedulerEnv{state,
                                workspace,
                                {},
                                {},
                                std::make_shared<SchedulerSelfTest::FakeTransport>(),
                                std::make_shared<SchedulerSelfTest::FakeBuffer>(),
                                QDateTime::currentDateTimeUtc(),
                                QStringLiteral("app"),
                                std::make_shared<PassPace>(std::chrono::milliseconds(0))};
        };
    }
};

TEST(AutoSchedulerRunner, StartsOnceWithAFirstPassSoonAndThenRepeats)
{
    RunnerWorld world;
    QSignalSpy running(&world.runner, &AutoSchedulerRunner::runningChanged);
    world.runner.start();
    world.runner.start();
    EXPECT_TRUE(world.runner.isStarted());
    ASSERT_TRUE(waitFor([&] { return world.finished.count() >= 1; }));
    EXPECT_GE(running.count(), 2);                                     // true, then false
    ASSERT_TRUE(waitFor([&] { return world.finished.count() >= 2; })); // the repeating timer
}

TEST(AutoSchedulerRunner, ABurstOfRequestsRunsOnePassAfterTheLast)
{
    using std::chrono::milliseconds;
    struct Burst
    {
        const char *name;
        milliseconds first, gap, last;
        qint64 earliestMs; // from the first request
    };
    for (const Burst &burst :
         {Burst{"shorter after longer", milliseconds(3600000), milliseconds(0), milliseconds(10), 0},
          Burst{"longer after shorter", milliseconds(20), milliseconds(0), milliseconds(400), 400},
          Burst{"equal, apart", milliseconds(200), milliseconds(100), milliseconds(200), 300}}) {
        RunnerWorld world;
        QElapsedTimer clock;
        clock.start();
        world.runner.runSoon(burst.first);
        // The gap passes without the event loop, so that the first request's
        // timer cannot fire in it however late this process is scheduled.
        if (burst.gap.count() > 0)
            QThread::msleep(static_cast<unsigned long>(burst.gap.count()));
        world.runner.runSoon(burst.last);
        ASSERT_TRUE(waitFor([&] { return world.finished.count() == 1; })) << burst.name;
        EXPECT_GE(clock.elapsed(), burst.earliestMs) << burst.name;
        EXPECT_EQ(world.envs, 1) << burst.name;
    }
}

TEST(AutoSchedulerRunner, ARequestDuringAPassRunsAfterIt)
{
    RunnerWorld world;
    // Asked while its pass is starting: running, so the request is deferred.
    world.onEnv = [&] {
        if (world.envs == 1)
            world.runner.runNow();
    };
    world.runner.runNow();
    EXPECT_TRUE(world.runner.isRunning());
    ASSERT_TRUE(waitFor([&] { return world.finished.count() == 2; }));
    EXPECT_EQ(world.envs, 2);
    EXPECT_FALSE(world.runner.isRunning());
}

TEST(AutoSchedulerRunner, ALockHeldElsewhereSkipsButStillReleasesStaleRerendersAndReloads)
{
    RunnerWorld world;
    ReviewStore store(world.state, world.workspace);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    LedgerFile::mutate(world.state, [&](ReelLedger &ledger) {
        ledger.beginRerender({QStringLiteral("rec/old.mp4")}, now.addSecs(-10801));
        ledger.beginRerender({QStringLiteral("rec/young.mp4")}, now.addSecs(-10000));
    });
    HeldSchedulerLock held(world.state);
    world.runner.runNow();
    ASSERT_TRUE(waitFor([&] { return world.finished.count() == 1; }));
    EXPECT_FALSE(world.runner.isRunning());
    EXPECT_TRUE(
        readFile(world.state + QStringLiteral("/scheduler.log")).contains("[app] skip: another pass is running"));
    // The store shows what the runner left, without waiting for its timer
    // (its read comes back from its worker).
    ASSERT_TRUE(waitFor([&] { return !store.working(); }));
    EXPECT_FALSE(store.ledger().reels.value(QStringLiteral("rec/old.mp4")).rerenderingSince.has_value());
    EXPECT_TRUE(store.ledger().reels.value(QStringLiteral("rec/young.mp4")).rerenderingSince.has_value());
}

TEST(AutoSchedulerRunner, QuittingDuringAPassWaitsForItToEnd)
{
    RunnerWorld world;
    LedgerFile::mutate(world.state, [](ReelLedger &ledger) {
        ledger.beginRerender({QStringLiteral("rec/old.mp4")}, QDateTime::currentDateTimeUtc().addSecs(-10801));
    });
    auto runner = std::make_unique<AutoSchedulerRunner>(world.makeEnv(), world.timing);
    // The pass's first ledger change waits for this holder of reels.lock.
    auto held = std::make_unique<FileLock>(FileLock::lock(LedgerFile::lockPath(world.state)));
    runner->runNow();
    runner->runNow(); // deferred, and deferred again while the pass still runs
    QTest::qWait(100);
    EXPECT_TRUE(runner->isRunning());
    EXPECT_EQ(world.envs, 1);

    auto release = std::async(std::launch::async, [&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.reset();
    });
    runner.reset(); // as the program quits
    release.wait();
    EXPECT_FALSE(LedgerFile::load(world.state).reels.value(QStringLiteral("rec/old.mp4")).rerenderingSince)
        << "the pass finished its work";
    EXPECT_TRUE(QFileInfo::exists(world.state + QStringLiteral("/scheduler-status.json")));
    EXPECT_TRUE(FileLock::tryLock(world.state + QStringLiteral("/scheduler.lock")).isHeld());
}

} // namespace
