#include "Publishing/Publisher.h"

#include "Publishing/Litterbox.h"

#include "MemoryTransport.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Status = PublishResult::ChannelResult::Status;

namespace {

QDateTime utc(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toUTC();
}

const PublishJob::Channel xA{u"a"_s, u"Twitter"_s, u"A"_s};
const PublishJob::Channel xB{u"b"_s, u"x"_s, u"B"_s};
const PublishJob::Channel mastodon{u"m"_s, u"mastodon"_s, u"M"_s};

class PublisherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeFile(video, "movie");
    }

    PublishResult run(const PublishJob &job, double leadHours = Scheduler::permanentMaxLeadHours)
    {
        const Scheduler scheduler = std::get<Scheduler>(Scheduler::make(std::nullopt, leadHours));
        Publisher publisher(
            transport, state, settings, scheduler, [this] { return clock; },
            [this](const QString &line) { logged.append(line); });
        return publisher.run(u"job"_s, job);
    }

    PublishJob job(QList<PublishJob::Channel> channels, PublishJob::When when = {}, bool draft = false) const
    {
        return {.video = video, .caption = u"Caption"_s, .when = when, .draft = draft, .channels = channels};
    }

    static QList<Status> statuses(const PublishResult &result)
    {
        QList<Status> list;
        for (const auto &channel : result.channels)
            list.append(channel.status);
        return list;
    }

    QTemporaryDir dir;
    QString video = dir.path() + u"/copy.mp4"_s;
    QString state = dir.path() + u"/state/schedule.json"_s;
    QJsonObject settings;
    QDateTime clock = utc(u"2026-03-02T08:00:00Z"_s); // a Monday
    MemoryTransport transport;
    QStringList logged;
};

TEST_F(PublisherTest, RerunSkipsEverythingWithoutTouchingAnything)
{
    const PublishResult first = run(job({xA, mastodon}));
    EXPECT_EQ(statuses(first), (QList<Status>{Status::scheduled, Status::scheduled}));
    EXPECT_EQ(first.channels[0].dueAt, u"2026-03-02T12:00:00Z"_s);
    EXPECT_EQ(first.channels[1].dueAt, u"2026-03-02T12:00:00Z"_s); // another platform may share the day
    EXPECT_EQ(first.channels[0].channelID, u"a"_s);
    EXPECT_FALSE(first.errorCode);
    const QByteArray saved = readFile(state);
    const int calls = transport.calls;

    clock = clock.addSecs(600);
    const PublishResult second = run(job({xA, mastodon}));
    EXPECT_EQ(statuses(second), (QList<Status>{Status::skipped, Status::skipped}));
    EXPECT_EQ(second.channels[0].postId, first.channels[0].postId);
    EXPECT_EQ(second.channels[1].dueAt, first.channels[1].dueAt);
    EXPECT_EQ(transport.calls, calls);
    EXPECT_EQ(readFile(state), saved);

    const PublishState recorded = PublishState::load(state).state;
    EXPECT_EQ(recorded.slots, (QList<Scheduler::Slot>{{u"x"_s, utc(u"2026-03-02T12:00:00Z"_s)},
                                                      {u"mastodon"_s, utc(u"2026-03-02T12:00:00Z"_s)}}));
    ASSERT_EQ(recorded.posted.size(), 1);
    EXPECT_TRUE(recorded.posted.firstKey().startsWith(*Publisher::sha256(video) + u'-'));
    EXPECT_EQ(recorded.uploads.value(*Publisher::sha256(video)).url, transport.hostedURL);
}

TEST_F(PublisherTest, JobKeyIsVideoCaptionAndDraftFlag)
{
    run(job({xA}));
    const QDateTime at = utc(u"2026-03-05T09:00:00Z"_s);
    EXPECT_EQ(statuses(run(job({xA}, at))), QList<Status>{Status::skipped});
    const PublishResult draft = run(job({xA, mastodon}, {}, true));
    EXPECT_EQ(statuses(draft), (QList<Status>{Status::draft, Status::draft}));
    EXPECT_EQ(transport.posts.last().kind, PublisherTransport::PostKind::draft);
    // Drafts take no day: a later automatic job still gets today's noon.
    writeFile(video, "another movie");
    EXPECT_EQ(run(job({mastodon})).channels[0].dueAt, u"2026-03-02T12:00:00Z"_s);
    EXPECT_EQ(PublishState::load(state).state.slots.size(), 2);
}

