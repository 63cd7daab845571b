#include "Scheduler/AutoSchedulerRunner.h"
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

TEST(AutoSchedulerRunner, StartsOnceWithAFirstPassSoonAndThenRepeats)
{
    TempHome home;
    AutoSchedulerRunner runner(home.path(QStringLiteral("state")), {.interval = std::chrono::milliseconds(300),
                                                                    .firstPass = std::chrono::milliseconds(10)});
    QSignalSpy passes(&runner, &AutoSchedulerRunner::passFinished);
    runner.start();
    runner.start();
    EXPECT_TRUE(runner.isStarted());
    ASSERT_TRUE(waitFor([&] { return passes.count() >= 1; }));
    ASSERT_TRUE(waitFor([&] { return passes.count() >= 2; })); // the repeating timer

    HeldSchedulerLock held(home.path(QStringLiteral("state")));
    runner.runNow();
    EXPECT_TRUE(
        readFile(home.path(QStringLiteral("state/scheduler.log"))).contains("[app] skip: another pass is running"));
}

} // namespace
