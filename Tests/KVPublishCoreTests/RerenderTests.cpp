#include "ReelLedger.h"
#include "ShortlistLinks.h"

#include "LedgerTestSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Status = ChannelPost::Status;
using Links = QMap<QString, QString>;

const QDateTime now = at("2025-03-14T12:00:00Z");
const QDateTime earlier = at("2025-03-10T08:00:00Z");
const QString oldKey = QStringLiteral("2025-03-14_0930/B7_pricing-story.mp4");
const QString newKey = QStringLiteral("2025-03-14_0930/B9_pricing-story-v2.mp4");

struct LinkRow
{
    const char *name;
    const char *json;
    Links links;
};

void PrintTo(const LinkRow &row, std::ostream *os)
{
    *os << row.name;
}

class ShortlistLinkRows : public testing::TestWithParam<LinkRow>
{
};

TEST_P(ShortlistLinkRows, Read)
{
    EXPECT_EQ(ShortlistLinks::replaces(QByteArray(GetParam().json)), GetParam().links);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShortlistLinkRows,
    testing::Values(
        LinkRow{"NotJson", "clips:", {}}, LinkRow{"List", R"([{"id": "b2", "replaces": "a1"}])", {}},
        LinkRow{"NoClips", R"({"clip": []})", {}},
        LinkRow{"TrimmedAndUpperCased",
                "{\"clips\": [{\"id\": \" b2\\t\", \"replaces\": \"a1 \"}]}",
                {{QStringLiteral("B2"), QStringLiteral("A1")}}},
        LinkRow{"ReplacesItself", R"({"clips": [{"id": "b2", "replaces": "B2 "}]})", {}},
        LinkRow{
            "EmptyOrNumberReplaces", R"({"clips": [{"id": "b2", "replaces": " "}, {"id": "c3", "replaces": 4}]})", {}},
        LinkRow{"LineBreaksAreKept",
                R"({"clips": [{"id": "b2", "replaces": "a1\n"}]})",
                {{QStringLiteral("B2"), QStringLiteral("A1\n")}}},
        LinkRow{
            "UnusableClipsSkipped",
            R"({"clips": ["b2", {"id": 7, "replaces": "a"}, {"id": " ", "replaces": "a"}, {"id": "d4", "replaces": "c3"}]})",
            {{QStringLiteral("D4"), QStringLiteral("C3")}}},
        LinkRow{"LaterLinkWins",
                R"({"clips": [{"id": "b2", "replaces": "a1"}, {"id": "B2", "replaces": "a0"}]})",
                {{QStringLiteral("B2"), QStringLiteral("A0")}}}),
    [](const testing::TestParamInfo<LinkRow> &info) { return std::string(info.param.name); });

TEST(Rerender, EligibleReelsAreNotRejectedAndNotLive)
{
    ReelLedger ledger;
    const auto add = [&ledger](const char *k, ReelEntry entry) { ledger.reels.insert(QString::fromLatin1(k), entry); };
    ReelEntry failedOnly{.review = ReviewState::approved};
    failedOnly.posts.insert(QStringLiteral("a"), post(Status::failed));
    add("s/failed.mp4", failedOnly);
    add("s/rejected.mp4", ReelEntry{.review = ReviewState::rejected});
    for (const Status status : {Status::draft, Status::scheduled, Status::posted}) {
        ReelEntry live{.review = ReviewState::approved};
        live.posts.insert(QStringLiteral("a"), post(status));
        add(qPrintable(QStringLiteral("s/live-%1.mp4").arg(int(status))), live);
    }
    const Links labels{{QStringLiteral("B7"), QStringLiteral("s/none.mp4")},
                       {QStringLiteral("B1"), QStringLiteral("s/failed.mp4")},
                       {QStringLiteral("A2"), QStringLiteral("s/none-either.mp4")},
                       {QStringLiteral("C1"), QStringLiteral("s/rejected.mp4")},
                       {QStringLiteral("D0"), QStringLiteral("s/live-0.mp4")},
                       {QStringLiteral("D1"), QStringLiteral("s/live-1.mp4")},
                       {QStringLiteral("D2"), QStringLiteral("s/live-2.mp4")}};
    EXPECT_EQ(ledger.rerenderEligible(labels),
              (QStringList{QStringLiteral("A2"), QStringLiteral("B1"), QStringLiteral("B7")}));
    EXPECT_FALSE(ledger.reels.contains(QStringLiteral("s/none.mp4")));
}

