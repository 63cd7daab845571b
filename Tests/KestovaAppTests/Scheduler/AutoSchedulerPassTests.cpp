#include "Ledger/LedgerFile.h"
#include "Ledger/SchedulerStatus.h"
#include "Publishing/PublishState.h"
#include "Publishing/URLSessionPublisherTransport.h"
#include "Scheduler/AutoScheduler.h"
#include "Scheduler/FakeBuffer.h"
#include "SocialPost.h"

#include "Ledger/SchedulerStateFiles.h"
#include "QtPrinters.h"
#include "ScriptedTransport.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using SchedulerSelfTest::FakeBuffer;
using Status = ChannelPost::Status;

const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// A state folder, a workspace and the fakes of one pass.
struct World
{
    QTemporaryDir dir;
    QString state = dir.path() + QStringLiteral("/state");
    QString workspace = dir.path() + QStringLiteral("/workspace");
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    std::shared_ptr<FakeBuffer> buffer = std::make_shared<FakeBuffer>();
    QList<PublishJob::Channel> channels{{QStringLiteral("c1"), QStringLiteral("tiktok"), QStringLiteral("One")}};

    World()
    {
        QDir().mkpath(state);
        URLSessionPublisherTransport::resetLastBufferMessage();
    }

    SchedulerEnv env() const
    {
        return SchedulerEnv{state,
                            workspace,
                            {},
                            channels,
                            transport,
                            buffer,
                            now,
                            QStringLiteral("selftest"),
                            std::make_shared<PassPace>(std::chrono::milliseconds(0))};
    }
    // An approved reel whose file exists; approvals one minute apart keep
    // the keys in the order given.
    QString reel(const QString &name, int minute = 0)
    {
        const QString key = QStringLiteral("rec/") + name;
        writeFile(workspace + QStringLiteral("/output/") + key);
        change([&](ReelLedger &ledger) { ledger.approve(key, now.addSecs(-3600 + 60 * minute)); });
        return key;
    }
    QString imagePost(const QString &id)
    {
        SocialPost post;
        post.id = id;
        post.hook = QStringLiteral("Hook");
        post.body = QStringLiteral("Body");
        post.status = SocialPost::Status::Approved;
        post.image = QStringLiteral("p.png");
        writeFile(workspace + QStringLiteral("/jobs/rec/posts/p.png"));
        writeFile(workspace + QStringLiteral("/jobs/rec/posts.json"),
                  *PostsFile{1, QStringLiteral("rec"), {post}}.encoded());
        const QString key = QStringLiteral("rec/post-") + id;
        change([&](ReelLedger &ledger) { ledger.approve(key, now.addSecs(-3600)); });
        return key;
    }
    template <typename Body> void change(Body body) { LedgerFile::mutate(state, body); }
    ReelLedger ledger() const { return LedgerFile::load(state); }
    QStringList logLines() const { return SchedulerStateFiles::logLines(state); }
    void refuseLedgerChanges() const { SchedulerStateFiles::refuseLedgerChanges(state); }
    static ChannelPost posted(const QString &url)
    {
        ChannelPost post{QStringLiteral("b1"), now.addDays(-1), Status::posted, {}, true, {}};
        post.videoURL = url;
        return post;
    }
};

class PassFixture : public ::testing::Test, public World
{
};

