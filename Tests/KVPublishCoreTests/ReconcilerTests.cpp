#include "Reconciler.h"

#include "LedgerTestSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Status = ChannelPost::Status;
using Reconciler::RemotePost;

const QDateTime now = at("2025-03-20T12:00:00Z");
const QString key = QStringLiteral("2025-03-14_0930/A1_intro.mp4");

QString noteDate(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("d MMM"));
}

RemotePost remote(const char *status, std::optional<QDateTime> dueAt = std::nullopt, const char *id = "p1")
{
    return RemotePost{.id = QString::fromLatin1(id),
                      .channelID = QStringLiteral("a"),
                      .status = QString::fromLatin1(status),
                      .dueAt = dueAt};
}

// --- parsePostsPage ----------------------------------------------------

TEST(PostsPage, ReadsPostsAndCursor)
{
    const auto page = Reconciler::parsePostsPage(R"({"errors": [], "data": {"posts": {
        "edges": [
            {"node": {"id": "p1", "channelId": "a", "status": "Sent", "dueAt": "2025-03-14T09:30:00.123Z"}},
            {"node": {"id": "p2", "channelId": "a", "dueAt": "2025-03-14"}},
            {"node": {"id": "p3", "status": "draft"}},
            {"node": "p4"},
            {"cursor": "x"},
            {"node": {"id": "p5", "channelId": "b", "status": 3, "dueAt": "2025-03-14T11:30:00+02:00"}}
        ],
        "pageInfo": {"hasNextPage": true, "endCursor": "c2"}}}})");
    ASSERT_TRUE(page);
    const QList<RemotePost> expected{
        RemotePost{.id = QStringLiteral("p1"),
                   .channelID = QStringLiteral("a"),
                   .status = QStringLiteral("sent"),
                   .dueAt = at("2025-03-14T09:30:00Z")},
        RemotePost{.id = QStringLiteral("p2"), .channelID = QStringLiteral("a"), .status = {}, .dueAt = std::nullopt},
        RemotePost{.id = QStringLiteral("p5"),
                   .channelID = QStringLiteral("b"),
                   .status = {},
                   .dueAt = at("2025-03-14T09:30:00Z")},
    };
    EXPECT_EQ(page->posts, expected);
    EXPECT_EQ(page->posts[0].dueAt->time().msec(), 0); // cut to whole seconds
    EXPECT_EQ(page->next, QStringLiteral("c2"));
}

struct PageRow
{
    const char *name;
    const char *json;
    bool readable;
    std::optional<QString> next;
};

void PrintTo(const PageRow &row, std::ostream *os)
{
    *os << row.name;
}

class PostsPageRows : public testing::TestWithParam<PageRow>
{
};

TEST_P(PostsPageRows, ReadOrRefuse)
{
    const auto page = Reconciler::parsePostsPage(QByteArray(GetParam().json));
    ASSERT_EQ(page.has_value(), GetParam().readable);
    if (page) {
        EXPECT_EQ(page->next, GetParam().next);
    }
}

#define EDGES R"("edges": [{"node": {"id": "p", "channelId": "a"}}])"

INSTANTIATE_TEST_SUITE_P(
    Rows, PostsPageRows,
    testing::Values(
        PageRow{"NotJson", "{", false, std::nullopt}, PageRow{"List", "[]", false, std::nullopt},
        PageRow{"Errors", R"({"errors": [{}], "data": {"posts": {)" EDGES "}}}", false, std::nullopt},
        PageRow{"ErrorsNotAList", R"({"errors": {"x": 1}, "data": {"posts": {)" EDGES "}}}", true, std::nullopt},
        PageRow{"NoData", R"({"posts": {)" EDGES "}}", false, std::nullopt},
        PageRow{"NoPosts", R"({"data": {}})", false, std::nullopt},
        PageRow{"EdgesNotAList", R"({"data": {"posts": {"edges": {}}}})", false, std::nullopt},
        PageRow{"EdgeNotAnObject", R"({"data": {"posts": {"edges": [1]}}})", false, std::nullopt},
        PageRow{"NoPageInfo", R"({"data": {"posts": {)" EDGES "}}}", true, std::nullopt},
        PageRow{"NextWithoutCursor", R"({"data": {"posts": {)" EDGES R"(, "pageInfo": {"hasNextPage": true}}}})", true,
                std::nullopt},
        PageRow{"CursorWithoutNext",
                R"({"data": {"posts": {)" EDGES R"(, "pageInfo": {"hasNextPage": false, "endCursor": "c"}}}})", true,
                std::nullopt},
        PageRow{"NextAsText",
                R"({"data": {"posts": {)" EDGES R"(, "pageInfo": {"hasNextPage": "true", "endCursor": "c"}}}})", true,
                std::nullopt}),
    [](const testing::TestParamInfo<PageRow> &info) { return std::string(info.param.name); });

