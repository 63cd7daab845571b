#include "ReelLedger.h"

#include "LedgerTestSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Status = ChannelPost::Status;

const QString key = QStringLiteral("2025-03-14_0930/A1_intro.mp4");
const QDateTime earlier = at("2025-03-10T08:00:00Z");
const QDateTime now = at("2025-03-14T09:30:00Z");

enum class Operation { approve, reject, undo, retry, countFailure };

struct Transition
{
    const char *name;
    std::optional<ReelEntry> before;
    Operation operation;
    std::optional<ReviewError> error;
    std::optional<ReelEntry> after; // none: still no entry
};

void PrintTo(const Transition &row, std::ostream *os)
{
    *os << row.name;
}

class ReviewTransitions : public testing::TestWithParam<Transition>
{
};

TEST_P(ReviewTransitions, ChangeTheEntryOrRefuseWithoutChange)
{
    const Transition &row = GetParam();
    ReelLedger ledger;
    const QString other = QStringLiteral("other/x.mp4");
    ledger.reels.insert(other, ReelEntry{.review = ReviewState::approved});
    if (row.before)
        ledger.reels.insert(key, *row.before);
    const ReelLedger original = ledger;

    std::optional<ReviewError> error;
    switch (row.operation) {
    case Operation::approve:
        ledger.approve(key, now);
        break;
    case Operation::reject:
        error = ledger.reject(key, now);
        break;
    case Operation::undo:
        error = ledger.undo(key);
        break;
    case Operation::retry:
        ledger.retry(key);
        break;
    case Operation::countFailure:
        ledger.countFailure(key, QStringLiteral("Scheduling in Buffer failed: timeout"));
        break;
    }
    EXPECT_EQ(error, row.error);
    if (row.error) {
        EXPECT_EQ(ledger, original);
    }
    EXPECT_EQ(ledger.reels.value(other), original.reels.value(other));
    ASSERT_EQ(ledger.reels.contains(key), row.after.has_value());
    if (row.after) {
        EXPECT_EQ(ledger.reels.value(key), *row.after);
    }
}

ReelEntry withPosts(ReelEntry entry, std::initializer_list<std::pair<const char *, ChannelPost>> posts)
{
    for (const auto &[channel, post] : posts)
        entry.posts.insert(QString::fromLatin1(channel), post);
    return entry;
}

const ChannelPost failedPost = [] {
    ChannelPost p = post(Status::failed);
    p.reason = QStringLiteral("Token expired");
    return p;
}();
const ReelEntry noted{.review = ReviewState::pending, .note = QStringLiteral("Removed in Buffer")};
const ReelEntry approvedEarlier{.review = ReviewState::approved,
                                .reviewedAt = earlier,
                                .lastError = QStringLiteral("Rate limited"),
                                .failures = 3,
                                .note = QStringLiteral("n")};
const ReelEntry rejectedEarlier = withPosts(
    ReelEntry{.review = ReviewState::rejected, .reviewedAt = earlier, .lastError = QStringLiteral("e"), .failures = 2},
    {{"a", failedPost}});