TEST_F(PassFixture, EachOutcomeSetsItsGateAndLogLines)
{
    struct Case
    {
        const char *name;
        std::function<void(World &)> arrange;
        std::optional<QString> gate;
        QStringList lastLines;
        bool draftsCounted;
        qint64 waiting;
    };
    const QList<Case> cases{
        {"no channels",
         [](World &f) { f.channels.clear(); },
         QStringLiteral("Buffer isn't connected (Settings → Buffer)."),
         {QStringLiteral("[selftest] skip: no channels")},
         false,
         0},
        {"paused",
         [](World &f) {
             writeFile(f.state + QStringLiteral("/autoschedule.json"),
                       R"({"enabled":false,"queueLimit":10,"horizonDays":13})");
         },
         QStringLiteral("Sending approved reels to Buffer is paused."),
         {},
         false,
         1},
        {"hosting",
         [](World &f) { f.transport->blocked = PublishErrorCode::hostingNotSetUp; },
         QStringLiteral("Video hosting isn't set up yet."),
         {QStringLiteral("[selftest] skip: preflight hosting_not_set_up")},
         false,
         1},
        {"not connected",
         [](World &f) { f.transport->blocked = PublishErrorCode::notConnected; },
         QStringLiteral("Buffer isn't connected. Connect it in Settings."),
         {QStringLiteral("[selftest] skip: preflight not_connected")},
         false,
         1},
        {"completed",
         [](World &) {},
         std::nullopt,
         {QStringLiteral("[selftest] draft rec/01_a.mp4 on One"),
          QStringLiteral("[selftest] pass done: drafts 1, waiting 0")},
         true,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        World f;
        f.reel(QStringLiteral("01_a.mp4"));
        c.arrange(f);
        const SchedulerStatus status = AutoScheduler::runPass(f.env());
        EXPECT_EQ(status.gate, c.gate);
        EXPECT_EQ(f.logLines(), c.lastLines);
        EXPECT_EQ(status.drafts.has_value(), c.draftsCounted);
        EXPECT_EQ(status.waiting, c.waiting);
        EXPECT_EQ(SchedulerStatus::load(f.state), status);
        // A state file like every other: the owner's only.
        struct stat marker
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(f.state + QStringLiteral("/.buffer-drafts-v2")).constData(), &marker), 0);
        EXPECT_EQ(marker.st_mode & 07777, 0600u);
    }
}

TEST_F(PassFixture, ReelsBecomeCaptionOnlyDraftsOncePerChannel)
{
    reel(QStringLiteral("01_a.mp4"), 0);
    reel(QStringLiteral("02_b.mp4"), 1);
    reel(QStringLiteral("03_c.mp4"), 2);
    const SchedulerStatus status = AutoScheduler::runPass(env());
    EXPECT_EQ(status.drafts, 3);
    EXPECT_EQ(status.waiting, 0);
    ASSERT_EQ(transport->fake.drafts.size(), 3);
    EXPECT_FALSE(transport->fake.drafts[0].withVideo);
    EXPECT_EQ(transport->fake.uploads, 0);
    const ChannelPost post = ledger().entry(QStringLiteral("rec/02_b.mp4")).posts.value(QStringLiteral("c1"));
    EXPECT_EQ(post, (ChannelPost{QStringLiteral("d2"), now, Status::draft, {}, true, now}));

    AutoScheduler::runPass(env());
    EXPECT_EQ(transport->fake.drafts.size(), 3);
}

TEST_F(PassFixture, RefusedCaptionOnlyDraftUploadsTheVideoPerChannel)
{
    channels.append({QStringLiteral("c2"), QStringLiteral("youtube"), QStringLiteral("Two")});
    transport->fake.draftNeedsVideo = true;
    const QString key = reel(QStringLiteral("01_a.mp4"));
    AutoScheduler::runPass(env());
    EXPECT_EQ(transport->fake.uploads, 2);
    EXPECT_EQ(transport->uploadedFiles.value(0), workspace + QStringLiteral("/output/") + key);
    const ReelEntry entry = ledger().entry(key);
    EXPECT_EQ(entry.posts.value(QStringLiteral("c1")).videoURL, QStringLiteral("https://example.com/v1.mp4"));
    EXPECT_EQ(entry.posts.value(QStringLiteral("c2")).videoURL, QStringLiteral("https://example.com/v2.mp4"));
    EXPECT_EQ(entry.failures, 0);
}

TEST_F(PassFixture, VideoRefusedWithItIsReleasedButKeptAfterANetworkFailure)
{
    for (const auto &[second, released] :
         {std::pair{PublishErrorCode::bufferRejected, true}, std::pair{PublishErrorCode::invalidJob, true},
          std::pair{PublishErrorCode::network, false}}) {
        World f;
        f.transport->refuse = [second](const QString &, bool withVideo) {
            return std::optional<PublishFailure>(withVideo ? second : PublishErrorCode::bufferRejected);
        };
        const QString key = f.reel(QStringLiteral("01_a.mp4"));
        AutoScheduler::runPass(f.env());
        EXPECT_EQ(f.transport->fake.uploads, 1);
        EXPECT_EQ(f.transport->fake.released.size(), released ? 1 : 0) << rawValue(second).toStdString();
        EXPECT_EQ(f.ledger().entry(key).failures, 1);
    }
}