TEST(Rerender, CarryOverMovesTheApprovalOnce)
{
    ReelLedger ledger;
    ReelEntry old{.review = ReviewState::approved, .reviewedAt = earlier, .failures = 1};
    old.posts.insert(QStringLiteral("a"), post(Status::failed));
    ledger.reels.insert(oldKey, old);
    ledger.reels.insert(newKey,
                        ReelEntry{.lastError = QStringLiteral("e"), .failures = 2, .note = QStringLiteral("n")});

    EXPECT_TRUE(ledger.carryOver(newKey, QStringLiteral("B9"), oldKey, now));
    EXPECT_EQ(ledger.entry(newKey), (ReelEntry{.review = ReviewState::approved, .reviewedAt = now}));
    ReelEntry rejected = old;
    rejected.review = ReviewState::rejected;
    rejected.reviewedAt = now;
    rejected.note = QStringLiteral("Replaced by B9");
    EXPECT_EQ(ledger.entry(oldKey), rejected);

    const ReelLedger after = ledger;
    EXPECT_FALSE(ledger.carryOver(newKey, QStringLiteral("B9"), oldKey, now));
    EXPECT_EQ(ledger, after);
}

TEST(Rerender, CarryOverOfALiveReelOnlyNotesTheReplacementOnce)
{
    ReelLedger ledger;
    ReelEntry old{.review = ReviewState::approved, .reviewedAt = earlier};
    old.posts.insert(QStringLiteral("a"), post(Status::scheduled));
    ledger.reels.insert(oldKey, old);

    EXPECT_TRUE(ledger.carryOver(newKey, QStringLiteral("B9"), oldKey, now));
    EXPECT_EQ(ledger.entry(newKey), (ReelEntry{.note = QStringLiteral("Replaces B7 which is already scheduled")}));
    EXPECT_EQ(ledger.entry(oldKey), old);
    EXPECT_FALSE(ledger.carryOver(newKey, QStringLiteral("B9"), oldKey, now));
}

TEST(Rerender, CarryOverLeavesOtherPairsAlone)
{
    for (const auto &[oldReview, newReview] : {std::pair{ReviewState::pending, ReviewState::pending},
                                               std::pair{ReviewState::approved, ReviewState::approved},
                                               std::pair{ReviewState::approved, ReviewState::rejected}}) {
        ReelLedger ledger;
        ledger.reels.insert(oldKey, ReelEntry{.review = oldReview});
        ledger.reels.insert(newKey, ReelEntry{.review = newReview});
        const ReelLedger before = ledger;
        EXPECT_FALSE(ledger.carryOver(newKey, QStringLiteral("B9"), oldKey, now));
        EXPECT_EQ(ledger, before);
    }
    ReelLedger ledger;
    ledger.reels.insert(oldKey, ReelEntry{.review = ReviewState::approved});
    EXPECT_FALSE(ledger.carryOver(oldKey, QStringLiteral("B7"), oldKey, now));
}

TEST(Rerender, ClipIDOfTheNoteSkipsLeadingUnderscoresAndTheExtension)
{
    for (const auto &[key, id] :
         {std::pair{"s/_B7_x.mp4", "B7"}, std::pair{"s/C3.mp4", "C3"}, std::pair{"s/D4.v2_y.mp4", "D4.v2"}}) {
        ReelLedger ledger;
        ReelEntry old{.review = ReviewState::approved};
        old.posts.insert(QStringLiteral("a"), post(Status::draft));
        ledger.reels.insert(QString::fromLatin1(key), old);
        ledger.carryOver(newKey, QStringLiteral("N"), QString::fromLatin1(key), now);
        EXPECT_EQ(ledger.entry(newKey).note,
                  QStringLiteral("Replaces %1 which is already scheduled").arg(QString::fromLatin1(id)));
    }
}

TEST(Rerender, MarksBeginEndAndGoStale)
{
    ReelLedger ledger;
    ledger.beginRerender({oldKey}, earlier);
    EXPECT_EQ(ledger.entry(oldKey), (ReelEntry{.rerenderingSince = earlier}));
    ledger.beginRerender({oldKey}, now); // a new start time
    EXPECT_EQ(ledger.entry(oldKey).rerenderingSince, now);

    // No mark, no entry: nothing changes or appears.
    ledger.reels.insert(newKey, ReelEntry{.rerenderedAt = earlier});
    const ReelLedger before = ledger;
    ledger.endRerender({newKey, QStringLiteral("s/none.mp4")}, now, true);
    EXPECT_EQ(ledger, before);

    ledger.endRerender({oldKey}, now.addSecs(60), false);
    EXPECT_EQ(ledger.entry(oldKey), ReelEntry{});
    ledger.beginRerender({oldKey}, now);
    ledger.endRerender({oldKey}, now.addSecs(60), true);
    EXPECT_EQ(ledger.entry(oldKey), (ReelEntry{.rerenderedAt = now.addSecs(60)}));

    // Stale after strictly more than the maximum age; the finish time stays.
    ledger.beginRerender({oldKey, newKey}, now);
    ledger.releaseStaleRerenders(now.addSecs(10800), 10800);
    EXPECT_EQ(ledger.entry(oldKey).rerenderingSince, now);
    ledger.reels[newKey].rerenderingSince = now.addSecs(-1);
    ledger.releaseStaleRerenders(now.addSecs(10800), 10800);
    EXPECT_EQ(ledger.entry(oldKey).rerenderingSince, now);
    EXPECT_EQ(ledger.entry(newKey), (ReelEntry{.rerenderedAt = earlier}));
}

} // namespace
