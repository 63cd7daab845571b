#include "Scheduler/SchedulerSelfTest.h"

#include "QtPrinters.h"
#include "TempHome.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The program itself, in a home and temporary folder of its own.
TEST(SchedulerSelfTest, TheProgramPassesEveryCheckAndLeavesNothingBehind)
{
    TempHome home;
    QTemporaryDir temporary;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.home());
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KESTOVA_APP_EXECUTABLE), {QStringLiteral("--scheduler-selftest")});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    const QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n');
    ASSERT_EQ(lines.size(), 32) << lines.join(u'\n').toStdString(); // 29 checks, empty, verdict, after the last \n
    for (qsizetype n = 0; n < 29; ++n)
        EXPECT_TRUE(lines[n].startsWith(QStringLiteral("ok   "))) << lines[n].toStdString();
    EXPECT_EQ(lines[29], QString());
    EXPECT_EQ(lines[30], QStringLiteral("Scheduler self-test passed."));
    EXPECT_EQ(lines[31], QString());
    EXPECT_EQ(QDir(temporary.path()).entryList({QStringLiteral("kv-sched-*")}, QDir::AllEntries | QDir::Hidden),
              QStringList{});
}

TEST(SchedulerSelfTest, TheVerdictCountsFailures)
{
    EXPECT_EQ(SchedulerSelfTest::verdict(0).text, QStringLiteral("\nScheduler self-test passed.\n"));
    EXPECT_EQ(SchedulerSelfTest::verdict(0).status, 0);
    EXPECT_EQ(SchedulerSelfTest::verdict(1).text, QStringLiteral("\n1 FAILED\n"));
    EXPECT_EQ(SchedulerSelfTest::verdict(1).status, 1);
    EXPECT_EQ(SchedulerSelfTest::verdict(2).text, QStringLiteral("\n2 FAILED\n"));
}

} // namespace