TEST_F(PassFixture, FailuresCountStopOrContinueByCode)
{
    channels.append({QStringLiteral("c2"), QStringLiteral("tiktok"), QStringLiteral("Two")});
    struct Case
    {
        PublishErrorCode code;
        int calls; // two keys on two channels, the first call fails
        QString lastError;
    };
    for (const Case &c :
         {Case{PublishErrorCode::invalidJob, 4, QStringLiteral("Buffer refused the post.")},
          Case{PublishErrorCode::network, 1, QStringLiteral("Couldn't reach Buffer or the video host.")}}) {
        World f;
        f.channels = channels;
        writeFile(f.state + QStringLiteral("/.buffer-drafts-v2"), {}); // the correction ran before
        const QString key = f.reel(QStringLiteral("01_a.mp4"), 0);
        f.reel(QStringLiteral("02_b.mp4"), 1);
        f.change([&](ReelLedger &l) { l.reels[key].failures = 2; });
        bool failed = false;
        f.transport->refuse = [&](const QString &, bool) -> std::optional<PublishFailure> {
            if (failed)
                return std::nullopt;
            failed = true;
            return PublishFailure(c.code, QStringLiteral("Nope"));
        };
        const SchedulerStatus status = AutoScheduler::runPass(f.env());
        EXPECT_EQ(f.transport->draftCalls, c.calls);
        const ReelEntry entry = f.ledger().entry(key);
        EXPECT_EQ(entry.failures, c.code == PublishErrorCode::network ? 3 : 0); // a later draft resets it
        EXPECT_EQ(status.errors.value(0), QStringLiteral("rec/01_a.mp4 → One: ") + rawValue(c.code));
        EXPECT_TRUE(f.logLines().contains(QStringLiteral("[selftest] failed rec/01_a.mp4 on One: ") + rawValue(c.code) +
                                          QStringLiteral(" (Nope)")));
        if (c.code == PublishErrorCode::network) {
            EXPECT_EQ(entry.lastError, c.lastError);
        }
    }
}

TEST_F(PassFixture, RateLimitEndsThePassWithoutCountingAFailure)
{
    const QString key = reel(QStringLiteral("01_a.mp4"), 0);
    reel(QStringLiteral("02_b.mp4"), 1);
    transport->refuse = [](const QString &, bool) {
        return std::optional<PublishFailure>(
            PublishFailure(PublishErrorCode::invalidJob, QStringLiteral("TOO MANY REQUESTS")));
    };
    const SchedulerStatus status = AutoScheduler::runPass(env());
    EXPECT_EQ(transport->draftCalls, 1);
    EXPECT_EQ(ledger().entry(key).failures, 0);
    EXPECT_EQ(status.errors, QStringList{QStringLiteral("Buffer rate limit: continuing on the next run")});
    EXPECT_TRUE(logLines().contains(QStringLiteral("[selftest] buffer rate limit hit; stopping this pass")));
}

TEST_F(PassFixture, OutageReconcilesNothingAndCreatesNoDraft)
{
    buffer->fail = true;
    reel(QStringLiteral("01_a.mp4"));
    const SchedulerStatus status = AutoScheduler::runPass(env());
    EXPECT_EQ(status.errors, QStringList{QStringLiteral("fake outage")});
    ASSERT_EQ(status.channels.size(), 1);
    EXPECT_FALSE(status.channels[0].verified);
    EXPECT_EQ(status.channels[0].error, QStringLiteral("fake outage"));
    EXPECT_TRUE(transport->fake.drafts.isEmpty());
    EXPECT_EQ(status.waiting, 1);
    EXPECT_EQ(logLines().value(0), QStringLiteral("[selftest] buffer read failed: fake outage"));
}