INSTANTIATE_TEST_SUITE_P(
    Rows, ReviewTransitions,
    testing::Values(
        Transition{"ApproveCreatesAnEntry", std::nullopt, Operation::approve, std::nullopt,
                   ReelEntry{.review = ReviewState::approved, .reviewedAt = now}},
        Transition{"ApproveClearsNoteAndError", noted, Operation::approve, std::nullopt,
                   ReelEntry{.review = ReviewState::approved, .reviewedAt = now}},
        Transition{"ApproveOfApprovedChangesNothingNotEvenFailures", approvedEarlier, Operation::approve, std::nullopt,
                   approvedEarlier},
        Transition{"ApproveOfRejectedKeepsFailedPost", rejectedEarlier, Operation::approve, std::nullopt,
                   withPosts(ReelEntry{.review = ReviewState::approved, .reviewedAt = now}, {{"a", failedPost}})},
        Transition{"RejectCreatesAnEntry", std::nullopt, Operation::reject, std::nullopt,
                   ReelEntry{.review = ReviewState::rejected, .reviewedAt = now}},
        Transition{"RejectKeepsNoteFailuresAndFailedPosts", rejectedEarlier, Operation::reject, std::nullopt,
                   [] {
                       ReelEntry e = rejectedEarlier;
                       e.reviewedAt = now;
                       return e;
                   }()},
        Transition{"RejectOfLiveIsRefused",
                   withPosts(ReelEntry{.review = ReviewState::approved}, {{"a", post(Status::draft)}}),
                   Operation::reject, ReviewError::alreadyScheduled,
                   withPosts(ReelEntry{.review = ReviewState::approved}, {{"a", post(Status::draft)}})},
        Transition{"UndoWithoutEntry", std::nullopt, Operation::undo, ReviewError::nothingToUndo, std::nullopt},
        Transition{"UndoOfPendingLiveSaysNothingToUndo", withPosts(ReelEntry{}, {{"a", post(Status::scheduled)}}),
                   Operation::undo, ReviewError::nothingToUndo,
                   withPosts(ReelEntry{}, {{"a", post(Status::scheduled)}})},
        Transition{"UndoOfLiveIsRefused",
                   withPosts(ReelEntry{.review = ReviewState::approved}, {{"a", post(Status::posted)}}),
                   Operation::undo, ReviewError::alreadyScheduled,
                   withPosts(ReelEntry{.review = ReviewState::approved}, {{"a", post(Status::posted)}})},
        Transition{"UndoDropsFailedPostsAndKeepsNote",
                   withPosts(ReelEntry{.review = ReviewState::approved,
                                       .reviewedAt = earlier,
                                       .lastError = QStringLiteral("e"),
                                       .failures = 3,
                                       .note = QStringLiteral("n"),
                                       .rerenderedAt = earlier,
                                       .channels = QStringList{QStringLiteral("a")}},
                             {{"a", failedPost}, {"b", failedPost}}),
                   Operation::undo, std::nullopt,
                   ReelEntry{.note = QStringLiteral("n"),
                             .rerenderedAt = earlier,
                             .channels = QStringList{QStringLiteral("a")}}},
        Transition{"RetryWithoutEntryCreatesNothing", std::nullopt, Operation::retry, std::nullopt, std::nullopt},
        Transition{"RetryKeepsLivePostsAndReviewedAt",
                   withPosts(ReelEntry{.review = ReviewState::approved,
                                       .reviewedAt = earlier,
                                       .lastError = QStringLiteral("e"),
                                       .failures = 3},
                             {{"a", post(Status::scheduled)}, {"b", failedPost}}),
                   Operation::retry, std::nullopt,
                   withPosts(ReelEntry{.review = ReviewState::approved, .reviewedAt = earlier},
                             {{"a", post(Status::scheduled)}})},
        Transition{"RetryApprovesPendingWithoutReviewedAt", noted, Operation::retry, std::nullopt,
                   ReelEntry{.review = ReviewState::approved, .note = QStringLiteral("Removed in Buffer")}},
        Transition{"RetryApprovesRejectedKeepingItsTime", rejectedEarlier, Operation::retry, std::nullopt,
                   ReelEntry{.review = ReviewState::approved, .reviewedAt = earlier}},
        Transition{"AFailureWithoutEntryCreatesNothing", std::nullopt, Operation::countFailure, std::nullopt,
                   std::nullopt},
        Transition{"AFailureCountsAndReplacesTheLastError",
                   ReelEntry{.review = ReviewState::approved, .lastError = QStringLiteral("e"), .failures = 1},
                   Operation::countFailure, std::nullopt,
                   ReelEntry{.review = ReviewState::approved,
                             .lastError = QStringLiteral("Scheduling in Buffer failed: timeout"),
                             .failures = 2}}),
    [](const testing::TestParamInfo<Transition> &info) { return std::string(info.param.name); });

