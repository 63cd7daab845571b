#include "Clips/AIHealth.h"

#include "QtPrinters.h"
#include "State/AppState.h"
#include "State/AppVersion.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const AIError offline{AIError::Kind::Offline, QStringLiteral("URLError -1009 offline")};
const AIError server{AIError::Kind::Server, QStringLiteral("HTTP 503 ")};

class AIHealthTest : public ::testing::Test
{
protected:
    int logEntries() const
    {
        const QByteArray log = readFile(AppState::shared().root + QStringLiteral("/ai-errors.log"));
        int entries = 0;
        for (const QByteArray &line : log.split('\n'))
            entries += line.startsWith('[') ? 1 : 0;
        return entries;
    }

    TempHome home;
    // A second of retry delay lasts 10 ms: offline retries after 1.2 s.
    AIHealth health{nullptr, 10ms};
    QSignalSpy retried{&health, &AIHealth::retried};
    int resumed = 0;
    AIHealth::Action resume = [this] { ++resumed; };
};

// A failure that doesn't pause leaves the pause as it was; the problem is
// no longer the newest answer, until the next that pauses.
TEST_F(AIHealthTest, FailuresThatDoNotPauseLeaveThePauseButAreTheNewestAnswer)
{
    health.report(offline, resume);
    EXPECT_EQ(health.newestProblem(), offline);
    QSignalSpy changed(&health, &AIHealth::problemChanged);
    health.report({AIError::Kind::TooLarge, QStringLiteral("prompt 900001 chars")}, [] { FAIL(); });
    health.report({AIError::Kind::Other, QString()});
    EXPECT_EQ(logEntries(), 3);
    EXPECT_EQ(health.problem(), offline);
    EXPECT_EQ(health.newestProblem(), std::nullopt);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(health.pendingRetry(), 1200ms);
    EXPECT_TRUE(health.pausesAutomaticRuns());
    EXPECT_TRUE(health.hasResumeAction());

    health.report(server);
    EXPECT_EQ(health.newestProblem(), server);
}

TEST_F(AIHealthTest, LaterReportsReplaceTheProblemAndRestartTheTimer)
{
    health.report(server, resume);
    EXPECT_EQ(health.pendingRetry(), 3000ms);
    health.report(offline);
    EXPECT_EQ(health.problem(), offline);
    EXPECT_EQ(health.pendingRetry(), 1200ms);
    EXPECT_TRUE(health.hasResumeAction()) << "kept when the new report brings none";

    health.retry();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(retried.count(), 1);
    EXPECT_EQ(health.problem(), std::nullopt);
    EXPECT_EQ(health.pendingRetry(), std::nullopt);
    EXPECT_FALSE(health.pausesAutomaticRuns());

    health.retry();
    EXPECT_EQ(resumed, 1) << "an action runs once";
    EXPECT_EQ(retried.count(), 2) << "discovery steps on even while healthy";
}

TEST_F(AIHealthTest, SuccessDropsTheWaitingWork)
{
    QSignalSpy changed(&health, &AIHealth::problemChanged);
    health.reportSuccess();
    EXPECT_EQ(changed.count(), 0);
    health.report(offline, resume);
    health.reportSuccess();
    EXPECT_EQ(health.problem(), std::nullopt);
    EXPECT_FALSE(health.hasResumeAction());
    health.retry();
    EXPECT_EQ(resumed, 0);
}

TEST_F(AIHealthTest, ComingBackRetriesOnlyAnOfflineProblem)
{
    health.report(server, resume);
    health.applicationBecameActive();
    EXPECT_EQ(health.problem(), server);
    EXPECT_EQ(resumed, 0);
    health.report(offline);
    health.applicationBecameActive();
    EXPECT_EQ(health.problem(), std::nullopt);
    EXPECT_EQ(health.pendingRetry(), std::nullopt);
    EXPECT_EQ(resumed, 1);
}

TEST_F(AIHealthTest, TheTimerResendsAUserSearchOnlyOnce)
{
    // A user's search that fails offline again each time it is sent.
    AIHealth::Action search;
    search = [&] {
        ++resumed;
        health.report(offline, search);
    };
    health.report(offline, search);
    ASSERT_TRUE(waitFor([&] { return resumed == 1; }));
    EXPECT_EQ(health.problem(), offline) << "the re-sent search failed again";

    ASSERT_TRUE(waitFor([&] { return retried.count() == 2; }));
    EXPECT_EQ(resumed, 1) << "the timer only evaluates discovery now";
    EXPECT_EQ(health.problem(), std::nullopt);
    EXPECT_TRUE(health.hasResumeAction());

    health.report(offline); // automatic discovery met the outage
    health.retry();         // the user's "Try again"
    EXPECT_EQ(resumed, 2);
    ASSERT_TRUE(waitFor([&] { return resumed == 3; })) << "after the user, the timer may resume once again";
}

TEST_F(AIHealthTest, CopyDetails)
{
    health.report(server);
    health.copyDetails(server);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Kestova ") + AppVersion::current() + QStringLiteral(": server\nHTTP 503 "));
    EXPECT_EQ(health.problem(), server);
}

} // namespace