TEST_F(PassFixture, OneTimeCorrectionClearsFailedApprovedEntriesOnly)
{
    ChannelPost failed{std::nullopt, now, Status::failed, QStringLiteral("x"), false, {}};
    change([&](ReelLedger &l) {
        l.approve(QStringLiteral("rec/a.mp4"), now);
        l.reels[QStringLiteral("rec/a.mp4")].failures = 2;
        l.reels[QStringLiteral("rec/a.mp4")].lastError = QStringLiteral("boom");
        l.reels[QStringLiteral("rec/a.mp4")].posts.insert(QStringLiteral("c1"), failed);
        l.approve(QStringLiteral("rec/b.mp4"), now);
        l.reels[QStringLiteral("rec/b.mp4")].posts.insert(QStringLiteral("c1"), failed);
    });
    const ReelEntry untouched = ledger().entry(QStringLiteral("rec/b.mp4"));
    channels.clear();
    AutoScheduler::runPass(env());
    const ReelEntry corrected = ledger().entry(QStringLiteral("rec/a.mp4"));
    EXPECT_EQ(corrected.failures, 0);
    EXPECT_EQ(corrected.lastError, std::nullopt);
    EXPECT_TRUE(corrected.posts.isEmpty());
    EXPECT_EQ(ledger().entry(QStringLiteral("rec/b.mp4")), untouched);
}

TEST_F(PassFixture, CorrectionMarkerWaitsForALedgerThatCanBeWritten)
{
    change([&](ReelLedger &l) {
        l.approve(QStringLiteral("rec/a.mp4"), now);
        l.reels[QStringLiteral("rec/a.mp4")].failures = 1;
    });
    refuseLedgerChanges();
    channels.clear();
    AutoScheduler::runPass(env());
    EXPECT_FALSE(QFile::exists(state + QStringLiteral("/.buffer-drafts-v2")));
    EXPECT_EQ(ledger().entry(QStringLiteral("rec/a.mp4")).failures, 1);
}

TEST_F(PassFixture, UndecodableScheduleFileIsLeftByteForByte)
{
    change([&](ReelLedger &l) {
        l.approve(QStringLiteral("rec/a.mp4"), now);
        l.reels[QStringLiteral("rec/a.mp4")].posts.insert(
            QStringLiteral("c1"), ChannelPost{QStringLiteral("gone"), now.addDays(1), Status::scheduled, {}, true, {}});
    });
    buffer->sentReadOK = true;
    const QByteArray garbage("{\"posted\": [broken");
    writeFile(state + QStringLiteral("/schedule.json"), garbage);
    const SchedulerStatus status = AutoScheduler::runPass(env());
    EXPECT_EQ(status.deletedFound, 1);
    EXPECT_EQ(readFile(state + QStringLiteral("/schedule.json")), garbage);
}

TEST_F(PassFixture, UnrecordedDraftEndsTheLoop)
{
    reel(QStringLiteral("01_a.mp4"), 0);
    reel(QStringLiteral("02_b.mp4"), 1);
    refuseLedgerChanges();
    const SchedulerStatus status = AutoScheduler::runPass(env());
    EXPECT_EQ(transport->draftCalls, 1);
    const QStringList lines = logLines();
    EXPECT_FALSE(lines.contains(QStringLiteral("[selftest] draft rec/01_a.mp4 on One")));
    ASSERT_FALSE(status.errors.isEmpty());
    EXPECT_TRUE(status.errors.last().startsWith(
        QStringLiteral("draft rec/01_a.mp4 on One created in Buffer as d1 but not recorded: ")));
}

