#include "Views/Review/ReelCardRules.h"

#include <gtest/gtest.h>

namespace {

using namespace ReelCardRules;

Lifecycle life(decltype(Lifecycle::state) state)
{
    return Lifecycle{std::move(state)};
}

ChannelPost post(ChannelPost::Status status, bool verified = true)
{
    ChannelPost p;
    p.status = status;
    p.verified = verified;
    return p;
}

TEST(ReelCardRules, ReviewButtonsPerLifecycle)
{
    using A = ReviewButton::Action;
    const QList<ReviewButton> pending = reviewButtons(life(Lifecycle::Pending{}));
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[0], (ReviewButton{QStringLiteral("Approve"), A::Approve, true, {}}));
    EXPECT_EQ(pending[1], (ReviewButton{QStringLiteral("Reject"), A::Reject, false, {}}));
    EXPECT_EQ(reviewButtons(life(Lifecycle::Failed{QStringLiteral("x")})),
              (QList<ReviewButton>{{QStringLiteral("Retry"), A::Retry, false, {}}}));
    EXPECT_EQ(reviewButtons(life(Lifecycle::ApprovedWaiting{})).value(0).help,
              QStringLiteral("Back to Pending review (not scheduled yet)"));
    EXPECT_EQ(reviewButtons(life(Lifecycle::Rejected{})).value(0).help, QStringLiteral("Back to Pending review"));
    EXPECT_TRUE(reviewButtons(life(Lifecycle::Scheduled{})).isEmpty());
    EXPECT_TRUE(reviewButtons(life(Lifecycle::Posted{})).isEmpty());

    EXPECT_TRUE(canApprove(life(Lifecycle::Rejected{})));
    EXPECT_FALSE(canReject(life(Lifecycle::Rejected{})));
    EXPECT_FALSE(canApprove(life(Lifecycle::Scheduled{})));
    EXPECT_TRUE(canReject(life(Lifecycle::Scheduled{})));
}

TEST(ReelCardRules, RerenderHelpFirstMatchWins)
{
    const QString wait = QStringLiteral("Wait for the current run to finish.");
    ReelEntry entry;
    EXPECT_EQ(rerenderHelp(entry, std::nullopt), std::nullopt);
    EXPECT_EQ(rerenderHelp(entry, wait), wait);
    entry.review = ReviewState::rejected;
    EXPECT_EQ(rerenderHelp(entry, wait), rejectedRerenderHelp);
    entry.posts.insert(QStringLiteral("c1"), post(ChannelPost::Status::draft));
    EXPECT_EQ(rerenderHelp(entry, wait), liveRerenderHelp) << "the Buffer sentence wins";
    entry.review = ReviewState::approved;
    entry.posts[QStringLiteral("c1")].status = ChannelPost::Status::failed;
    EXPECT_EQ(rerenderHelp(entry, std::nullopt), std::nullopt) << "failed posts are not live";
}

TEST(ReelCardRules, RerenderNote)
{
    ReelEntry entry;
    EXPECT_EQ(rerenderNote(entry), QString());
    entry.rerenderedAt = QDateTime(QDate(2026, 12, 10), QTime(9, 0), Qt::UTC);
    EXPECT_TRUE(rerenderNote(entry).startsWith(QStringLiteral("Re-rendered ")));
    entry.rerenderingSince = QDateTime(QDate(2026, 12, 11), QTime(9, 0), Qt::UTC);
    EXPECT_EQ(rerenderNote(entry), QStringLiteral("Re-rendering…"));
}

TEST(ReelCardRules, CurrentLook)
{
    const QSet<QString> known{QStringLiteral("boxed"), QStringLiteral("editorial")};
    const QStringList pool{QStringLiteral("gone"), QStringLiteral("editorial"), QStringLiteral("boxed")};
    EXPECT_EQ(currentLook(QStringLiteral("boxed"), pool, known), QStringLiteral("boxed"));
    EXPECT_EQ(currentLook(QStringLiteral("cinematic"), pool, known), QStringLiteral("editorial"))
        << "outside the pool: the first known one, passing over an unknown id";
    EXPECT_EQ(currentLook(std::nullopt, {}, known), QStringLiteral("boxed"));
}

