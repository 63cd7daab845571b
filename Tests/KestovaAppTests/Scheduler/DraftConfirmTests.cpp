#include "DraftSchedulingWorld.h"

#include "Scheduler/AutoScheduler.h"
#include "Scheduler/SchedulerPass.h"

#include "HeldSchedulerLock.h"
#include "QtPrinters.h"
#include "WaitFor.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using Status = ChannelPost::Status;

class DraftConfirm : public ::testing::Test, public DraftWorld
{
};

const QString reelKey = QStringLiteral("rec/01_a.mp4");
const QString title = QStringLiteral("01 · A");

TEST_F(DraftConfirm, EverySkipReasonLeavesOneLineAndOneLogLine)
{
    const QString when = QStringLiteral("Tue, 3 Mar, 12:00"); // 11:00 UTC in Berlin
    struct Case
    {
        const char *name;
        std::function<QString(DraftWorld &)> arrange; // the key
        QDateTime dueAt;
        QString reason;
    };
    const QDateTime due = DraftWorld::tomorrow(11);
    const QDateTime soon(QDate(2026, 3, 2), QTime(9, 20), Qt::UTC);
    const QList<Case> cases{
        {"not a draft",
         [](DraftWorld &w) {
             const QString key = w.reel(QStringLiteral("01_a.mp4"));
             w.change([&](ReelLedger &l) { l.reels[key].posts[QStringLiteral("c1")].status = Status::scheduled; });
             return key;
         },
         due, QStringLiteral("no longer a draft")},
        {"no draft id",
         [](DraftWorld &w) {
             const QString key = w.reel(QStringLiteral("01_a.mp4"));
             w.change([&](ReelLedger &l) { l.reels[key].posts[QStringLiteral("c1")].postId.reset(); });
             return key;
         },
         due, QStringLiteral("no longer a draft")},
        {"exactly 20 minutes ahead", [](DraftWorld &w) { return w.reel(QStringLiteral("01_a.mp4")); }, soon,
         QStringLiteral("Mon, 2 Mar, 10:20 is too close or past")},
        {"Buffer unreadable",
         [](DraftWorld &w) {
             w.buffer->fail = true;
             return w.reel(QStringLiteral("01_a.mp4"));
         },
         due, QStringLiteral("couldn't re-check Buffer (fake outage)")},
        {"a queued post 1799 s away",
         [](DraftWorld &w) {
             w.queued(QStringLiteral("p"), QStringLiteral("c1"), DraftWorld::tomorrow(11).addSecs(1799));
             return w.reel(QStringLiteral("01_a.mp4"));
         },
         due, when + QStringLiteral(" is now taken in Buffer")},
        {"the day already holds two",
         [](DraftWorld &w) {
             w.queued(QStringLiteral("p1"), QStringLiteral("c1"), DraftWorld::tomorrow(6));
             w.queued(QStringLiteral("p2"), QStringLiteral("c1"), DraftWorld::tomorrow(16));
             return w.reel(QStringLiteral("01_a.mp4"));
         },
         due, when + QStringLiteral(" is now taken in Buffer")},
        {"queue limit",
         [](DraftWorld &w) {
             w.autoschedule(R"({"enabled":true,"queueLimit":1,"horizonDays":13})");
             w.queued(QStringLiteral("p1"), QStringLiteral("c1"), DraftWorld::tomorrow(11).addDays(3));
             w.queued(QStringLiteral("past"), QStringLiteral("c1"), DraftWorld::tomorrow(11).addDays(-3));
             return w.reel(QStringLiteral("01_a.mp4"));
         },
         due, QStringLiteral("queue limit reached")},
        {"post gone",
         [](DraftWorld &w) {
             const QString key = w.post(QStringLiteral("p1"));
             QFile::remove(w.workspace + QStringLiteral("/jobs/rec/posts.json"));
             return key;
         },
         due, QStringLiteral("the post is gone")},
        {"post image gone", [](DraftWorld &w) { return w.post(QStringLiteral("p1"), QStringLiteral("p.png")); }, due,
         QStringLiteral("the post image is no longer on this computer")},
        {"post image outside its folder",
         [](DraftWorld &w) {
             writeFile(w.workspace + QStringLiteral("/jobs/rec/secret.png"));
             return w.post(QStringLiteral("p1"), QStringLiteral("../secret.png"));
         },
         due, QStringLiteral("the post image is no longer on this computer")},
        {"reel file gone",
         [](DraftWorld &w) {
             const QString key = w.reel(QStringLiteral("01_a.mp4"));
             QFile::remove(w.workspace + QStringLiteral("/output/") + key);
             return key;
         },
         due,
         QStringLiteral("the reel file is no longer on this computer (offloaded or deleted). Restore or re-render it, "
                        "then schedule again")},
        {"key outside the output folder",
         [](DraftWorld &w) {
             writeFile(w.workspace + QStringLiteral("/x"));
             w.draft(QStringLiteral("../x"), {QStringLiteral("c1")}, w.now);
             return QStringLiteral("../x");
         },
         due,
         QStringLiteral("the reel file is no longer on this computer (offloaded or deleted). Restore or re-render it, "
                        "then schedule again")},
    };
    for (const Case &c : cases) {
        DraftWorld world;
        const QString key = c.arrange(world);
        const DraftScheduling::Outcome outcome = world.confirm({{key, QStringLiteral("c1"), c.dueAt}});
        const QString itemTitle = AutoScheduler::title(key, world.env());
        EXPECT_EQ(outcome.scheduled, 0) << c.name;
        EXPECT_EQ(outcome.lines, QStringList{itemTitle + QStringLiteral(" → One: skipped, ") + c.reason}) << c.name;
        EXPECT_EQ(world.logLines(),
                  QStringList{QStringLiteral("[schedule-drafts] skip ") + key + QStringLiteral(" on One: ") + c.reason})
            << c.name;
        EXPECT_TRUE(world.transport->uploaded.isEmpty()) << c.name;
        EXPECT_TRUE(world.transport->scheduled.isEmpty()) << c.name;
    }
}