// --- lifecycle ---------------------------------------------------------

struct LifecycleRow
{
    const char *name;
    ReelEntry entry;
    QStringList channels;
    Lifecycle expected;
    bool completed;
};

void PrintTo(const LifecycleRow &row, std::ostream *os)
{
    *os << row.name;
}

class LifecycleRows : public testing::TestWithParam<LifecycleRow>
{
};

TEST_P(LifecycleRows, DerivesTheDisplayState)
{
    const LifecycleRow &row = GetParam();
    ReelLedger ledger;
    ledger.reels.insert(key, row.entry);
    const Lifecycle lifecycle = ledger.lifecycle(key, row.channels, now);
    EXPECT_TRUE(lifecycle == row.expected);
    EXPECT_EQ(lifecycle.isCompleted(), row.completed);
}

const ReelEntry approved{.review = ReviewState::approved, .reviewedAt = earlier};
const QStringList twoChannels{QStringLiteral("a"), QStringLiteral("b")};
using L = Lifecycle;

INSTANTIATE_TEST_SUITE_P(
    Rows, LifecycleRows,
    testing::Values(
        LifecycleRow{"Pending", ReelEntry{}, twoChannels, L{L::Pending{}}, false},
        LifecycleRow{"Rejected", ReelEntry{.review = ReviewState::rejected}, twoChannels, L{L::Rejected{}}, false},
        LifecycleRow{"NoPosts", approved, twoChannels, L{L::ApprovedWaiting{}}, false},
        LifecycleRow{"OnlyDrafts", withPosts(approved, {{"a", post(Status::draft)}}), twoChannels,
                     L{L::ApprovedWaiting{}}, false},
        LifecycleRow{
            "ScheduledAndDraft",
            withPosts(approved, {{"a", post(Status::scheduled, "2025-03-15T10:00:00Z")}, {"b", post(Status::draft)}}),
            twoChannels, L{L::Scheduled{.next = at("2025-03-15T10:00:00Z"), .partial = true}}, false},
        LifecycleRow{"EarliestScheduledIsNext",
                     withPosts(approved, {{"a", post(Status::scheduled, "2025-03-15T10:00:00Z")},
                                          {"b", post(Status::scheduled, "2025-03-15T09:00:00Z")}}),
                     twoChannels, L{L::Scheduled{.next = at("2025-03-15T09:00:00Z"), .partial = false}}, true},
        LifecycleRow{
            "PostedAndScheduled",
            withPosts(approved, {{"a", post(Status::posted)}, {"b", post(Status::scheduled, "2025-03-15T10:00:00Z")}}),
            twoChannels, L{L::Scheduled{.next = at("2025-03-15T10:00:00Z"), .partial = false}}, true},
        LifecycleRow{"BothPosted", withPosts(approved, {{"a", post(Status::posted)}, {"b", post(Status::posted)}}),
                     twoChannels, L{L::Posted{}}, true},
        LifecycleRow{"BothPostedThirdTargetMissing",
                     withPosts(approved, {{"a", post(Status::posted)}, {"b", post(Status::posted)}}),
                     QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                     L{L::Scheduled{.next = std::nullopt, .partial = true}}, false},
        LifecycleRow{"EmptyChannelsJudgeEveryPost",
                     withPosts(approved, {{"x", post(Status::posted)}, {"y", post(Status::posted)}}),
                     {},
                     L{L::Posted{}},
                     true},
        LifecycleRow{"EntryChannelsNarrowTheTargets",
                     withPosts(ReelEntry{.review = ReviewState::approved, .channels = QStringList{QStringLiteral("a")}},
                               {{"a", post(Status::posted)}}),
                     twoChannels, L{L::Posted{}}, true},
        LifecycleRow{"FailedPostOutsideTargets", withPosts(approved, {{"a", post(Status::posted)}, {"z", failedPost}}),
                     twoChannels, L{L::Failed{QStringLiteral("Token expired")}}, false},
        LifecycleRow{"FailedPostWithoutReason", withPosts(approved, {{"a", post(Status::failed)}}), twoChannels,
                     L{L::Failed{QStringLiteral("Buffer reported an error")}}, false},
        LifecycleRow{"ThreeFailures", ReelEntry{.review = ReviewState::approved, .failures = 3}, twoChannels,
                     L{L::Failed{QStringLiteral("Scheduling failed")}}, false},
        LifecycleRow{"ThreeFailuresWithError",
                     ReelEntry{.review = ReviewState::approved, .lastError = QStringLiteral("Quota"), .failures = 3},
                     twoChannels, L{L::Failed{QStringLiteral("Quota")}}, false},
        LifecycleRow{"TwoFailuresStillWaits", ReelEntry{.review = ReviewState::approved, .failures = 2}, twoChannels,
                     L{L::ApprovedWaiting{}}, false}),
    [](const testing::TestParamInfo<LifecycleRow> &info) { return std::string(info.param.name); });