TEST(ReelCardRules, BadgeTexts)
{
    ReelEntry entry;
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime next(QDate(2026, 12, 18), QTime(13, 30), Qt::UTC);
    struct Case
    {
        Lifecycle lifecycle;
        QLocale locale;
        QString text;
        QString tint;
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        {life(Lifecycle::Pending{}), us, QStringLiteral("Pending review"), QStringLiteral("faint")},
        {life(Lifecycle::ApprovedWaiting{}), us, QStringLiteral("Approved"), QStringLiteral("gold2")},
        {life(Lifecycle::Scheduled{}), us, QStringLiteral("Scheduled soon"), QStringLiteral("green")},
        {life(Lifecycle::Scheduled{std::nullopt, true}), us, QStringLiteral("Scheduled soon · more channels waiting"),
         QStringLiteral("green")},
        {life(Lifecycle::Scheduled{next, false}), us, QStringLiteral("Scheduled Fri, Dec 18, 14:30"),
         QStringLiteral("green")},
        {life(Lifecycle::Scheduled{next, true}), de,
         QStringLiteral("Scheduled Fr., 18. Dez., 14:30 · more channels waiting"), QStringLiteral("green")},
        {life(Lifecycle::Failed{QStringLiteral("token expired")}), us, QStringLiteral("Failed — token expired"),
         QStringLiteral("red")},
        {life(Lifecycle::Posted{}), us, QStringLiteral("Posted ✓"), QStringLiteral("green")},
        {life(Lifecycle::Rejected{}), us, QStringLiteral("Rejected"), QStringLiteral("faint")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(badgeText(c.lifecycle, entry, berlin, c.locale), c.text);
        EXPECT_EQ(badgeTint(c.lifecycle), c.tint) << c.text.toStdString();
    }
    // Drafts are claimed only where a channel holds one.
    entry.posts.insert(QStringLiteral("a"), post(ChannelPost::Status::draft, false));
    EXPECT_EQ(badgeText(life(Lifecycle::ApprovedWaiting{}), entry), QStringLiteral("Approved · in Buffer drafts"));
    entry.posts.insert(QStringLiteral("a"), post(ChannelPost::Status::posted, true));
    entry.posts.insert(QStringLiteral("b"), post(ChannelPost::Status::posted, false));
    EXPECT_EQ(badgeText(life(Lifecycle::Posted{}), entry), QStringLiteral("Posted")) << "one unverified post";
}

TEST(ReelCardRules, ChannelLineAndDetail)
{
    const QList<PublishJob::Channel> saved{
        {QStringLiteral("c1"), QStringLiteral("instagram"), QStringLiteral("studio")},
        {QStringLiteral("c2"), QStringLiteral("tiktok"), QStringLiteral("Studio")},
        {QStringLiteral("c3"), QStringLiteral("youtube"), QStringLiteral("studio")},
        {QStringLiteral("c1"), QStringLiteral("instagram"), QStringLiteral("second name loses")},
        {QStringLiteral("c4"), QStringLiteral("x"), QStringLiteral("Ärger")},
    };
    ReelEntry entry;
    entry.posts.insert(QStringLiteral("c1"), post(ChannelPost::Status::scheduled));
    entry.posts.insert(QStringLiteral("c2"), post(ChannelPost::Status::draft));
    entry.posts.insert(QStringLiteral("c3"), post(ChannelPost::Status::posted));
    entry.posts.insert(QStringLiteral("c4"), post(ChannelPost::Status::failed));
    entry.posts.insert(QStringLiteral("unknown"), post(ChannelPost::Status::scheduled));
    EXPECT_EQ(channelLine(entry, saved), QStringLiteral("Studio, studio, studio"))
        << "code-point order, duplicates kept, failed and unknown ones dropped";

    using K = Detail::Kind;
    EXPECT_EQ(badgeDetail(life(Lifecycle::Scheduled{}), entry, saved),
              (Detail{K::Channels, QStringLiteral("Studio, studio, studio")}));
    ReelEntry onlyFailed;
    onlyFailed.posts.insert(QStringLiteral("c1"), post(ChannelPost::Status::failed));
    EXPECT_EQ(badgeDetail(life(Lifecycle::Scheduled{}), onlyFailed, saved), Detail{});

    ReelEntry noted;
    noted.note = QStringLiteral("Replaces 07 which is already scheduled");
    noted.lastError = QStringLiteral("Buffer said no");
    EXPECT_EQ(badgeDetail(life(Lifecycle::Pending{}), noted, saved), (Detail{K::Note, *noted.note}));
    EXPECT_EQ(badgeDetail(life(Lifecycle::Rejected{}), noted, saved), Detail{}) << "a rejected reel hides its note";
    EXPECT_EQ(badgeDetail(life(Lifecycle::ApprovedWaiting{}), noted, saved), (Detail{K::Error, *noted.lastError}));
    EXPECT_EQ(badgeDetail(life(Lifecycle::Failed{QStringLiteral("x")}), noted, saved), Detail{});
}

} // namespace
