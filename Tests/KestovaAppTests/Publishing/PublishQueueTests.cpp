#include "Publishing/PublishQueue.h"

#include "Ledger/AutoScheduleSettings.h"
#include "Ledger/LedgerFile.h"
#include "MemoryTransport.h"
#include "Publishing/PublishJob.h"
#include "QtPrinters.h"
#include "State/AppState.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using Status = PublishResult::ChannelResult::Status;

namespace {

const QString rejected = u"the job file was rejected."_s;
const PublishJob::Channel insta{u"c1"_s, u"instagram"_s, u"Studio"_s};
const PublishJob::Channel twin{u"c2"_s, u"instagram"_s, u"Studio"_s}; // same name and service, other id
const PublishJob::Channel mastodon{u"c3"_s, u"mastodon"_s, u"Toots"_s};

class PublishQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        places.workspace = dir.path() + u"/workspace"_s;
        places.state = dir.path() + u"/state"_s;
        places.now = [this] { return now; };
        places.askForPass = [this](double seconds) { passes.append(seconds); };
        writeFile(path(u"output/2026-03-01 10-00 Call/reel-1.mp4"_s), "movie");
        ASSERT_FALSE(AppState{places.state}.saveChannels({insta, twin, mastodon}));
    }

    QString path(const QString &relative) const { return places.workspace + u'/' + relative; }
    QString queue(const QString &name) const { return path(u"publish-queue/"_s + name); }

    void drop(const QString &name, const QByteArray &json, int ageSeconds = 0)
    {
        writeFile(queue(name), json, QDateTime::currentDateTimeUtc().addSecs(-3600 + ageSeconds));
    }

    std::optional<PublishResult> result(const QString &id) const
    {
        return PublishResult::decode(readFile(queue(u"done/"_s + id + u".json"_s)));
    }

    QStringList process() { return PublishQueue::process(transport, places); }

    void disableAutoScheduling() const
    {
        AutoScheduleSettings settings;
        settings.enabled = false;
        ASSERT_FALSE(settings.save(places.state));
    }

    QTemporaryDir dir;
    PublishQueue::Places places;
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc());
    MemoryTransport transport;
    QList<double> passes;
};

const QByteArray reelJob = R"({"video":"output/2026-03-01 10-00 Call/reel-1.mp4","caption":"Hi"})";

