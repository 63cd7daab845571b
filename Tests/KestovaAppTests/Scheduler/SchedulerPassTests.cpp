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

#include <QSignalSpy>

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
    AutoSchedulerRunner runner{[this] {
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
                               },
                               {.interval = std::chrono::milliseconds(300),
                                .firstPass = std::chrono::milliseconds(10),
                                .busyRetry = std::chrono::milliseconds(10)}};
    QSignalSpy finished{&runner, &AutoSchedulerRunner::passFinished};

    RunnerWorld() { QDir().mkpath(state); }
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

TEST(AutoSchedulerRunner, ALaterRequestReplacesAPendingOne)
{
    RunnerWorld world;
    world.runner.runSoon(std::chrono::hours(1));
    world.runner.runSoon(std::chrono::milliseconds(10));
    EXPECT_TRUE(waitFor([&] { return world.finished.count() == 1; }));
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
    // The store shows what the runner left, without waiting for its timer.
    EXPECT_FALSE(store.ledger().reels.value(QStringLiteral("rec/old.mp4")).rerenderingSince.has_value());
    EXPECT_TRUE(store.ledger().reels.value(QStringLiteral("rec/young.mp4")).rerenderingSince.has_value());
}

} // namespace
