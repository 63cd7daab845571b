#include "Scheduler/FakeBuffer.h"
#include "Scheduler/FakeTransport.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace SchedulerSelfTest;

TEST(SchedulerFakes, RefusalsUseUpNoIdAndUploadsShareOneCounter)
{
    FakeTransport fake;
    EXPECT_EQ(*fake.createDraft({}, QStringLiteral("a"), std::nullopt, std::nullopt), QStringLiteral("d1"));
    EXPECT_EQ(*fake.createPostDraft({}, QStringLiteral("a"), std::nullopt, std::nullopt), QStringLiteral("d2"));
    EXPECT_FALSE(fake.createPostDraft({}, QStringLiteral("a"), QStringLiteral("https://i"), std::nullopt));
    fake.draftNeedsVideo = true;
    EXPECT_EQ(fake.createDraft({}, QStringLiteral("a"), std::nullopt, std::nullopt).error(),
              PublishErrorCode::bufferRejected);
    EXPECT_EQ(*fake.createDraft({}, QStringLiteral("b"), QStringLiteral("https://v"), std::nullopt),
              QStringLiteral("d3"));
    EXPECT_EQ(fake.drafts.last(), (FakeTransport::Draft{QStringLiteral("d3"), QStringLiteral("b"), true}));
    EXPECT_EQ(*fake.upload({}), QStringLiteral("https://example.com/v1.mp4"));
    EXPECT_EQ(*fake.uploadImage({}), QStringLiteral("https://example.com/v2.mp4"));

    const QDateTime due(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    fake.rejectQueue = true;
    EXPECT_FALSE(fake.scheduleDraft(QStringLiteral("d1"), {}, {}, due, {}, std::nullopt));
    EXPECT_TRUE(fake.queued.isEmpty());
    fake.rejectQueue = false;
    EXPECT_EQ(*fake.scheduleDraft(QStringLiteral("d1"), {}, {}, due, {}, std::nullopt),
              (PublisherTransport::ScheduledPost{QStringLiteral("q1"), due}));
    fake.releaseVideo(QStringLiteral("u"));
    fake.releaseVideo(QStringLiteral("u"));
    EXPECT_EQ(fake.released, (QStringList{QStringLiteral("u"), QStringLiteral("u")}));
}

TEST(SchedulerFakes, SnapshotCompletenessFollowsCutoffsUnlessSentReadOK)
{
    FakeBuffer buffer;
    const QStringList ids{QStringLiteral("A"), QStringLiteral("B")};
    const QMap<QString, QDateTime> cutoffs{{QStringLiteral("A"), QDateTime::currentDateTimeUtc()}};
    EXPECT_EQ(buffer.snapshot(ids, cutoffs)->sentComplete, QSet<QString>{QStringLiteral("B")});
    buffer.sentReadOK = true;
    EXPECT_EQ(buffer.snapshot(ids, cutoffs)->sentComplete, (QSet<QString>{QStringLiteral("A"), QStringLiteral("B")}));
    buffer.fail = true;
    EXPECT_EQ(buffer.snapshot(ids, cutoffs).error().message, QStringLiteral("fake outage"));
}

} // namespace