TEST_F(PublishQueueTest, EmptyQueueMakesItsFoldersAndEmptiesTmp)
{
    writeFile(places.state + u"/tmp/old.mp4"_s);
    writeFile(places.state + u"/tmp/sub/left.mp4"_s);
    EXPECT_EQ(process(), QStringList());
    EXPECT_TRUE(QFileInfo(queue(u"done"_s)).isDir());
    EXPECT_TRUE(
        QDir(places.state + u"/tmp"_s).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(PublishQueueTest, ATmpThatIsALinkIsRefusedAndWhatItPointsToKept)
{
    const QString elsewhere = dir.path() + u"/elsewhere"_s;
    writeFile(elsewhere + u"/keep.mp4"_s, "the user's");
    ASSERT_TRUE(QDir().mkpath(places.state));
    ASSERT_TRUE(QFile::link(elsewhere, places.state + u"/tmp"_s));
    drop(u"a.json"_s, reelJob);
    const QStringList lines = process();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().startsWith(u"Publish: nothing posted — "_s)) << lines.front().toStdString();
    EXPECT_EQ(readFile(elsewhere + u"/keep.mp4"_s), QByteArray("the user's"));
    EXPECT_TRUE(QFileInfo::exists(queue(u"a.json"_s))); // the job waits for a run that can copy its video
}

TEST_F(PublishQueueTest, OldestFirstAndOnlyJsonFiles)
{
    drop(u"b.json"_s, "{}", 0);
    drop(u"a.json"_s, "{}", 10);
    drop(u"my job!.json"_s, "[]", -10);
    drop(u"c.JSON"_s, "{}");
    drop(u"c.json.bak"_s, "{}");
    const QString bad = u" ("_s;
    EXPECT_EQ(process(),
              (QStringList{u"Publish my_job_: nothing posted — "_s + rejected + bad + u"not_json_object)"_s,
                           u"Publish b: nothing posted — "_s + rejected + bad + u"video_must_be_mp4_in_output)"_s,
                           u"Publish a: nothing posted — "_s + rejected + bad + u"video_must_be_mp4_in_output)"_s}));
    EXPECT_EQ(result(u"my_job_"_s), PublishResult::refused(u"my_job_"_s, InvalidJobReason::notJSONObject));
    EXPECT_EQ(QDir(path(u"publish-queue"_s)).entryList(QDir::Files), (QStringList{u"c.JSON"_s, u"c.json.bak"_s}));
}

TEST(PublishQueue, SafeID)
{
    const struct
    {
        QString name;
        QString id;
    } cases[] = {
        {u"my job!"_s, u"my_job_"_s},           {u"a.b-c_D9"_s, u"a.b-c_D9"_s}, {QString(), u"job"_s},
        {u"caf\u00e9\U0001F600"_s, u"caf__"_s}, {u"e\u0301x"_s, u"_x"_s}, // one user-perceived character, one "_"
        {QString(81, u'a'), QString(80, u'a')},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PublishQueue::safeID(c.name), c.id) << c.name.toStdString();
}

TEST(PublishQueue, LedgerKey)
{
    const QString workspace = u"/w"_s;
    const struct
    {
        QByteArray video;
        std::optional<QString> key;
    } cases[] = {
        {"output/stem/reel.mp4", u"stem/reel.mp4"_s},
        {"/w/output/stem/reel.mp4", u"stem/reel.mp4"_s},
        {"output/x.mp4", std::nullopt},
        {"output/a/b/c.mp4", std::nullopt},
        {"output/stem/", std::nullopt},
        {"output/stem//reel.mp4", std::nullopt},
        {"output//reel.mp4", std::nullopt},
        {"output/../reel.mp4", std::nullopt},
        {"output/stem/..", std::nullopt},
        {"elsewhere/stem/reel.mp4", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PublishQueue::ledgerKey(R"({"video":")" + c.video + R"("})", workspace), c.key)
            << c.video.constData();
    }
    EXPECT_EQ(PublishQueue::ledgerKey("[]", workspace), std::nullopt);
}

TEST_F(PublishQueueTest, SizeLimitAndFilesThatAreNotFiles)
{
    QByteArray padded = "{}";
    padded += QByteArray(PublishQueue::maximumJobBytes - padded.size(), ' ');
    drop(u"exact.json"_s, padded, 1);
    drop(u"over.json"_s, padded + ' ', 2);
    ASSERT_EQ(::mkfifo(queue(u"fifo.json"_s).toUtf8().constData(), 0600), 0);
    drop(u"target.txt"_s, reelJob);
    ASSERT_TRUE(QFile::link(queue(u"target.txt"_s), queue(u"link.json"_s)));
    ASSERT_TRUE(QDir().mkpath(queue(u"folder.json"_s)));

    // A blocking read of the FIFO would never return; the bound is generous
    // so that a loaded machine can't fail it.
    QElapsedTimer timer;
    timer.start();
    const QStringList lines = process();
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(lines.size(), 5);
    EXPECT_EQ(result(u"exact"_s)->reason, InvalidJobReason::badVideo);
    for (const QString &id : {u"over"_s, u"fifo"_s, u"link"_s, u"folder"_s})
        EXPECT_EQ(result(id)->reason, InvalidJobReason::notJSONObject) << id.toStdString();
    EXPECT_FALSE(QFileInfo::exists(queue(u"fifo.json"_s)));
    EXPECT_FALSE(QFileInfo(queue(u"link.json"_s)).isSymLink());
    EXPECT_EQ(readFile(queue(u"target.txt"_s)), reelJob); // the link's target is left alone
    EXPECT_TRUE(transport.posts.isEmpty());
}

TEST_F(PublishQueueTest, AutomaticReelGoesToTheScheduler)
{
    places.temporaryHosting = true;
    QByteArray job = reelJob;
    job.chop(1);
    drop(u"named.json"_s, job + R"(,"channels":["c3","c1"]})", 0);
    drop(u"all.json"_s, R"({"video":"output/2026-03-01 10-00 Call/reel-2.mp4","caption":"Hi"})", 1);
    writeFile(path(u"output/2026-03-01 10-00 Call/reel-2.mp4"_s), "movie 2");
    const QString approved =
        u": approved — it goes to Buffer as a draft; schedule it with Schedule drafts (see Schedule)."_s;
    EXPECT_EQ(process(), (QStringList{u"Publish named"_s + approved, u"Publish all"_s + approved}));

    const PublishResult named = *result(u"named"_s);
    ASSERT_EQ(named.channels.size(), 2);
    EXPECT_EQ(named.channels[0].service, u"mastodon"_s);
    EXPECT_EQ(named.channels[0].status, Status::approved);
    EXPECT_FALSE(named.channels[0].dueAt || named.channels[0].postId || named.channels[0].errorCode);
    EXPECT_EQ(named.hosting, u"temporary"_s);

    const ReelLedger ledger = LedgerFile::load(places.state);
    const ReelEntry first = ledger.entry(u"2026-03-01 10-00 Call/reel-1.mp4"_s);
    EXPECT_EQ(first.channels, (QStringList{u"c3"_s, u"c1"_s}));
    EXPECT_TRUE(first.posts.isEmpty());
    EXPECT_EQ(ledger.entry(u"2026-03-01 10-00 Call/reel-2.mp4"_s).channels, std::nullopt);
    EXPECT_EQ(transport.calls, 0);
    EXPECT_TRUE(waitFor([&] { return passes.size() == 2; }));
    EXPECT_EQ(passes, (QList<double>{3.0, 3.0}));
    EXPECT_TRUE(QDir(places.state + u"/tmp"_s).isEmpty());
}

TEST_F(PublishQueueTest, RefusedApprovalLeavesTheJobQueued)
{
    writeFile(LedgerFile::path(places.state), "not a ledger");
    drop(u"job.json"_s, reelJob);
    const QStringList lines = process();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(u"Publish job: nothing posted — "_s)) << lines[0].toStdString();
    EXPECT_GT(lines[0].size(), u"Publish job: nothing posted — "_s.size());
    EXPECT_TRUE(QFileInfo::exists(queue(u"job.json"_s)));
    EXPECT_FALSE(QFileInfo::exists(queue(u"done/job.json"_s)));
    EXPECT_TRUE(passes.isEmpty());
}