TEST_F(DraftConfirm, SchedulesAReelAndRecordsBuffersTime)
{
    struct Case
    {
        std::optional<QDateTime> bufferDue;
        bool noDue;
        QDateTime recorded;
        bool verified;
    };
    const QDateTime planned = tomorrow(11);
    const QList<Case> cases{
        {planned.addSecs(300), false, planned.addSecs(300), true},
        {std::nullopt, true, planned, false},
    };
    for (const Case &c : cases) {
        DraftWorld world;
        world.reel(QStringLiteral("01_a.mp4"));
        writeFile(world.workspace + QStringLiteral("/output/rec/01_a.txt"), "Watch <b>this</b>");
        world.transport->bufferDue = c.bufferDue;
        world.transport->noDue = c.noDue;
        const DraftScheduling::Outcome outcome = world.confirm({{reelKey, QStringLiteral("c1"), planned}});
        EXPECT_EQ(outcome.scheduled, 1);
        EXPECT_EQ(outcome.lines, QStringList{title + QStringLiteral(" → One, Tue, 3 Mar, 12:00")});
        EXPECT_EQ(world.logLines(), QStringList{QStringLiteral(
                                        "[schedule-drafts] scheduled rec/01_a.mp4 on One for 2026-03-03T11:00:00Z")});
        ASSERT_EQ(world.transport->scheduled.size(), 1);
        EXPECT_EQ(world.transport->scheduled[0].postID, QStringLiteral("d-c1"));
        EXPECT_EQ(world.transport->scheduled[0].text, QStringLiteral("Watch this"));
        EXPECT_EQ(world.transport->scheduled[0].dueAt, planned);
        const ChannelPost post = world.record(reelKey);
        EXPECT_EQ(post.status, Status::scheduled);
        EXPECT_EQ(post.postId, QStringLiteral("s1"));
        EXPECT_EQ(post.dueAt, c.recorded);
        EXPECT_EQ(post.verified, c.verified);
        EXPECT_EQ(post.videoURL, QStringLiteral("https://example.com/v1.mp4"));
    }
}

