#include "Updates/UpdateCenter.h"

#include "QtPrinters.h"
#include "TestFiles.h"
#include "Updates/UpdateCenterWorld.h"

#include <gtest/gtest.h>

namespace {

using namespace UpdateCenterWorld;
using AppUpdate::Failure;
using AppUpdate::Release;
using Phase = UpdateCenter::Phase;
using Outcome = Updates::CheckResult::Outcome;

using UpdateCenterTest = Fixture;

TEST_F(UpdateCenterTest, EachCheckOutcome)
{
    EXPECT_EQ(center.phase(), Phase::Idle);
    const std::pair<Updates::CheckResult, Phase> cases[] = {
        {found(), Phase::Available},
        {outcome(Outcome::NoUpdate), Phase::UpToDate},
        {outcome(Outcome::NoInfo), Phase::NoInfo},
        {outcome(Outcome::Failed), Phase::CheckFailed},
    };
    for (const auto &[result, phase] : cases) {
        center.check(true);
        EXPECT_EQ(center.phase(), Phase::Checking);
        engine->answerCheck(result);
        ASSERT_TRUE(phaseIs(phase));
        EXPECT_EQ(center.release().has_value(), phase == Phase::Available);
    }
}

TEST_F(UpdateCenterTest, StartChecksOnceThenOnItsTimer)
{
    center.start();
    center.start();
    ASSERT_TRUE(waitFor([&] { return engine->checks == 1; }));
    engine->answerCheck(outcome(Outcome::NoUpdate));
    ASSERT_TRUE(phaseIs(Phase::UpToDate));
    engine->answerCheck(outcome(Outcome::NoUpdate));
    ASSERT_TRUE(waitFor([&] { return engine->checks == 2; })) << "the timer's check";
}

TEST_F(UpdateCenterTest, DismissedOffersAndManualChecks)
{
    checked(found());
    center.later();
    EXPECT_EQ(center.phase(), Phase::Available);
    EXPECT_EQ(center.dismissedVersion(), QStringLiteral("1.4"));

    // A background check finding the same offer keeps it dismissed; a
    // manual one clears the dismissal first.
    checked(found(), false);
    EXPECT_EQ(center.dismissedVersion(), QStringLiteral("1.4"));
    center.check(true);
    EXPECT_EQ(center.dismissedVersion(), std::nullopt);
    EXPECT_EQ(center.phase(), Phase::Checking) << "a manual check shows that it runs";

    // A second manual check while the first runs starts none, and clears a
    // dismissal made meanwhile.
    ASSERT_TRUE(waitFor([&] { return engine->checks == 3; }));
    center.check(true);
    QTest::qWait(50);
    EXPECT_EQ(engine->checks, 3);
    engine->answerCheck(found());
    ASSERT_TRUE(phaseIs(Phase::Available));
}

TEST_F(UpdateCenterTest, ABackgroundCheckNeverHidesAnOffer)
{
    checked(found());
    center.check(false);
    EXPECT_EQ(center.phase(), Phase::Available) << "while it runs";
    engine->answerCheck(outcome(Outcome::Failed));
    ASSERT_TRUE(waitFor([&] { return engine->answered == 2; }));
    settle();
    EXPECT_EQ(center.phase(), Phase::Available);
    EXPECT_EQ(center.release(), offer);

    checked(outcome(Outcome::NoInfo), false);
    EXPECT_EQ(center.phase(), Phase::NoInfo) << "the offer is withdrawn";

    // After a failed installation a background check keeps the failure while
    // it runs, and a failed check replaces it.
    checked(found(Release{.version = QStringLiteral("1.4"), .url = QStringLiteral("https://evil.example/a")}));
    center.installNow();
    ASSERT_EQ(center.phase(), Phase::Failed);
    center.check(false);
    EXPECT_EQ(center.phase(), Phase::Failed);
    engine->answerCheck(outcome(Outcome::Failed));
    ASSERT_TRUE(phaseIs(Phase::CheckFailed));
}

// Every way an installation can end before the helper runs.
TEST_F(UpdateCenterTest, InstallationFailures)
{
    struct Case
    {
        const char *name;
        Release release;
        std::optional<Failure> runningCopy;
        std::optional<FakeUpdateEngine::Prepared> prepared;
        std::optional<Failure> helper;
        QString message;
    };
    const Release untrusted{.version = QStringLiteral("1.4"), .url = QStringLiteral("http://kestova.app/a")};
    const Release unsummed{.version = QStringLiteral("1.4"), .url = offer.url, .sha256 = QStringLiteral("abc")};
    const Failure unsigned_ = Failure::of(Failure::Kind::UnsignedCurrentApp);
    const Failure badList = Failure::signatureInvalid(QStringLiteral("changed: bin/kestova"));
    const Failure noHelper = Failure::system(QStringLiteral("/opt/x: No such file or directory"));
    const Case cases[] = {
        {"an untrusted address", untrusted, {}, {}, {}, Failure::untrustedURL(untrusted.url).description()},
        {"no checksum", unsummed, {}, {}, {}, Failure::of(Failure::Kind::MissingChecksum).description()},
        {"an unsigned running copy", offer, unsigned_, {}, {}, unsigned_.description()},
        {"a failed preparation", offer, {}, FakeUpdateEngine::Prepared(badList), {}, badList.description()},
        {"no helper",
         offer,
         {},
         FakeUpdateEngine::Prepared(QStringLiteral("/opt/.kv-update/1.4/K")),
         noHelper,
         noHelper.description()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine->runningCopy = c.runningCopy;
        engine->helperFailure = c.helper;
        const int preparations = engine->preparations();
        checked(found(c.release));
        if (c.prepared)
            engine->answerPrepare(*c.prepared);
        center.installNow();
        ASSERT_TRUE(phaseIs(Phase::Failed));
        EXPECT_EQ(center.message(), c.message);
        EXPECT_EQ(center.release(), c.release) << "the release stays offered";
        EXPECT_EQ(engine->preparations(), preparations + (c.prepared ? 1 : 0)) << "nothing fetched before the checks";
    }
    EXPECT_EQ(quits, 0);

    // "Later" on a failure dismisses it; "Try again" starts over.
    center.later();
    EXPECT_EQ(center.phase(), Phase::Available);
    EXPECT_EQ(center.dismissedVersion(), QStringLiteral("1.4"));
}

TEST_F(UpdateCenterTest, DownloadProgressThenTheHelperAndQuit)
{
    checked(found());
    center.installNow();
    EXPECT_EQ(center.phase(), Phase::Downloading);
    EXPECT_EQ(center.fraction(), 0);
    ASSERT_TRUE(waitFor([&] { return engine->preparations() == 1; }));
    EXPECT_EQ(engine->prepared.first().second, QUrl(offer.url));

    engine->reportProgress(0.5);
    ASSERT_TRUE(waitFor([&] { return center.fraction() == 0.5; }));
    EXPECT_EQ(center.phase(), Phase::Downloading);
    engine->reportProgress(1.0);
    ASSERT_TRUE(phaseIs(Phase::Preparing));
    engine->reportProgress(0.7);
    QTest::qWait(50);
    EXPECT_EQ(center.phase(), Phase::Preparing) << "a late report never brings the download back";

    // Meanwhile "Update now", retries and checks change nothing.
    center.installNow();
    center.check(true);
    QTest::qWait(50);
    EXPECT_EQ(engine->preparations(), 1);
    EXPECT_EQ(engine->checks, 1);

    engine->answerPrepare(QStringLiteral("/opt/.kv-update/1.4/Kestova Content System"));
    ASSERT_TRUE(waitFor([&] { return quits == 1; }));
    EXPECT_EQ(center.phase(), Phase::Relaunching);
    EXPECT_EQ(engine->helpers, QStringList{QStringLiteral("/opt/.kv-update/1.4/Kestova Content System")});

    // The program did not end: after the deadline the user may try again.
    ASSERT_TRUE(phaseIs(Phase::Failed));
    EXPECT_EQ(center.message(), QStringLiteral("The app didn't quit, so the update wasn't installed. Try again."));
    EXPECT_FALSE(center.installing());
}

// A check answered while an installation is under way is dropped, and
// "Update now" starts no second preparation or helper.
TEST_F(UpdateCenterTest, OneAttemptAtATime)
{
    checked(found());
    center.check(false); // a background check, still running
    ASSERT_TRUE(waitFor([&] { return engine->checks == 2; }));
    center.installNow();
    ASSERT_TRUE(waitFor([&] { return engine->preparations() == 1; }));
    engine->answerCheck(found(Release{.version = QStringLiteral("1.5"), .url = offer.url, .sha256 = offer.sha256}));
    ASSERT_TRUE(waitFor([&] { return engine->answered == 2; }));
    QTest::qWait(100); // the preparation still runs, so nothing else settles
    EXPECT_EQ(center.phase(), Phase::Downloading);
    EXPECT_EQ(center.version(), QStringLiteral("1.4"));
    center.installNow();
    QTest::qWait(50);
    EXPECT_EQ(engine->preparations(), 1);

    engine->answerPrepare(QStringLiteral("/opt/.kv-update/1.4/Kestova Content System"));
    ASSERT_TRUE(waitFor([&] { return quits == 1; }));
    center.installNow();
    QTest::qWait(50);
    EXPECT_EQ(engine->helpers.size(), 1);
}

// A call being recorded (a fresh .mov) or running work holds the
// installation back; it starts by itself on the first free retry.
TEST_F(UpdateCenterTest, BusyWaitsAndRetries)
{
    checked(found());
    writeFile(home.videos() + QStringLiteral("/Kestova/2026-03-05_0900.mov"), "capture", now.addSecs(-10));
    center.installNow();
    EXPECT_EQ(center.phase(), Phase::WaitingForJob);
    QTest::qWait(350);
    EXPECT_EQ(center.phase(), Phase::WaitingForJob) << "still recording";
    EXPECT_EQ(engine->preparations(), 0);

    now = now.addSecs(200); // the capture file has gone quiet
    jobs = true;
    QTest::qWait(350);
    EXPECT_EQ(center.phase(), Phase::WaitingForJob) << "work runs";
    jobs = false;
    ASSERT_TRUE(phaseIs(Phase::Downloading));
    ASSERT_TRUE(waitFor([&] { return engine->preparations() == 1; }));

    // Work that starts during the download: the staged copy is discarded
    // and the centre waits again; the next free retry downloads again.
    jobs = true;
    engine->answerPrepare(QStringLiteral("/opt/.kv-update/1.4/Kestova Content System"));
    ASSERT_TRUE(phaseIs(Phase::WaitingForJob));
    EXPECT_EQ(engine->discarded, QStringList{QStringLiteral("/opt/.kv-update/1.4/Kestova Content System")});
    EXPECT_EQ(quits, 0);
    jobs = false;
    ASSERT_TRUE(waitFor([&] { return engine->preparations() == 2; }));
}

TEST_F(UpdateCenterTest, CancelStopsWaitingForGood)
{
    checked(found());
    jobs = true;
    center.installNow();
    ASSERT_EQ(center.phase(), Phase::WaitingForJob);
    center.check(true);
    EXPECT_EQ(engine->checks, 1) << "no check while waiting";
    center.cancelWaiting();
    EXPECT_EQ(center.phase(), Phase::Available);
    jobs = false;
    QTest::qWait(400);
    EXPECT_EQ(center.phase(), Phase::Available);
    EXPECT_EQ(engine->preparations(), 0);
}

// A copy in a folder the user can't change is not offered "Update now".
TEST_F(UpdateCenterTest, AFolderThatCantBeChanged)
{
    engine->replaceable = false;
    checked(found());
    EXPECT_EQ(center.blockedText(), QStringLiteral("This copy is in /opt/Kestova Content System, which you can't "
                                                   "change. Update it the way you installed it (for example with "
                                                   "your package manager)."));
    center.installNow();
    QTest::qWait(50);
    EXPECT_EQ(center.phase(), Phase::Available);
    EXPECT_EQ(engine->preparations(), 0);
    engine->replaceable = true;
    EXPECT_EQ(center.blockedText(), QString());
}

} // namespace