#undef EDGES

// --- reading sent history ------------------------------------------------

TEST(SentHistory, ReadIsCompleteAtTheEndOrPastTheCutoff)
{
    const auto sent = [](std::initializer_list<const char *> dues) {
        QList<RemotePost> posts;
        for (const char *due : dues)
            posts.append(remote("sent", due ? std::optional(at(due)) : std::nullopt));
        return posts;
    };
    const QDateTime cutoff = at("2025-03-14T09:00:01Z");
    EXPECT_TRUE(Reconciler::sentReadComplete({}, false, cutoff));
    EXPECT_FALSE(Reconciler::sentReadComplete({}, true, cutoff));
    EXPECT_FALSE(Reconciler::sentReadComplete(sent({nullptr}), true, cutoff));
    EXPECT_FALSE(Reconciler::sentReadComplete(
        sent({"2025-03-14T10:00:00Z", "2025-03-14T09:00:00Z", "2025-03-14T09:30:00Z"}), true, cutoff));
    EXPECT_TRUE(Reconciler::sentReadComplete(sent({"2025-03-14T10:00:00Z", "2025-03-14T09:00:00Z"}), true, cutoff));
    EXPECT_FALSE(Reconciler::sentReadComplete(sent({"2025-03-14T10:00:00Z", "2025-03-14T09:00:00Z"}), true,
                                              at("2025-03-14T09:00:00Z")));
}

TEST(SentHistory, CutoffIsTheEarliestTrackedPost)
{
    ReelLedger ledger;
    ReelEntry a{.review = ReviewState::approved};
    ChannelPost draft = post(Status::draft, "2025-03-14T10:00:00Z");
    draft.createdAt = at("2025-03-12T08:00:00Z");
    a.posts.insert(QStringLiteral("a"), draft);
    ledger.reels.insert(QStringLiteral("k1"), a);
    ReelEntry b{.review = ReviewState::approved};
    b.posts.insert(QStringLiteral("a"), post(Status::scheduled, "2025-03-20T10:00:00Z", "p2"));
    b.posts.insert(QStringLiteral("c"), post(Status::posted, "2025-01-01T00:00:00Z", "p3"));
    ledger.reels.insert(QStringLiteral("k2"), b);

    EXPECT_EQ(Reconciler::sentCutoff(ledger, QStringLiteral("a")), at("2025-03-06T10:00:00Z"));
    ledger.reels[QStringLiteral("k2")].posts[QStringLiteral("a")].dueAt = at("2025-03-30T10:00:00Z");
    EXPECT_EQ(Reconciler::sentCutoff(ledger, QStringLiteral("a")), at("2025-03-12T08:00:00Z"));
    EXPECT_EQ(Reconciler::sentCutoff(ledger, QStringLiteral("c")), std::nullopt);
    EXPECT_EQ(Reconciler::sentCutoff(ledger, QStringLiteral("z")), std::nullopt);
}

// --- reconcile -----------------------------------------------------------

struct ReconcileRow
{
    const char *name;
    ChannelPost before;
    QList<RemotePost> buffer; // the channel's posts in Buffer
    bool sentComplete;
    std::optional<ChannelPost> after; // none: removed
    ReconcileReport report;
};

void PrintTo(const ReconcileRow &row, std::ostream *os)
{
    *os << row.name;
}

class ReconcileRows : public testing::TestWithParam<ReconcileRow>
{
};

TEST_P(ReconcileRows, FollowBuffer)
{
    const ReconcileRow &row = GetParam();
    ReelLedger ledger;
    ReelEntry entry{.review = ReviewState::approved,
                    .reviewedAt = at("2025-03-14T09:00:00Z"),
                    .lastError = QStringLiteral("e"),
                    .failures = 2};
    entry.posts.insert(QStringLiteral("a"), row.before);
    ledger.reels.insert(key, entry);
    QSet<QString> complete;
    if (row.sentComplete)
        complete.insert(QStringLiteral("a"));

    const ReconcileReport report =
        Reconciler::reconcile(ledger, {{QStringLiteral("a"), row.buffer}}, complete, now, noteDate);
    EXPECT_EQ(report, row.report);
    const ReelEntry result = ledger.entry(key);
    if (row.after) {
        EXPECT_EQ(result.posts.value(QStringLiteral("a")), *row.after);
        EXPECT_EQ(result.review, ReviewState::approved);
        EXPECT_EQ(result.failures, 2);
    } else {
        EXPECT_TRUE(result.posts.isEmpty());
        EXPECT_EQ(result,
                  (ReelEntry{.note = QStringLiteral("Removed in Buffer on 20 Mar — approve again to reschedule")}));
    }
}