TEST_F(DraftConfirm, PostsKeepTheirHostedImageAndTextPostsGoWithout)
{
    const QString imageKey = post(QStringLiteral("p1"), QStringLiteral("p.png"));
    writeFile(workspace + QStringLiteral("/jobs/rec/posts/p.png"));
    change([&](ReelLedger &l) {
        l.reels[imageKey].posts[QStringLiteral("c1")].videoURL = QStringLiteral("https://example.com/kept.png");
    });
    EXPECT_EQ(confirm({{imageKey, QStringLiteral("c1"), tomorrow(11)}}).scheduled, 1);
    const QString textKey = post(QStringLiteral("p2"));
    EXPECT_EQ(confirm({{textKey, QStringLiteral("c1"), tomorrow(11).addDays(1)}}).scheduled, 1);

    EXPECT_TRUE(transport->uploaded.isEmpty());
    ASSERT_EQ(transport->scheduled.size(), 2);
    EXPECT_EQ(transport->scheduled[0].media, QStringLiteral("https://example.com/kept.png"));
    EXPECT_EQ(transport->scheduled[1].media, std::nullopt);
    EXPECT_EQ(transport->scheduled[1].text, QStringLiteral("Hook x\n\nBody"));
}

TEST_F(DraftConfirm, AHeldSchedulerLockEndsTheRunUntouched)
{
    reel(QStringLiteral("01_a.mp4"));
    const QByteArray ledgerBytes = readFile(state + QStringLiteral("/reels.json"));
    const QList<ScheduleAssignment> plan{{reelKey, QStringLiteral("c1"), tomorrow(11)}};
    auto untouched = [&](const DraftScheduling::Outcome &outcome) {
        EXPECT_EQ(outcome.scheduled, 0);
        EXPECT_EQ(outcome.lines, QStringList{DraftScheduling::lockedLine});
        EXPECT_EQ(readFile(state + QStringLiteral("/reels.json")), ledgerBytes);
        EXPECT_FALSE(QFile::exists(state + QStringLiteral("/scheduler.log")));
        EXPECT_TRUE(transport->scheduled.isEmpty());
    };

    // Another process, one that holds the lock itself and nothing else.
    QProcess holder;
    holder.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
                                                      QStringLiteral("import fcntl, sys, time\n"
                                                                     "f = open(sys.argv[1], 'a')\n"
                                                                     "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                                                     "time.sleep(60)\n"),
                                                      state + QStringLiteral("/scheduler.lock")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return !FileLock::tryLock(state + QStringLiteral("/scheduler.lock")).isHeld(); }));
    untouched(confirm(plan));
    holder.kill();
    holder.waitForFinished();

    // A pass of this process.
    SchedulerPass::run(QStringLiteral("app"), state, [&] { untouched(confirm(plan)); });

    // Free again: the draft goes.
    const DraftScheduling::Outcome free = confirm(plan);
    EXPECT_EQ(free.scheduled, 1) << free.lines.join(u'\n').toStdString();
}

TEST_F(DraftConfirm, PreflightAndChannelsDecideBeforeAnyAssignment)
{
    const QList<ScheduleAssignment> plan{{reel(QStringLiteral("01_a.mp4")), QStringLiteral("c1"), tomorrow(11)}};
    transport->blocked = PublishErrorCode::hostingNotSetUp;
    EXPECT_EQ(confirm(plan).lines, QStringList{QStringLiteral("Video hosting isn't set up yet.")});
    transport->blocked = PublishErrorCode::notConnected;
    EXPECT_EQ(confirm(plan).lines, QStringList{QStringLiteral("Buffer isn't connected. Connect it in Settings.")});
    transport->blocked.reset();
    channels.clear();
    const DraftScheduling::Outcome outcome = confirm(plan);
    EXPECT_EQ(outcome.scheduled, 0);
    EXPECT_TRUE(outcome.lines.isEmpty());
    EXPECT_FALSE(QFile::exists(state + QStringLiteral("/scheduler.log")));
    EXPECT_TRUE(FileLock::tryLock(state + QStringLiteral("/scheduler.lock")).isHeld()); // released
}