// A lost answer on the reel's first channel holds the reel and ends the
// pass before its second channel: the reel still waits, in this pass's
// count and in the next one's, which sends nothing for it.
TEST_F(PassFixture, AReelHeldBeforeItsOtherChannelsAreReachedIsCountedAsWaiting)
{
    channels.append({QStringLiteral("c2"), QStringLiteral("linkedin"), QStringLiteral("Two")});
    const QString key = reel(QStringLiteral("01_a.mp4"));
    transport->refuse = [](const QString &, bool) { return std::optional(PublishFailure::postMayExist()); };
    const SchedulerStatus first = AutoScheduler::runPass(env());
    EXPECT_EQ(transport->draftCalls, 1);
    EXPECT_EQ(ledger().entry(key).posts.keys(), QStringList{QStringLiteral("c1")});
    EXPECT_EQ(first.waiting, 1);
    EXPECT_EQ(logLines().last(), QStringLiteral("[selftest] pass done: drafts 0, waiting 1"));

    transport->refuse = {};
    const SchedulerStatus next = AutoScheduler::runPass(env());
    EXPECT_EQ(transport->draftCalls, 1);
    EXPECT_EQ(next.waiting, 1);
    EXPECT_EQ(SchedulerStatus::load(state), next);
}

TEST_F(PassFixture, ChannelsSharingAnIdGetOneDraft)
{
    channels.append({QStringLiteral("c1"), QStringLiteral("tiktok"), QStringLiteral("Again")});
    reel(QStringLiteral("01_a.mp4"));
    AutoScheduler::runPass(env());
    EXPECT_EQ(transport->fake.drafts.size(), 1);
}

TEST_F(PassFixture, ImagePostIsHostedOnceAndReleasedWhenBothPostsArePosted)
{
    channels = {{QStringLiteral("c1"), QStringLiteral("linkedin"), QStringLiteral("One")},
                {QStringLiteral("c2"), QStringLiteral("threads"), QStringLiteral("Two")}};
    const QString key = imagePost(QStringLiteral("7"));
    AutoScheduler::runPass(env());
    EXPECT_EQ(transport->fake.uploads, 1);
    ASSERT_EQ(transport->imageURLs.size(), 2);
    const QString url = QStringLiteral("https://example.com/v1.mp4");
    EXPECT_EQ(transport->imageURLs[1], url);
    EXPECT_EQ(ledger().entry(key).posts.value(QStringLiteral("c2")).videoURL, url);

    change([&](ReelLedger &l) { l.reels[key].posts[QStringLiteral("c1")] = posted(url); });
    AutoScheduler::runPass(env());
    EXPECT_TRUE(transport->fake.released.isEmpty()); // c2's draft still carries it

    change([&](ReelLedger &l) { l.reels[key].posts[QStringLiteral("c2")] = posted(url); });
    AutoScheduler::runPass(env());
    AutoScheduler::runPass(env());
    EXPECT_EQ(transport->fake.released, QStringList{url});
    for (const ChannelPost &post : ledger().entry(key).posts)
        EXPECT_EQ(post.videoReleased, true);
}

TEST_F(PassFixture, TemporaryHostingReleasesNothing)
{
    transport->temporary = true;
    change([&](ReelLedger &l) {
        l.approve(QStringLiteral("rec/a.mp4"), now);
        l.reels[QStringLiteral("rec/a.mp4")].posts[QStringLiteral("c1")] = posted(QStringLiteral("https://h/v.mp4"));
    });
    AutoScheduler::runPass(env());
    EXPECT_TRUE(transport->fake.released.isEmpty());
}

TEST_F(PassFixture, KeyOutsideOutputIsNeverUploaded)
{
    writeFile(workspace + QStringLiteral("/x")); // what output/../x would name
    change([&](ReelLedger &l) { l.approve(QStringLiteral("../x"), now); });
    transport->fake.draftNeedsVideo = true;
    const SchedulerStatus status = AutoScheduler::runPass(env());
    EXPECT_EQ(transport->draftCalls, 0);
    EXPECT_EQ(transport->fake.uploads, 0);
    EXPECT_EQ(status.errors.value(0).left(48), QStringLiteral("1 approved reel can't go to Buffer: the file is "));
    EXPECT_TRUE(logLines().contains(QStringLiteral("[selftest] missing local files: ../x")));
}