TEST_F(PublisherTest, SlotsOfOnePlatformFallOnDifferentDays)
{
    const PublishResult result = run(job({xA, xB}));
    EXPECT_EQ(result.channels[0].dueAt, u"2026-03-02T12:00:00Z"_s);
    EXPECT_EQ(result.channels[1].dueAt, u"2026-03-03T12:00:00Z"_s);
    // A later job of the platform avoids both days; an explicit time does not.
    writeFile(video, "another movie");
    EXPECT_EQ(run(job({xA})).channels[0].dueAt, u"2026-03-04T12:00:00Z"_s);
    writeFile(video, "a third movie");
    const PublishResult explicitTime = run(job({xA, xB}, utc(u"2026-03-02T12:00:00Z"_s)));
    EXPECT_EQ(explicitTime.channels[0].dueAt, u"2026-03-02T12:00:00Z"_s);
    EXPECT_EQ(explicitTime.channels[1].dueAt, u"2026-03-02T12:00:00Z"_s);
}

TEST_F(PublisherTest, PartialFailureThenRerun)
{
    transport.failingChannels = {u"m"_s};
    const PublishResult first = run(job({xA, mastodon}));
    EXPECT_EQ(statuses(first), (QList<Status>{Status::scheduled, Status::failed}));
    EXPECT_EQ(first.channels[1].errorCode, PublishErrorCode::bufferRejected);
    EXPECT_FALSE(first.channels[1].postId);

    transport.failingChannels.clear();
    clock = clock.addSecs(30 * 60);
    const PublishResult second = run(job({xA, mastodon}));
    EXPECT_EQ(statuses(second), (QList<Status>{Status::skipped, Status::scheduled}));
    EXPECT_EQ(second.channels[1].dueAt, u"2026-03-02T12:00:00Z"_s);
    EXPECT_EQ(transport.uploads, 1); // the maker-hosted copy is 30 minutes old: reused
}

TEST_F(PublisherTest, EarlyStopsWriteNothing)
{
    transport.uploadFailure = PublishErrorCode::hostingNotSetUp;
    const PublishResult upload = run(job({xA, mastodon}));
    EXPECT_EQ(statuses(upload), (QList<Status>{Status::failed, Status::failed}));
    EXPECT_EQ(upload.channels[0].errorCode, PublishErrorCode::hostingNotSetUp);
    EXPECT_EQ(upload.channels[0].dueAt, u"2026-03-02T12:00:00Z"_s);
    EXPECT_FALSE(QFile::exists(state));

    transport.blocked = PublishErrorCode::notConnected;
    const int calls = transport.calls;
    EXPECT_EQ(run(job({xA})), (PublishResult{.id = u"job"_s, .errorCode = PublishErrorCode::notConnected}));
    EXPECT_EQ(transport.calls, calls);

    transport.blocked.reset();
    PublishJob gone = job({xA});
    gone.video = dir.path() + u"/missing.mp4"_s;
    EXPECT_EQ(run(gone), PublishResult::refused(u"job"_s, InvalidJobReason::badVideo));

    // No free day: 60 hours from Monday 13:00 leave Tuesday and Wednesday.
    clock = utc(u"2026-03-02T13:00:00Z"_s);
    PublishState taken;
    taken.slots = {{u"x"_s, utc(u"2026-03-03T12:00:00Z"_s)}, {u"x"_s, utc(u"2026-03-04T12:00:00Z"_s)}};
    ASSERT_FALSE(taken.save(state));
    const QByteArray before = readFile(state);
    EXPECT_EQ(run(job({mastodon, xA}), 60), PublishResult::refused(u"job"_s, InvalidJobReason::noFreeSlotTemporary));
    EXPECT_EQ(readFile(state), before);
    EXPECT_EQ(run(job({xA}, {}), 312).channels[0].dueAt, u"2026-03-05T12:00:00Z"_s);
}

TEST_F(PublisherTest, ReuseOfRecordedUploads)
{
    const QString hash = *Publisher::sha256(video);
    const QString temporaryURL = u"https://litter.catbox.moe/abc.mp4"_s;
    ASSERT_TRUE(Litterbox::isHostedURL(temporaryURL));
    const struct
    {
        const char *name;
        bool temporaryMode;
        QString url;
        qint64 ageSeconds;
        PublishJob::When when;
        bool reused;
    } cases[] = {
        {"temporary, plan within 60 h of upload", true, temporaryURL, 50 * 3600, utc(u"2026-03-02T18:00:00Z"_s), true},
        {"temporary, plan beyond 60 h of upload", true, temporaryURL, 50 * 3600, utc(u"2026-03-02T18:00:01Z"_s), false},
        {"temporary record, permanent mode", false, temporaryURL, 60, {}, false},
        {"maker, 30 minutes", false, transport.hostedURL, 30 * 60, {}, true},
        {"maker, 2 hours", false, transport.hostedURL, 2 * 3600, {}, false},
        {"maker record, temporary mode", true, transport.hostedURL, 60, {}, false},
    };
    for (const auto &c : cases) {
        QFile::remove(state);
        PublishState recorded;
        recorded.uploads.insert(hash, {c.url, clock.addSecs(-c.ageSeconds)});
        ASSERT_FALSE(recorded.save(state));
        transport.temporary = c.temporaryMode;
        transport.uploads = 0;
        transport.posts.clear();
        run(job({xA}, c.when));
        EXPECT_EQ(transport.uploads, c.reused ? 0 : 1) << c.name;
        ASSERT_EQ(transport.posts.size(), 1) << c.name;
        EXPECT_EQ(transport.posts[0].videoURL, c.reused ? c.url : transport.hostedURL) << c.name;
        EXPECT_EQ(PublishState::load(state).state.uploads.value(hash).url, c.reused ? c.url : transport.hostedURL)
            << c.name;
    }
}