ChannelPost with(ChannelPost p, Status status, std::optional<bool> verified = std::nullopt,
                 std::optional<QDateTime> dueAt = std::nullopt)
{
    p.status = status;
    if (verified)
        p.verified = *verified;
    if (dueAt)
        p.dueAt = *dueAt;
    if (status == Status::failed)
        p.reason = QStringLiteral("Buffer couldn't publish it");
    return p;
}

const ChannelPost draft = [] {
    ChannelPost p = post(Status::draft, "2025-03-14T10:00:00Z");
    p.verified = false;
    p.createdAt = at("2025-03-14T10:00:00Z");
    p.videoURL = QStringLiteral("https://h/v.mp4");
    return p;
}();
const ChannelPost scheduled = with(draft, Status::scheduled);
const QDateTime later = at("2025-03-22T08:00:00Z");
const QStringList keyList{key};
const QStringList p1{QStringLiteral("p1")};

INSTANTIATE_TEST_SUITE_P(
    Rows, ReconcileRows,
    testing::Values(
        ReconcileRow{"ScheduledSent",
                     scheduled,
                     {remote("sent", later)},
                     false,
                     with(scheduled, Status::posted, true),
                     {.posted = keyList}},
        ReconcileRow{"DraftPublished",
                     draft,
                     {remote("published")},
                     false,
                     with(draft, Status::posted, true),
                     {.posted = keyList}},
        ReconcileRow{"DraftScheduledWithTime",
                     draft,
                     {remote("scheduled", later)},
                     false,
                     with(draft, Status::scheduled, std::nullopt, later),
                     {}},
        ReconcileRow{"DraftScheduledWithoutTime", draft, {remote("scheduled")}, false, scheduled, {}},
        ReconcileRow{"DraftStaysDraft", draft, {remote("draft", later)}, false, draft, {}},
        ReconcileRow{"DraftOtherWord", draft, {remote("archived", later)}, false, draft, {}},
        ReconcileRow{"ScheduledSeenAsDraftTakesTime",
                     scheduled,
                     {remote("draft", later)},
                     false,
                     with(scheduled, Status::scheduled, std::nullopt, later),
                     {}},
        ReconcileRow{"ScheduledWithoutTimeKeepsItsOwn", scheduled, {remote("sending")}, false, scheduled, {}},
        ReconcileRow{
            "Failed", scheduled, {remote("failed")}, false, with(scheduled, Status::failed), {.failed = keyList}},
        ReconcileRow{"Error", draft, {remote("error")}, false, with(draft, Status::failed), {.failed = keyList}},
        ReconcileRow{"CaseMatters", scheduled, {remote("Sent")}, false, scheduled, {}},
        ReconcileRow{"FirstMatchDecides",
                     scheduled,
                     {remote("sent"), remote("failed")},
                     false,
                     with(scheduled, Status::posted, true),
                     {.posted = keyList}},
        ReconcileRow{
            "PostedUntouched", with(draft, Status::posted), {remote("failed")}, true, with(draft, Status::posted), {}},
        ReconcileRow{
            "FailedUntouched", with(draft, Status::failed), {remote("sent")}, true, with(draft, Status::failed), {}},
        ReconcileRow{"NoBufferIdUntouched",
                     [] {
                         ChannelPost p = draft;
                         p.postId.reset();
                         return p;
                     }(),
                     {},
                     true,
                     [] {
                         ChannelPost p = draft;
                         p.postId.reset();
                         return p;
                     }(),
                     {}},
        ReconcileRow{"OtherIdsAreIgnored",
                     with(scheduled, Status::scheduled, std::nullopt, later),
                     {remote("sent", later, "p9")},
                     false,
                     with(scheduled, Status::scheduled, std::nullopt, later),
                     {}},
        ReconcileRow{"DraftMissingAndConfirmedIsRemoved",
                     draft,
                     {},
                     true,
                     std::nullopt,
                     {.deleted = keyList, .deletedPostIDs = p1}},
        ReconcileRow{"ScheduledMissingAndConfirmedIsRemoved",
                     scheduled,
                     {remote("sent", later, "p9")},
                     true,
                     std::nullopt,
                     {.deleted = keyList, .deletedPostIDs = p1}},
        ReconcileRow{"ScheduledMissing21601sOverdueIsAssumedPosted",
                     with(scheduled, Status::scheduled, true, now.addSecs(-21601)),
                     {},
                     false,
                     with(scheduled, Status::posted, false, now.addSecs(-21601)),
                     {.posted = keyList}},
        ReconcileRow{"ScheduledMissing21600sOverdueWaits",
                     with(scheduled, Status::scheduled, true, now.addSecs(-21600)),
                     {},
                     false,
                     with(scheduled, Status::scheduled, true, now.addSecs(-21600)),
                     {}},
        ReconcileRow{"DraftMissingUnconfirmedNeverChanges",
                     with(draft, Status::draft, true, now.addSecs(-90000)),
                     {},
                     false,
                     with(draft, Status::draft, true, now.addSecs(-90000)),
                     {}}),
    [](const testing::TestParamInfo<ReconcileRow> &info) { return std::string(info.param.name); });