TEST_F(PublishQueueTest, ADamagedSettingsFileHoldsEveryJob)
{
    disableAutoScheduling();
    const QByteArray damaged = R"({"timezone": "Europe/Ber)";
    writeFile(path(u"settings.json"_s), damaged);
    drop(u"job.json"_s, reelJob);
    EXPECT_EQ(process(), QStringList{u"settings.json can't be read; fix or remove it."_s});
    EXPECT_EQ(transport.calls, 0);
    EXPECT_TRUE(QFileInfo::exists(queue(u"job.json"_s)));
    EXPECT_EQ(readFile(path(u"settings.json"_s)), damaged);
    EXPECT_TRUE(readFile(places.state + u"/scheduler.log"_s)
                    .contains("[app] publish: settings.json can't be read; fix or remove it."));
}

TEST_F(PublishQueueTest, NamesThatMeetInOneIdGetReportsOfTheirOwn)
{
    writeFile(queue(u"done/x_y.json"_s), "an earlier run's report");
    drop(u"a b.json"_s, "[]", 0);
    drop(u"a?b.json"_s, "[]", 1);
    drop(u"a_b.json"_s, "[]", 2);
    drop(u"x y.json"_s, "[]", 3);
    const QStringList lines = process();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(u"Publish a_b-2: "_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"Publish a_b-3: "_s)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(u"Publish a_b: "_s)) << lines[2].toStdString(); // its own name
    EXPECT_TRUE(lines[3].startsWith(u"Publish x_y-2: "_s)) << lines[3].toStdString();
    for (const QString &id : {u"a_b"_s, u"a_b-2"_s, u"a_b-3"_s, u"x_y-2"_s})
        EXPECT_EQ(result(id), PublishResult::refused(id, InvalidJobReason::notJSONObject)) << id.toStdString();
    EXPECT_EQ(readFile(queue(u"done/x_y.json"_s)), "an earlier run's report");
}