TEST_F(DraftConfirm, DamagedSettingsOrLedgerSendNothing)
{
    const QList<ScheduleAssignment> plan{{reel(QStringLiteral("01_a.mp4")), QStringLiteral("c1"), tomorrow(11)}};
    const QString settingsSentence = QStringLiteral("settings.json can't be read; fix or remove it.");
    SchedulerEnv damaged = env();
    damaged.unreadableFiles = {QStringLiteral("settings.json")};
    EXPECT_EQ(DraftScheduling::confirm(damaged, plan, [this] { return now; }).lines, QStringList{settingsSentence});
    const DraftScheduling::Preview preview = DraftScheduling::preview(damaged);
    EXPECT_TRUE(preview.blocked);
    EXPECT_EQ(preview.notes, QStringList{settingsSentence});
    writeFile(state + QStringLiteral("/reels.json"), "{broken");
    EXPECT_EQ(confirm(plan).lines, QStringList{QStringLiteral("reels.json can't be read; fix or remove it.")});
    EXPECT_TRUE(transport->scheduled.isEmpty());
    EXPECT_TRUE(transport->uploaded.isEmpty());
}

TEST_F(DraftConfirm, FailuresCountAndStopOnTheirCodes)
{
    struct Case
    {
        PublishErrorCode code;
        bool stops;
    };
    const QList<Case> cases{
        {PublishErrorCode::uploadFailed, false},   {PublishErrorCode::bufferRejected, false},
        {PublishErrorCode::invalidJob, false},     {PublishErrorCode::notConnected, true},
        {PublishErrorCode::hostingNotSetUp, true}, {PublishErrorCode::network, true},
    };
    for (const Case &c : cases) {
        DraftWorld world;
        const QString first = world.reel(QStringLiteral("01_a.mp4"));
        const QString second = world.reel(QStringLiteral("02_b.mp4"));
        world.transport->scheduleFailures = {PublishFailure(c.code, QStringLiteral("Too busy"))};
        URLSessionPublisherTransport::setLastBufferMessage(QStringLiteral("left by another call"));
        const DraftScheduling::Outcome outcome = world.confirm(
            {{first, QStringLiteral("c1"), tomorrow(11)}, {second, QStringLiteral("c1"), tomorrow(11).addDays(1)}});
        const QString code = rawValue(c.code);
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(outcome.lines.value(0), title + QStringLiteral(" → One: failed (") + code + u')');
        EXPECT_EQ(outcome.lines.size(), c.stops ? 1 : 2);
        EXPECT_EQ(outcome.scheduled, c.stops ? 0 : 1);
        EXPECT_EQ(world.logLines().value(0), QStringLiteral("[schedule-drafts] failed rec/01_a.mp4 on One: ") + code +
                                                 QStringLiteral(" (Too busy)"));
        EXPECT_EQ(URLSessionPublisherTransport::lastBufferMessage(), std::nullopt);
        const ReelEntry entry = world.ledger().entry(first);
        EXPECT_EQ(entry.failures, 1);
        EXPECT_EQ(entry.lastError, QStringLiteral("Scheduling in Buffer failed: ") + code);
        EXPECT_EQ(entry.posts.value(QStringLiteral("c1")).status, Status::draft);
    }

    // An edit Buffer answered with a server error, and that made nothing, is
    // told as such; the ledger keeps its code.
    DraftWorld world;
    const QString first = world.reel(QStringLiteral("01_a.mp4"));
    PublishFailure serverError(PublishErrorCode::network);
    serverError.serverStatus = 500;
    world.transport->scheduleFailures = {serverError};
    const DraftScheduling::Outcome outcome = world.confirm({{first, QStringLiteral("c1"), tomorrow(11)}});
    EXPECT_EQ(outcome.lines.value(0), title + QStringLiteral(" → One: failed (Buffer answered with server error 500)"));
    EXPECT_EQ(world.ledger().entry(first).lastError, QStringLiteral("Scheduling in Buffer failed: network"));
}