TEST(Reconcile, RemovalSendsTheWholeEntryBackButKeepsOtherPosts)
{
    ReelLedger ledger;
    ReelEntry entry{.review = ReviewState::approved,
                    .reviewedAt = now,
                    .failures = 1,
                    .rerenderedAt = now,
                    .channels = QStringList{QStringLiteral("a"), QStringLiteral("b")}};
    entry.posts.insert(QStringLiteral("a"), draft);
    entry.posts.insert(QStringLiteral("b"), scheduled);
    ledger.reels.insert(key, entry);
    ledger.reels.insert(QStringLiteral("untouched"), ReelEntry{.review = ReviewState::approved});

    const ReconcileReport report = Reconciler::reconcile(ledger, {{QStringLiteral("a"), {}}},
                                                         {QStringLiteral("a"), QStringLiteral("b")}, now, noteDate);
    EXPECT_EQ(report, (ReconcileReport{.deleted = keyList, .deletedPostIDs = p1}));
    ReelEntry expected = entry;
    expected.posts.remove(QStringLiteral("a"));
    expected.review = ReviewState::pending;
    expected.reviewedAt.reset();
    expected.failures = 0;
    expected.note = QStringLiteral("Removed in Buffer on 20 Mar — approve again to reschedule");
    EXPECT_EQ(ledger.entry(key), expected);
    EXPECT_EQ(ledger.entry(QStringLiteral("untouched")), (ReelEntry{.review = ReviewState::approved}));
}

TEST(Reconcile, EmptyRemoteChangesNothing)
{
    ReelLedger ledger;
    ReelEntry entry{.review = ReviewState::approved};
    entry.posts.insert(QStringLiteral("a"), with(scheduled, Status::scheduled, true, now.addSecs(-90000)));
    ledger.reels.insert(key, entry);
    const ReelLedger before = ledger;
    EXPECT_EQ(Reconciler::reconcile(ledger, {}, {QStringLiteral("a")}, now, noteDate), ReconcileReport{});
    EXPECT_EQ(ledger, before);
}

TEST(Reconcile, FractionalBufferTimesChangeTheStoredLedgerOnce)
{
    ReelLedger ledger;
    ReelEntry entry{.review = ReviewState::approved};
    entry.posts.insert(QStringLiteral("a"), draft);
    ledger.reels.insert(key, entry);
    const auto page = Reconciler::parsePostsPage(R"({"data": {"posts": {"edges": [
        {"node": {"id": "p1", "channelId": "a", "status": "scheduled", "dueAt": "2025-03-22T08:00:00.123Z"}}]}}})");
    ASSERT_TRUE(page);

    int changes = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass starts from the file, as the scheduler's does.
        ReelLedger stored = ReelLedger::decode(*ledger.encode()).ledger;
        const ReelLedger before = stored;
        Reconciler::reconcile(stored, {{QStringLiteral("a"), page->posts}}, {}, now, noteDate);
        changes += stored != before;
        ledger = stored;
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ledger.entry(key).posts.value(QStringLiteral("a")).dueAt, later);
}

TEST(RemotePostTests, StatusWords)
{
    const auto tests = [](const char *status) {
        const RemotePost p = remote(status);
        return std::array{p.isDraft(), p.isSent(), p.isError(), p.isQueued()};
    };
    using A = std::array<bool, 4>;
    EXPECT_EQ(tests("draft"), (A{true, false, false, false}));
    for (const char *word : {"sent", "published"})
        EXPECT_EQ(tests(word), (A{false, true, false, false}));
    for (const char *word : {"error", "failed"})
        EXPECT_EQ(tests(word), (A{false, false, true, false}));
    for (const char *word : {"scheduled", "sending", "needs_approval", "pending"})
        EXPECT_EQ(tests(word), (A{false, false, false, true}));
    for (const char *word : {"Sent", "", "archived"})
        EXPECT_EQ(tests(word), (A{false, false, false, false}));
}

} // namespace