TEST_F(PublishQueueTest, AJobIsKeptWhenItsReportOrItsLedgerRecordFails)
{
    disableAutoScheduling();
    // The report can't be written where a folder stands in its place.
    QDir().mkpath(queue(u"done/report.json"_s));
    drop(u"report.json"_s, reelJob);
    QStringList lines = process();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(u"; the job stays in the queue."_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(u"its report couldn't be written"_s)) << lines[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(queue(u"report.json"_s)));
    QDir(queue(u"done/report.json"_s)).removeRecursively();
    QFile::remove(queue(u"report.json"_s));

    // Posted, but the review ledger refuses the record: a later run records
    // it from schedule.json without posting again.
    writeFile(LedgerFile::path(places.state), "not a ledger");
    drop(u"ledger.json"_s, reelJob);
    lines = process();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(u"not recorded in the review ledger"_s)) << lines[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(queue(u"ledger.json"_s)));
    const qsizetype posted = transport.posts.size();
    QFile::remove(LedgerFile::path(places.state));
    lines = process();
    EXPECT_EQ(transport.posts.size(), posted);
    EXPECT_FALSE(QFileInfo::exists(queue(u"ledger.json"_s)));
    EXPECT_FALSE(LedgerFile::load(places.state).entry(u"2026-03-01 10-00 Call/reel-1.mp4"_s).posts.isEmpty());
}

TEST_F(PublishQueueTest, PublishedReelIsRecordedByChannelID)
{
    disableAutoScheduling();
    QByteArray job = reelJob;
    job.chop(1);
    drop(u"job.json"_s, job + R"(,"channels":["c1","c2"]})");
    const QStringList lines = process();
    ASSERT_EQ(lines.size(), 1);
    const PublishResult published = *result(u"job"_s);
    ASSERT_EQ(published.channels.size(), 2);
    EXPECT_EQ(published.channels[1].status, Status::scheduled);
    EXPECT_FALSE(published.hosting);
    const ReelEntry entry = LedgerFile::load(places.state).entry(u"2026-03-01 10-00 Call/reel-1.mp4"_s);
    ASSERT_EQ(entry.posts.keys(), (QStringList{u"c1"_s, u"c2"_s}));
    EXPECT_EQ(entry.posts[u"c1"_s].postId, u"post-1"_s);
    EXPECT_EQ(entry.posts[u"c2"_s].postId, u"post-2"_s);
    EXPECT_EQ(entry.posts[u"c2"_s].status, ChannelPost::Status::scheduled);
    EXPECT_TRUE(entry.posts[u"c2"_s].verified);
    EXPECT_EQ(entry.posts[u"c2"_s].createdAt, now);
    EXPECT_EQ(transport.posts[1].channelID, u"c2"_s);
    // Different days for the two channels of one platform, in UTC without a zone.
    EXPECT_EQ(lines[0], u"Publish job: Studio [instagram] %1 scheduled; Studio [instagram] %2 scheduled"_s.arg(
                            QLocale().toString(QDateTime::fromString(*published.channels[0].dueAt, Qt::ISODate),
                                               u"ddd d MMM HH:mm"_s),
                            QLocale().toString(QDateTime::fromString(*published.channels[1].dueAt, Qt::ISODate),
                                               u"ddd d MMM HH:mm"_s)));
    EXPECT_TRUE(passes.isEmpty());
}