TEST_F(PassFixture, UpcomingMergesBufferTimesWithinAMinuteOfLedgerPosts)
{
    const QDateTime due = now.addDays(1);
    change([&](ReelLedger &l) {
        l.approve(QStringLiteral("rec/a.mp4"), now);
        l.reels[QStringLiteral("rec/a.mp4")].posts[QStringLiteral("c1")] =
            ChannelPost{QStringLiteral("mine"), due, Status::scheduled, {}, true, {}};
    });
    buffer->posts = {{QStringLiteral("mine"), QStringLiteral("c1"), QStringLiteral("scheduled"), due},
                     {QStringLiteral("o1"), QStringLiteral("c1"), QStringLiteral("scheduled"), due.addSecs(30)},
                     {QStringLiteral("o2"), QStringLiteral("c1"), QStringLiteral("scheduled"), due.addSecs(60)}};
    const SchedulerStatus status = AutoScheduler::runPass(env());
    ASSERT_EQ(status.upcoming.size(), 2);
    EXPECT_EQ(status.upcoming[0].reelKey, QStringLiteral("rec/a.mp4"));
    EXPECT_EQ(status.upcoming[1], (SchedulerStatus::Upcoming{std::nullopt, QStringLiteral("c1"), due.addSecs(60)}));
    EXPECT_EQ(status.channels.value(0).queued, 3);
}

TEST_F(PassFixture, UploadIsReleasedOnceEveryPostOfItsJobsIsSent)
{
    change([&](ReelLedger &l) {
        l.approve(QStringLiteral("rec/a.mp4"), now);
        l.reels[QStringLiteral("rec/a.mp4")].posts[QStringLiteral("c1")] =
            ChannelPost{QStringLiteral("p1"), now.addDays(-1), Status::scheduled, {}, true, {}};
    });
    PublishState publish;
    publish.posted[QStringLiteral("hashA-1")][QStringLiteral("c1")] = {now.addDays(-1), QStringLiteral("p1")};
    publish.posted[QStringLiteral("hashA-1")][QStringLiteral("c2")] = {now.addDays(-1), QStringLiteral("p2")};
    publish.posted[QStringLiteral("hashB-1")][QStringLiteral("c1")] = {now.addDays(-1), QStringLiteral("p1")};
    publish.uploads[QStringLiteral("hashA")] = {QStringLiteral("https://media.example.com/a.mp4"), now};
    publish.uploads[QStringLiteral("hashB")] = {QStringLiteral("https://media.example.com/b.mp4"), now};
    publish.uploads[QStringLiteral("hashC")] = {QStringLiteral("https://media.example.com/c.mp4"), now};
    ASSERT_EQ(publish.save(state + QStringLiteral("/schedule.json")), std::nullopt);
    buffer->posts = {{QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("sent"), now.addDays(-1)}};

    const SchedulerStatus status = AutoScheduler::runPass(env());
    EXPECT_EQ(transport->fake.released, QStringList{QStringLiteral("https://media.example.com/b.mp4")});
    const PublishState after = PublishState::load(state + QStringLiteral("/schedule.json")).state;
    EXPECT_EQ(after.uploads.keys(), (QStringList{QStringLiteral("hashA"), QStringLiteral("hashC")}));
    EXPECT_EQ(status.postedFound, 1);
    EXPECT_TRUE(logLines().contains(QStringLiteral("[selftest] reconciled: posted 1, deleted 0, failed 0")));
}

TEST_F(PassFixture, IncompleteSentReadsAreNamedInChannelOrder)
{
    channels = {{QStringLiteral("c1"), QStringLiteral("tiktok"), QStringLiteral("One")},
                {QStringLiteral("c2"), QStringLiteral("tiktok"), QStringLiteral("Two")},
                {QStringLiteral("c3"), QStringLiteral("tiktok"), QStringLiteral("Three")}};
    change([&](ReelLedger &l) {
        for (const QString &id : {QStringLiteral("c2"), QStringLiteral("c1")})
            l.reels[QStringLiteral("rec/a.mp4")].posts[id] =
                ChannelPost{QStringLiteral("p") + id, now.addDays(1), Status::scheduled, {}, true, {}};
        l.approve(QStringLiteral("rec/a.mp4"), now);
    });
    AutoScheduler::runPass(env());
    EXPECT_EQ(logLines().value(0),
              QStringLiteral("[selftest] sent read incomplete for One, Two; missing posts left as scheduled"));
}