TEST(PublishState, Pruning)
{
    const QDateTime now = utc(u"2026-03-10T12:00:00Z"_s);
    PublishState state;
    state.slots = {{u"x"_s, now.addSecs(-86400)}, {u"x"_s, now.addSecs(-86401)}};
    state.uploads = {{u"t1"_s, {u"https://litter.catbox.moe/a.mp4"_s, now.addSecs(-215999)}},
                     {u"t2"_s, {u"https://litter.catbox.moe/b.mp4"_s, now.addSecs(-216000)}},
                     {u"m1"_s, {u"https://media.example.com/a.mp4"_s, now.addSecs(-1123199)}},
                     {u"m2"_s, {u"https://media.example.com/b.mp4"_s, now.addSecs(-1123200)}}};
    state.posted[u"k"_s].insert(u"c"_s, {now.addDays(-100), u"p"_s});
    state.prune(now);
    EXPECT_EQ(state.slots, (QList<Scheduler::Slot>{{u"x"_s, now.addSecs(-86400)}}));
    EXPECT_EQ(state.uploads.keys(), (QStringList{u"m1"_s, u"t1"_s}));
    EXPECT_EQ(state.posted.size(), 1);
}

TEST(PublishState, Reading)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/schedule.json"_s;
    EXPECT_EQ(PublishState::load(path).reading, PublishState::Reading::missing);
    for (const QByteArray &bad : {QByteArray("not json"), QByteArray(R"({"slots":[],"posted":{}})"),
                                  QByteArray(R"({"slots":[{"platform":"x"}],"posted":{},"uploads":{}})")}) {
        writeFile(path, bad);
        const PublishState::Loaded loaded = PublishState::load(path);
        EXPECT_EQ(loaded.reading, PublishState::Reading::undecodable) << bad.constData();
        EXPECT_EQ(loaded.state, PublishState());
    }
    PublishState state;
    state.slots = {{u"x"_s, utc(u"2026-03-02T12:00:00Z"_s)}};
    state.posted[u"k"_s].insert(u"c"_s, {utc(u"2026-03-02T12:00:00Z"_s), u"p"_s});
    state.uploads.insert(u"h"_s, {u"https://u"_s, utc(u"2026-03-01T12:00:00Z"_s)});
    ASSERT_FALSE(state.save(dir.path() + u"/new/schedule.json"_s));
    EXPECT_EQ(PublishState::load(dir.path() + u"/new/schedule.json"_s).state, state);
    EXPECT_EQ(QFileInfo(dir.path() + u"/new"_s).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(PublisherTest, UndecodableStateIsSetAsideNotLost)
{
    writeFile(state, "{ damaged");
    EXPECT_EQ(statuses(run(job({xA}))), QList<Status>{Status::scheduled});
    const QStringList aside = QDir(dir.path() + u"/state"_s).entryList({u"schedule.json.damaged-*"_s});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(dir.path() + u"/state/"_s + aside[0]), "{ damaged");
    EXPECT_EQ(PublishState::load(state).reading, PublishState::Reading::decoded);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(u"[app] "_s));
}

TEST_F(PublisherTest, AFailedSaveAfterAPostStopsTheJob)
{
    writeFile(dir.path() + u"/blocker"_s, "a file, not a folder");
    state = dir.path() + u"/blocker/schedule.json"_s;
    const PublishResult result = run(job({xA, mastodon, xB}));
    EXPECT_EQ(statuses(result), (QList<Status>{Status::scheduled, Status::failed, Status::failed}));
    EXPECT_EQ(result.channels[0].postId, u"post-1"_s);
    EXPECT_FALSE(result.channels[1].errorCode);
    EXPECT_EQ(transport.posts.size(), 1);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(u"[app] "_s));
    EXPECT_TRUE(logged[0].contains(u"post-1"_s) && logged[0].contains(u" a "_s));
}

} // namespace