TEST_F(PublishQueueTest, JobsThatAreNeverRecorded)
{
    writeFile(path(u"output/loose.mp4"_s), "loose");
    drop(u"draft.json"_s, R"({"video":"output/2026-03-01 10-00 Call/reel-1.mp4","caption":"D","draft":true})", 0);
    drop(u"loose.json"_s, R"({"video":"output/loose.mp4","caption":"L"})", 1);
    drop(u"when.json"_s,
         R"({"video":"output/2026-03-01 10-00 Call/reel-1.mp4","caption":"W","when":"2026-03-03T10:00:00Z"})", 2);
    EXPECT_EQ(process().size(), 3);
    EXPECT_EQ(result(u"draft"_s)->channels[0].status, Status::draft);
    EXPECT_EQ(result(u"loose"_s)->channels[0].status, Status::scheduled);
    EXPECT_EQ(result(u"when"_s)->channels[0].dueAt, u"2026-03-03T10:00:00Z"_s);
    // Only the timed job of the reel is recorded; the draft never is.
    const ReelLedger ledger = LedgerFile::load(places.state);
    EXPECT_EQ(ledger.reels.keys(), QStringList{u"2026-03-01 10-00 Call/reel-1.mp4"_s});
    for (const ChannelPost &post : ledger.reels.first().posts)
        EXPECT_NE(post.postId, result(u"draft"_s)->channels[0].postId);
    EXPECT_EQ(transport.posts.size(), 9);
}

TEST_F(PublishQueueTest, SettingsAndHostingShowInResults)
{
    places.temporaryHosting = true;
    writeFile(path(u"settings.json"_s), R"({"timezone":"Nowhere/Atlantis"})");
    drop(u"zone.json"_s, reelJob);
    EXPECT_EQ(process(), QStringList{u"Publish zone: nothing posted — "_s + rejected +
                                     u" (settings_json_invalid) [hosting: temporary]"_s});
    EXPECT_EQ(result(u"zone"_s)->hosting, u"temporary"_s);

    writeFile(path(u"settings.json"_s), R"({"timezone":"Europe/Berlin"})");
    disableAutoScheduling();
    transport.temporary = true;
    drop(u"late.json"_s,
         R"({"video":"output/2026-03-01 10-00 Call/reel-1.mp4","caption":"c","when":"2026-03-05T12:00:00"})");
    EXPECT_EQ(process(),
              QStringList{u"Publish late: nothing posted — Temporary hosting keeps videos for 3 days — schedule within "
                          "60 hours or set up permanent hosting. (when_beyond_60_hours_temporary_hosting) "
                          "[hosting: temporary]"_s});
    drop(u"ok.json"_s, R"({"video":"output/loose.mp4","caption":"c","when":"2026-03-02 12:30"})");
    writeFile(path(u"output/loose.mp4"_s), "loose");
    // A zoneless time is read, and shown, in the settings' zone.
    const QString at = QLocale().toString(QDateTime(QDate(2026, 3, 2), QTime(12, 30)), u"ddd d MMM HH:mm"_s);
    EXPECT_EQ(process(), QStringList{u"Publish ok: Studio [instagram] %1 scheduled; Studio [instagram] %1 scheduled; "
                                     "Toots [mastodon] %1 scheduled [hosting: temporary]"_s.arg(at)});
    EXPECT_EQ(transport.posts.first().dueAt, QDateTime(QDate(2026, 3, 2), QTime(11, 30), QTimeZone::utc()));
}