TEST_F(PassFixture, DamagedFilesHoldThePassBackAndSaySo)
{
    struct Case
    {
        const char *name;
        QString file; // below the state folder; empty: settings.json, as the environment found it
        QByteArray damage;
        QString gate;
        bool readsBuffer; // autoschedule.json only pauses: the ledger is still kept in step
    };
    const QList<Case> cases{
        {"settings.json", {}, {}, QStringLiteral("settings.json can't be read; fix or remove it."), false},
        {"reels.json", QStringLiteral("reels.json"), R"({"reels": {"rec/01_a.mp4": {"review": "appr)",
         QStringLiteral("reels.json can't be read; fix or remove it."), false},
        {"autoschedule.json", QStringLiteral("autoschedule.json"), R"({"enabled":false,"queueLimit":10,"horizon)",
         QStringLiteral("autoschedule.json can't be read; fix or remove it. Sending approved reels to Buffer is paused "
                        "until then."),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        World f;
        f.reel(QStringLiteral("01_a.mp4"));
        SchedulerEnv env = f.env();
        if (c.file.isEmpty())
            env.unreadableFiles = {QStringLiteral("settings.json")};
        else
            writeFile(f.state + u'/' + c.file, c.damage);
        const SchedulerStatus status = AutoScheduler::runPass(env);
        EXPECT_EQ(status.gate, c.gate);
        EXPECT_EQ(f.transport->draftCalls, 0);
        EXPECT_EQ(status.channels.isEmpty(), !c.readsBuffer);
        EXPECT_EQ(SchedulerStatus::load(f.state), status);
        EXPECT_FALSE(f.logLines().isEmpty());
        if (!c.file.isEmpty()) {
            EXPECT_EQ(readFile(f.state + u'/' + c.file), c.damage);
        }
        if (c.file == u"reels.json") {
            EXPECT_EQ(status.errors, QStringList{c.gate});
            EXPECT_FALSE(QFile::exists(f.state + QStringLiteral("/.buffer-drafts-v2")));
        }
    }
}

TEST_F(PassFixture, ADamagedPostsFileIsNamedNotTakenForAMissingFile)
{
    imagePost(QStringLiteral("p1"));
    writeFile(workspace + QStringLiteral("/jobs/rec/posts.json"), R"({"version": 1, "posts": [)");
    const SchedulerStatus status = AutoScheduler::runPass(env());
    EXPECT_EQ(status.errors, QStringList{QStringLiteral("jobs/rec/posts.json can't be read; fix or remove it.")});
    EXPECT_EQ(transport->draftCalls, 0);
}

TEST_F(PassFixture, AnItemRejectedWhileItsDraftIsMadeKeepsNoDraft)
{
    channels.append({QStringLiteral("c2"), QStringLiteral("tiktok"), QStringLiteral("Two")});
    const QString key = reel(QStringLiteral("01_a.mp4"), 0);
    const QString next = reel(QStringLiteral("02_b.mp4"), 1);
    transport->refuse = [&](const QString &, bool) -> std::optional<PublishFailure> {
        if (transport->draftCalls == 1) // the user rejects it while Buffer makes the draft
            change([&](ReelLedger &l) { l.reject(key, now); });
        return std::nullopt;
    };
    const SchedulerStatus status = AutoScheduler::runPass(env());
    const ReelEntry rejected = ledger().entry(key);
    EXPECT_EQ(rejected.review, ReviewState::rejected);
    EXPECT_TRUE(rejected.posts.isEmpty());
    EXPECT_EQ(transport->draftCalls, 3); // nothing more for it; both channels for the next
    EXPECT_EQ(ledger().entry(next).posts.size(), 2);
    EXPECT_EQ(status.errors,
              QStringList{QStringLiteral("draft rec/01_a.mp4 on One created in Buffer as d1 but not recorded: the item "
                                         "is no longer approved; delete the draft in Buffer")});
}

} // namespace
