#include "Views/Setup/SystemCheck.h"

#include "QtPrinters.h"
#include "State/SetupStandIn.h"
#include "State/Workspace.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QAbstractItemModelTester>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using State = SystemCheck::State;

const QString creating = QStringLiteral("Creating workspace…");
const QString everythingReady = QStringLiteral("Everything is ready.");

class SystemCheckTest : public ::testing::Test
{
protected:
    TempHome home;
    SetupStandIn standIn;
    UserDefaults defaults{home.path(QStringLiteral("defaults.ini"))};
    std::atomic<int> setUps = 0;
    WorkspaceSetupRunner runner{[this](const Workspace::SetupProgress &progress) {
        ++setUps;
        return Workspace::setUp(standIn.bundle(), progress);
    }};

    std::unique_ptr<SystemCheck> check(const QString &version = QStringLiteral("1.2.0"))
    {
        auto made = std::make_unique<SystemCheck>(runner, defaults, version);
        new QAbstractItemModelTester(made.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, made.get());
        return made;
    }
    static void finish(SystemCheck &check)
    {
        ASSERT_TRUE(waitFor([&] { return !check.running(); }));
    }
    static QStringList words(const SystemCheck &check)
    {
        QStringList list;
        for (int row = 0; row < check.rowCount(); ++row)
            list.append(check.data(check.index(row), SystemCheck::StatusRole).toString());
        return list;
    }
    static void makeReady() { writeFile(Workspace::root() + QStringLiteral("/pipeline/venv/.kestova-ready-2"), {}); }
};

TEST_F(SystemCheckTest, AReadyWorkspacePassesAndIsRemembered)
{
    makeReady();
    const auto systemCheck = check();
    EXPECT_EQ(systemCheck->data(systemCheck->index(1), SystemCheck::NameRole), QStringLiteral("Video tools"));
    EXPECT_EQ(words(*systemCheck),
              (QStringList{QStringLiteral("WAITING"), QStringLiteral("WAITING"), QStringLiteral("WAITING")}));
    systemCheck->appear();
    EXPECT_TRUE(systemCheck->running());
    EXPECT_EQ(systemCheck->state(SystemCheck::Item::python), State::running);
    finish(*systemCheck);

    EXPECT_EQ(systemCheck->log(), (QStringList{creating, everythingReady}));
    EXPECT_EQ(words(*systemCheck),
              (QStringList{QStringLiteral("READY"), QStringLiteral("READY"), QStringLiteral("READY")}));
    EXPECT_TRUE(systemCheck->ready());
    EXPECT_TRUE(systemCheck->showRunAgain());
    EXPECT_EQ(systemCheck->error(), std::nullopt);
    EXPECT_EQ(defaults.stringValue(SystemCheck::passedVersionKey()), QStringLiteral("1.2.0"));
    EXPECT_TRUE(standIn.calls().isEmpty());
}

TEST_F(SystemCheckTest, ARequirementsFailureStopsAtTheVideoTools)
{
    defaults.setValue(SystemCheck::passedVersionKey(), QStringLiteral("1.1.0"));
    standIn.fail(QStringLiteral("pip"), "No matching distribution found for faster-whisper\n");
    const auto systemCheck = check();
    systemCheck->appear(); // another version passed: runs
    finish(*systemCheck);

    EXPECT_EQ(words(*systemCheck),
              (QStringList{QStringLiteral("READY"), QStringLiteral("FAILED"), QStringLiteral("WAITING")}));
    EXPECT_EQ(systemCheck->error(),
              QStringLiteral("uv pip failed:\nNo matching distribution found for faster-whisper\n"));
    EXPECT_EQ(systemCheck->log().constLast(),
              QStringLiteral("Installing video tools — this takes a few minutes on first run…"));
    EXPECT_FALSE(systemCheck->ready());
    EXPECT_FALSE(systemCheck->showRunAgain());
    EXPECT_EQ(defaults.stringValue(SystemCheck::passedVersionKey()), std::nullopt);

    standIn.succeed(QStringLiteral("pip"));
    systemCheck->run(); // Retry, from the beginning
    finish(*systemCheck);
    EXPECT_TRUE(systemCheck->ready());
    EXPECT_EQ(systemCheck->error(), std::nullopt);
    EXPECT_EQ(systemCheck->log().constFirst(), creating);
}

TEST_F(SystemCheckTest, APassedCheckIsRestoredUntilTheVersionChanges)
{
    defaults.setValue(SystemCheck::passedVersionKey(), QStringLiteral("1.2.0"));
    const auto restored = check();
    restored->appear();
    EXPECT_FALSE(restored->running());
    EXPECT_EQ(restored->log(), QStringList{SystemCheck::restoredLine()});
    EXPECT_TRUE(restored->ready());
    EXPECT_TRUE(restored->showRunAgain());
    QTest::qWait(20);
    EXPECT_EQ(setUps, 0);

    makeReady();
    const auto updated = check(QStringLiteral("1.3.0"));
    updated->appear();
    EXPECT_TRUE(updated->running());
    finish(*updated);
    EXPECT_EQ(setUps, 1);
    EXPECT_EQ(defaults.stringValue(SystemCheck::passedVersionKey()), QStringLiteral("1.3.0"));
}