TEST(Lifecycle, CompletedOnlyWhenPostedOrFullyScheduled)
{
    EXPECT_TRUE((L{L::Scheduled{.next = std::nullopt, .partial = false}}.isCompleted()));
    EXPECT_FALSE((L{L::Scheduled{.next = now, .partial = true}}.isCompleted()));
    EXPECT_FALSE((L{L::ApprovedWaiting{}}.isCompleted()));
}

// --- scheduler queries ----------------------------------------------------

TEST(ReviewQueries, ChannelsNeedingSkipsPostsMarksAndFailures)
{
    ReelLedger ledger;
    const auto needing = [&ledger](const ReelEntry &entry, const QStringList &channels) {
        ledger.reels.insert(key, entry);
        return ledger.channelsNeeding(key, channels);
    };
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(needing(withPosts(approved, {{"b", post(Status::draft)}}), abc),
              (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(needing(ReelEntry{.review = ReviewState::approved,
                                .channels = QStringList{QStringLiteral("c"), QStringLiteral("a")}},
                      abc),
              (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_TRUE(needing(ReelEntry{.review = ReviewState::approved, .channels = QStringList{}}, abc).isEmpty());
    EXPECT_TRUE(needing(ReelEntry{.review = ReviewState::approved, .rerenderingSince = now}, abc).isEmpty());
    EXPECT_TRUE(needing(ReelEntry{.review = ReviewState::approved, .failures = 3}, abc).isEmpty());
    EXPECT_EQ(needing(ReelEntry{.review = ReviewState::approved, .failures = 2}, abc), abc);
    EXPECT_TRUE(needing(withPosts(approved, {{"z", failedPost}}), abc).isEmpty());
    EXPECT_TRUE(needing(ReelEntry{.review = ReviewState::rejected}, abc).isEmpty());
    EXPECT_TRUE(ledger.channelsNeeding(QStringLiteral("no/such.mp4"), abc).isEmpty());
}

TEST(ReviewQueries, WaitingAndDraftsGoByApprovalTimeThenCodePointOrder)
{
    ReelLedger ledger;
    const auto add = [&ledger](const QString &k, std::optional<QDateTime> reviewedAt, ReelEntry entry = approved) {
        entry.reviewedAt = reviewedAt;
        entry.posts.insert(QStringLiteral("d"), post(Status::draft));
        ledger.reels.insert(k, entry);
    };
    add(QStringLiteral("b"), now);
    add(QStringLiteral("a"), now);
    add(QStringLiteral("c"), earlier);
    add(QStringLiteral("z-never"), std::nullopt);
    add(QStringLiteral("\U0001F600"), std::nullopt); // U+1F600 sorts after U+FF01 by code point
    add(QStringLiteral("\uFF01"), std::nullopt);
    add(QStringLiteral("rejected"), std::nullopt, ReelEntry{.review = ReviewState::rejected});
    add(QStringLiteral("marked"), std::nullopt, ReelEntry{.review = ReviewState::approved, .rerenderingSince = now});
    add(QStringLiteral("gave-up"), now, ReelEntry{.review = ReviewState::approved, .failures = 3});
    ledger.reels[QStringLiteral("posted-there")] = withPosts(approved, {{"d", post(Status::posted)}});

    const QStringList expectedWaiting{
        QStringLiteral("z-never"),      QStringLiteral("\uFF01"), QStringLiteral("\U0001F600"), QStringLiteral("c"),
        QStringLiteral("posted-there"), QStringLiteral("a"),      QStringLiteral("b")};
    EXPECT_EQ(ledger.waiting({QStringLiteral("x")}), expectedWaiting);
    EXPECT_TRUE(ledger.waiting({QStringLiteral("d")}).isEmpty()); // everyone already has a post there

    // drafts ignore failures but not the re-render mark or the review.
    const QStringList expectedDrafts{QStringLiteral("z-never"), QStringLiteral("\uFF01"), QStringLiteral("\U0001F600"),
                                     QStringLiteral("c"),       QStringLiteral("a"),      QStringLiteral("b"),
                                     QStringLiteral("gave-up")};
    EXPECT_EQ(ledger.drafts(QStringLiteral("d")), expectedDrafts);
    EXPECT_TRUE(ledger.drafts(QStringLiteral("x")).isEmpty());
}

struct HandledRow
{
    const char *name;
    ReelEntry entry;
    QStringList channels;
    bool handled;
};

void PrintTo(const HandledRow &row, std::ostream *os)
{
    *os << row.name;
}

class HandledRows : public testing::TestWithParam<HandledRow>
{
};

TEST_P(HandledRows, Decide)
{
    ReelLedger ledger;
    ledger.reels.insert(key, GetParam().entry);
    EXPECT_EQ(ledger.isHandled(key, GetParam().channels), GetParam().handled);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HandledRows,
    testing::Values(
        HandledRow{"Rejected", ReelEntry{.review = ReviewState::rejected}, {}, true},
        HandledRow{"Pending", withPosts(ReelEntry{}, {{"a", post(Status::posted)}}), twoChannels, false},
        HandledRow{"ApprovedWithoutChannels", withPosts(approved, {{"a", post(Status::posted)}}), {}, false},
        HandledRow{"ScheduledAndPosted",
                   withPosts(approved, {{"a", post(Status::posted)}, {"b", post(Status::scheduled)}}), twoChannels,
                   true},
        HandledRow{"DraftOnOne", withPosts(approved, {{"a", post(Status::posted)}, {"b", post(Status::draft)}}),
                   twoChannels, false},
        HandledRow{"FailedOnOne", withPosts(approved, {{"a", post(Status::posted)}, {"b", failedPost}}), twoChannels,
                   false},
        HandledRow{"MissingOnOne", withPosts(approved, {{"a", post(Status::posted)}}), twoChannels, false},
        HandledRow{"EmptyEntryChannels", ReelEntry{.review = ReviewState::approved, .channels = QStringList{}},
                   twoChannels, false},
        HandledRow{"EntryChannelsNarrow",
                   withPosts(ReelEntry{.review = ReviewState::approved, .channels = QStringList{QStringLiteral("b")}},
                             {{"b", post(Status::scheduled)}}),
                   twoChannels, true}),
    [](const testing::TestParamInfo<HandledRow> &info) { return std::string(info.param.name); });

TEST(ReviewQueries, TargetsKeepTheCallersOrderAndRepeats)
{
    const ReelEntry entry{.channels = QStringList{QStringLiteral("b"), QStringLiteral("a")}};
    EXPECT_EQ(entry.targets({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(ReelEntry{}.targets({QStringLiteral("c")}), QStringList{QStringLiteral("c")});
}

} // namespace