TEST(PublishQueue, Summaries)
{
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(PublishQueue::summary({.id = u"a"_s, .errorCode = PublishErrorCode::network}, utc),
              u"Publish a: nothing posted — couldn't reach the internet."_s);
    // The place to mend it, by the name Settings gives it.
    EXPECT_EQ(PublishQueue::summary({.id = u"a"_s, .errorCode = PublishErrorCode::notConnected}, utc),
              u"Publish a: nothing posted — Buffer isn't connected (Settings → Buffer)."_s);
    EXPECT_EQ(PublishQueue::summary({.id = u"a"_s}, utc), u"Publish a: nothing to post."_s);
    EXPECT_EQ(PublishQueue::summary(PublishResult::refused(u"a"_s, InvalidJobReason::noFreeSlotTemporary), utc),
              u"Publish a: nothing posted — Temporary hosting keeps videos for 3 days — schedule within 60 hours or "
              "set up permanent hosting. (no_free_slot_within_60_hours)"_s);
    const PublishResult mixed{.id = u"a"_s,
                              .channels = {{.service = u"x"_s,
                                            .name = u"X"_s,
                                            .status = Status::failed,
                                            .dueAt = u"not a date"_s,
                                            .errorCode = PublishErrorCode::bufferRejected}},
                              .hosting = u"temporary"_s};
    EXPECT_EQ(PublishQueue::summary(mixed, utc), u"Publish a: X [x] failed (buffer_rejected) [hosting: temporary]"_s);
}

// A transport whose preflight waits until the test lets it go.
class HeldTransport final : public PublisherTransport
{
public:
    QSemaphore entered;
    QSemaphore release;
    MemoryTransport inner;

    std::optional<PublishErrorCode> preflight() override
    {
        entered.release();
        release.acquire();
        return PublishErrorCode::notConnected;
    }
    Published<QString> upload(const QString &f) override { return inner.upload(f); }
    Published<QString> createPost(const QString &t, const QString &c, const QDateTime &d, const QString &v,
                                  PostKind k) override
    {
        return inner.createPost(t, c, d, v, k);
    }
    bool isTemporaryHosting() const override { return false; }
    Published<QString> createDraft(const QString &a, const QString &b, const std::optional<QString> &c,
                                   const std::optional<QJsonObject> &d) override
    {
        return inner.createDraft(a, b, c, d);
    }
    Published<ScheduledPost> scheduleDraft(const QString &a, const QString &b, const QString &c, const QDateTime &d,
                                           const QString &e, const std::optional<QJsonObject> &f) override
    {
        return inner.scheduleDraft(a, b, c, d, e, f);
    }
    bool releaseVideo(const QString &u) override { return inner.releaseVideo(u); }
    Published<QString> createPostDraft(const QString &a, const QString &b, const std::optional<QString> &c,
                                       const std::optional<QJsonObject> &d) override
    {
        return inner.createPostDraft(a, b, c, d);
    }
    Published<ScheduledPost> schedulePostDraft(const QString &a, const QString &b, const QString &c, const QDateTime &d,
                                               const std::optional<QString> &e,
                                               const std::optional<QJsonObject> &f) override
    {
        return inner.schedulePostDraft(a, b, c, d, e, f);
    }
    Published<QString> uploadImage(const QString &f) override { return inner.uploadImage(f); }
};

TEST_F(PublishQueueTest, OneRunAtATimeAndNeverBesideASchedulerPass)
{
    disableAutoScheduling();
    drop(u"job.json"_s, reelJob);
    HeldTransport held;
    QStringList firstLines;
    QThread *first = QThread::create([&] { firstLines = PublishQueue::process(held, places); });
    first->start();
    ASSERT_TRUE(held.entered.tryAcquire(1, 30000));
    drop(u"second.json"_s, reelJob);
    EXPECT_EQ(process(), QStringList());
    held.release.release();
    ASSERT_TRUE(first->wait(30000));
    delete first;
    EXPECT_EQ(firstLines.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(queue(u"second.json"_s)));

    // A scheduler pass holds the lock: the run gives up with nothing touched.
    const FileLock pass = FileLock::tryLock(places.state + u"/scheduler.lock"_s);
    ASSERT_TRUE(pass.isHeld());
    places.lockTimeoutSeconds = 0.2;
    places.lockStep = std::chrono::milliseconds(50);
    EXPECT_EQ(process(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(queue(u"second.json"_s)));
}

} // namespace
