#include "State/WorkspaceSetupRunner.h"

#include "QtPrinters.h"
#include "State/AppState.h"
#include "TempHome.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// What one request received.
struct Received
{
    QStringList lines;
    bool finished = false;
    std::optional<QString> error;

    void request(WorkspaceSetupRunner &runner, QObject *context)
    {
        runner.request(
            context, [this](const QString &text) { lines.append(text); },
            [this](const std::optional<Workspace::SetupError> &result) {
                finished = true;
                error = result ? std::optional(result->message) : std::nullopt;
            });
    }
};

// A set-up stand-in that reports "one", waits until released, reports
// "two" and fails with the number of its run.
struct GatedJob
{
    std::atomic<int> runs = 0;
    QSemaphore gate;

    WorkspaceSetupRunner::Job job()
    {
        return [this](const Workspace::SetupProgress &progress) {
            const int run = ++runs;
            progress(QStringLiteral("one"));
            gate.acquire();
            progress(QStringLiteral("two"));
            return std::optional(Workspace::SetupError{QStringLiteral("run %1").arg(run)});
        };
    }
};

TEST(WorkspaceSetupRunner, RequestsDuringARunJoinItAndLaterOnesStartAnother)
{
    TempHome home;
    GatedJob gated;
    QObject context;
    WorkspaceSetupRunner runner(gated.job());

    Received first;
    first.request(runner, &context);
    ASSERT_TRUE(waitFor([&] { return first.lines.size() == 1; }));
    QTest::qWait(10);
    Received second;
    second.request(runner, &context);
    EXPECT_EQ(second.lines, QStringList{QStringLiteral("one")}); // the line it missed, at once

    gated.gate.release();
    ASSERT_TRUE(waitFor([&] { return first.finished && second.finished; }));
    const QStringList both = {QStringLiteral("one"), QStringLiteral("two")};
    EXPECT_EQ(first.lines, both);
    EXPECT_EQ(second.lines, both);
    EXPECT_EQ(first.error, QStringLiteral("run 1"));
    EXPECT_EQ(second.error, QStringLiteral("run 1"));
    EXPECT_EQ(gated.runs.load(), 1);
    EXPECT_FALSE(runner.isRunning());

    Received third;
    gated.gate.release();
    third.request(runner, &context);
    ASSERT_TRUE(waitFor([&] { return third.finished; }));
    EXPECT_EQ(third.lines, both);
    EXPECT_EQ(third.error, QStringLiteral("run 2"));
    EXPECT_EQ(gated.runs.load(), 2);
}

TEST(WorkspaceSetupRunner, CallbacksOfAGoneContextAreDropped)
{
    TempHome home;
    GatedJob gated;
    WorkspaceSetupRunner runner(gated.job());
    Received kept;
    Received dropped;
    QObject keptContext;
    auto *goneContext = new QObject;
    kept.request(runner, &keptContext);
    dropped.request(runner, goneContext);
    ASSERT_TRUE(waitFor([&] { return kept.lines.size() == 1; }));
    delete goneContext;
    gated.gate.release();
    ASSERT_TRUE(waitFor([&] { return kept.finished; }));
    EXPECT_FALSE(dropped.finished);
    EXPECT_EQ(dropped.lines, QStringList{QStringLiteral("one")});
}

TEST(WorkspaceSetupRunner, ALockHeldByAnotherProcessMakesTheRunWait)
{
    TempHome home;
    const QString state = AppState::shared().root;
    ASSERT_TRUE(QDir().mkpath(state));
    // flock belongs to the open file: a descriptor of our own conflicts with
    // the runner's as another process's would.
    const int held = ::open(QFile::encodeName(state + QStringLiteral("/workspace-setup.lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    GatedJob gated;
    gated.gate.release();
    WorkspaceSetupRunner runner(gated.job());
    QSignalSpy waiting(&runner, &WorkspaceSetupRunner::waitingForLock);
    QObject context;
    Received received;
    received.request(runner, &context);
    ASSERT_TRUE(waitFor([&] { return waiting.count() == 1; }));
    EXPECT_EQ(gated.runs.load(), 0);
    EXPECT_TRUE(received.lines.isEmpty());

    ::close(held);
    ASSERT_TRUE(waitFor([&] { return received.finished; }));
    EXPECT_EQ(gated.runs.load(), 1);
    EXPECT_EQ(received.lines, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

} // namespace