TEST_F(DraftConfirm, PostFailuresLogNoBufferMessageAndMissingEntriesStayMissing)
{
    const QString key = post(QStringLiteral("p1"));
    transport->scheduleFailures = {PublishFailure(PublishErrorCode::bufferRejected, QStringLiteral("No"))};
    confirm({{key, QStringLiteral("c1"), tomorrow(11)}});
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("[schedule-drafts] failed rec/post-p1 on One: buffer_rejected")});
    EXPECT_EQ(ledger().entry(key).failures, 1);
    // Three failed confirmations of one item.
    for (int n = 0; n < 2; ++n) {
        transport->scheduleFailures = {PublishFailure(PublishErrorCode::uploadFailed)};
        confirm({{key, QStringLiteral("c1"), tomorrow(11)}});
    }
    EXPECT_EQ(ledger().entry(key).failures, 3);
    EXPECT_EQ(ledger().entry(key).lastError, QStringLiteral("Scheduling in Buffer failed: upload_failed"));
}

TEST_F(DraftConfirm, ALedgerWriteFailureIsReportedAndStopsTheRun)
{
    reel(QStringLiteral("01_a.mp4"));
    const QString second = reel(QStringLiteral("02_b.mp4"));
    refuseLedgerChanges();
    const DraftScheduling::Outcome outcome = confirm(
        {{reelKey, QStringLiteral("c1"), tomorrow(11)}, {second, QStringLiteral("c1"), tomorrow(11).addDays(1)}});
    EXPECT_EQ(outcome.scheduled, 0);
    ASSERT_EQ(outcome.lines.size(), 1);
    EXPECT_TRUE(outcome.lines[0].startsWith(title + QStringLiteral(" → One: scheduled in Buffer, but not recorded "
                                                                   "here (The review ledger's lock file")))
        << outcome.lines[0].toStdString();
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(
        logLines()[0].startsWith(QStringLiteral("[schedule-drafts] failed rec/01_a.mp4 on One: not recorded (")));
    EXPECT_EQ(transport->scheduled.size(), 1);
}

TEST_F(DraftConfirm, AnOldHostedVideoIsReleasedOnlyWhenNothingElseCarriesIt)
{
    const QString old = QStringLiteral("https://example.com/old.mp4");
    struct Case
    {
        const char *name;
        bool temporary;
        std::optional<Status> other; // the same video's post on c2
        bool released;
    };
    const QList<Case> cases{
        {"alone", false, std::nullopt, true},
        {"temporary hosting", true, std::nullopt, false},
        {"a draft elsewhere uses it", false, Status::draft, false},
        {"a scheduled post uses it", false, Status::scheduled, false},
        {"only a posted post uses it", false, Status::posted, true},
    };
    for (const Case &c : cases) {
        DraftWorld world;
        world.reel(QStringLiteral("01_a.mp4"), {QStringLiteral("c1")}, 0, old);
        if (c.other) {
            world.draft(QStringLiteral("rec/02_b.mp4"), {QStringLiteral("c2")}, now, old);
            world.change([&](ReelLedger &l) {
                l.reels[QStringLiteral("rec/02_b.mp4")].posts[QStringLiteral("c2")].status = *c.other;
            });
        }
        world.transport->temporary = c.temporary;
        EXPECT_EQ(world.confirm({{reelKey, QStringLiteral("c1"), tomorrow(11)}}).scheduled, 1) << c.name;
        EXPECT_EQ(world.transport->released.contains(old), c.released) << c.name;
        if (c.other == Status::posted) {
            EXPECT_EQ(world.record(QStringLiteral("rec/02_b.mp4"), QStringLiteral("c2")).videoReleased, true);
        }
    }
}