TEST_F(SystemCheckTest, RunningAgainDropsReadyAndKeepsTheStoredVersionUntilItEnds)
{
    makeReady();
    defaults.setValue(SystemCheck::passedVersionKey(), QStringLiteral("1.2.0"));
    const auto systemCheck = check();
    systemCheck->appear();
    ASSERT_TRUE(systemCheck->ready());

    systemCheck->run(); // "Run check again"
    EXPECT_FALSE(systemCheck->ready());
    EXPECT_FALSE(systemCheck->showRunAgain());
    EXPECT_EQ(defaults.stringValue(SystemCheck::passedVersionKey()), QStringLiteral("1.2.0"));
    EXPECT_FALSE(systemCheck->restore()); // coming on screen meanwhile changes nothing
    systemCheck->run();
    finish(*systemCheck);
    EXPECT_EQ(setUps, 1);
    EXPECT_TRUE(systemCheck->ready());
}

TEST_F(SystemCheckTest, ACheckThatJoinsARunningSetUpShowsOneRunAndItsWholeLog)
{
    QSemaphore gate;
    WorkspaceSetupRunner gated([&](const Workspace::SetupProgress &progress) {
        ++setUps;
        progress(creating);
        progress(QStringLiteral("Installing Python (first run only)…"));
        progress(QStringLiteral("Installing video tools — this takes a few minutes on first run…"));
        gate.acquire();
        progress(QStringLiteral("Installing ffmpeg…"));
        progress(QStringLiteral("Downloading the speech model (about 0.5 GB, first run only)…"));
        return std::optional<Workspace::SetupError>{};
    });
    bool backgroundDone = false;
    gated.request(nullptr, {}, [&](const auto &) { backgroundDone = true; }); // the start-up's set-up
    QStringList seen;
    gated.request(nullptr, [&](const QString &line) { seen.append(line); });
    ASSERT_TRUE(waitFor([&] { return seen.size() == 3; }));

    SystemCheck joining(gated, defaults, QStringLiteral("1.2.0"));
    joining.run();
    EXPECT_EQ(joining.log().size(), 3); // the lines it missed, at once
    EXPECT_EQ(joining.state(SystemCheck::Item::python), State::done);
    EXPECT_EQ(joining.state(SystemCheck::Item::video), State::running);

    gate.release();
    ASSERT_TRUE(waitFor([&] { return !joining.running() && backgroundDone; }));
    EXPECT_EQ(setUps, 1);
    EXPECT_EQ(
        joining.log(),
        (QStringList{creating, QStringLiteral("Installing Python (first run only)…"),
                     QStringLiteral("Installing video tools — this takes a few minutes on first run…"),
                     QStringLiteral("Installing ffmpeg…"),
                     QStringLiteral("Downloading the speech model (about 0.5 GB, first run only)…"), everythingReady}));
    EXPECT_TRUE(joining.ready());
}

// Offline, each tool says so in its own words; only those failures get
// the plain sentence first.
TEST(SystemCheckFailure, TellsANetworkFailureFromTheOthers)
{
    const struct
    {
        const char *name;
        const char *failure;
        bool network;
    } cases[] = {
        {"pip, no name resolution",
         "uv pip failed:\nWARNING: Retrying (Retry(total=4, connect=None, read=None, redirect=None, status=None)) "
         "after connection broken by 'NewConnectionError('<pip._vendor.urllib3.connection.HTTPSConnection object at "
         "0x7f3c2a1b5d50>: Failed to establish a new connection: [Errno -3] Temporary failure in name resolution')': "
         "/simple/faster-whisper/\nERROR: No matching distribution found for faster-whisper==1.2.1",
         true},
        {"uv, dns",
         "uv pip failed:\nerror: Request failed after 3 retries\n  Caused by: client error (Connect)\n"
         "  Caused by: dns error: failed to lookup address information: Name or service not known",
         true},
        {"model download, no route",
         "python failed:\nrequests.exceptions.ConnectionError: HTTPSConnectionPool(host='huggingface.co', port=443): "
         "Max retries exceeded (Caused by NewConnectionError(': [Errno 101] Network is unreachable'))",
         true},
        {"no such version", "uv pip failed:\nERROR: No matching distribution found for faster-whisper==9.9", false},
        {"disk full", "uv venv failed:\nOSError: [Errno 28] No space left on device", false},
        {"empty", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemCheck::isNetworkFailure(QString::fromUtf8(c.failure)), c.network);
    }
}

} // namespace