TEST_F(DraftConfirm, AVideoBufferRefusedIsReleasedAndOneItMayHoldIsKept)
{
    struct Case
    {
        PublishErrorCode code;
        bool temporary;
        bool released;
    };
    const QList<Case> cases{
        {PublishErrorCode::bufferRejected, false, true}, {PublishErrorCode::invalidJob, false, true},
        {PublishErrorCode::bufferRejected, true, false}, {PublishErrorCode::network, false, false},
        {PublishErrorCode::notConnected, false, false},
    };
    for (const Case &c : cases) {
        DraftWorld world;
        world.reel(QStringLiteral("01_a.mp4"));
        world.transport->temporary = c.temporary;
        world.transport->scheduleFailures = {PublishFailure(c.code)};
        world.confirm({{reelKey, QStringLiteral("c1"), tomorrow(11)}});
        EXPECT_EQ(world.transport->released,
                  c.released ? QStringList{QStringLiteral("https://example.com/v1.mp4")} : QStringList{})
            << rawValue(c.code).toStdString() << c.temporary;
    }
}

TEST_F(DraftConfirm, ADraftLeftInBufferIsNamed)
{
    reel(QStringLiteral("01_a.mp4"));
    transport->leftover = QStringLiteral("d-c1");
    const DraftScheduling::Outcome outcome = confirm({{reelKey, QStringLiteral("c1"), tomorrow(11)}});
    EXPECT_EQ(outcome.lines, QStringList{title + QStringLiteral(" → One, Tue, 3 Mar, 12:00 (the old draft is still in "
                                                                "Buffer: delete it there)")});
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("[schedule-drafts] scheduled rec/01_a.mp4 on One for "
                                                     "2026-03-03T11:00:00Z; old draft d-c1 is still in Buffer")});
}

TEST_F(DraftConfirm, HugePerDayValuesDoNotWrapAround)
{
    autoschedule(R"({"enabled":true,"queueLimit":10,"horizonDays":13,"postsPerDay":9223372036854775807,)"
                 R"("textPostsPerDay":9223372036854775807})");
    queued(QStringLiteral("p1"), QStringLiteral("c1"), tomorrow(6));
    reel(QStringLiteral("01_a.mp4"));
    EXPECT_EQ(confirm({{reelKey, QStringLiteral("c1"), tomorrow(11)}}).scheduled, 1);
}

TEST_F(DraftConfirm, RepeatsAndUnknownChannelsAndTheClock)
{
    reel(QStringLiteral("01_a.mp4"));
    const DraftScheduling::Outcome outcome = confirm({
        {reelKey, QStringLiteral("gone"), tomorrow(11)},    // passed over silently
        {reelKey, QStringLiteral("c1"), now.addSecs(1201)}, // one second past the limit
        {reelKey, QStringLiteral("c1"), tomorrow(11)},      // already scheduled
    });
    EXPECT_EQ(outcome.scheduled, 1);
    EXPECT_EQ(outcome.lines, (QStringList{title + QStringLiteral(" → One, Mon, 2 Mar, 10:20"),
                                          title + QStringLiteral(" → One: skipped, no longer a draft")}));
}

TEST_F(DraftConfirm, PausesAfterEachScheduledDraftExceptInTheSelfTest)
{
    reel(QStringLiteral("01_a.mp4"));
    const QString second = reel(QStringLiteral("02_b.mp4"));
    const QList<ScheduleAssignment> plan{{reelKey, QStringLiteral("c1"), tomorrow(11)},
                                         {second, QStringLiteral("c1"), tomorrow(11).addDays(1)}};
    source = QStringLiteral("app");
    pace = std::make_shared<PassPace>(std::chrono::milliseconds(400));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(confirm(plan).scheduled, 2);
    EXPECT_GE(timer.elapsed(), 800);

    // The self-test never waits: a pause of an hour would hang this test.
    reel(QStringLiteral("01_a.mp4"));
    reel(QStringLiteral("02_b.mp4"));
    source = QStringLiteral("selftest");
    pace = std::make_shared<PassPace>(std::chrono::hours(1));
    EXPECT_EQ(confirm(plan).scheduled, 2);
}

} // namespace
