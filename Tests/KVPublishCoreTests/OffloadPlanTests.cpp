#include "OffloadPlan.h"

#include "LedgerTestSupport.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class OffloadPlanFiles : public ::testing::Test
{
protected:
    QString recordings() const { return dir.filePath(QStringLiteral("videos")); }
    QString workspace() const { return dir.filePath(QStringLiteral("workspace")); }
    QString job(const QString &name) const { return workspace() + QStringLiteral("/jobs/call/") + name; }

    QTemporaryDir dir;
};

TEST_F(OffloadPlanFiles, TargetsInCandidateOrderAndTheirSize)
{
    EXPECT_TRUE(OffloadPlan::targets(QStringLiteral("call"), recordings(), workspace()).isEmpty());

    writeFile(recordings() + QStringLiteral("/call.mov"), QByteArray(300, 'v'));
    writeFile(recordings() + QStringLiteral("/call.mp4"), QByteArray(1000, 'v'));
    writeFile(recordings() + QStringLiteral("/call.m4a"), QByteArray(50, 'a')); // audio: never a target
    writeFile(recordings() + QStringLiteral("/other.mp4"));
    writeFile(job(QStringLiteral("call.wav")), QByteArray(40, 'w'));
    // The link's file is gone: it still is a target, of no size.
    ASSERT_TRUE(QFile::link(recordings() + QStringLiteral("/gone.mp4"), job(QStringLiteral("src.mp4"))));
    // Every regular file below the cut folder counts, links inside it do not.
    writeFile(job(QStringLiteral("cut/a.mp4")), QByteArray(7, 'c'));
    writeFile(job(QStringLiteral("cut/deeper/.b.mp4")), QByteArray(5, 'c'));
    ASSERT_TRUE(QFile::link(recordings() + QStringLiteral("/call.mp4"), job(QStringLiteral("cut/link.mp4"))));
    writeFile(job(QStringLiteral("words_all.json"))); // stays with the call

    const QStringList targets = OffloadPlan::targets(QStringLiteral("call"), recordings(), workspace());
    EXPECT_EQ(targets, QStringList({recordings() + QStringLiteral("/call.mp4"),
                                    recordings() + QStringLiteral("/call.mov"), job(QStringLiteral("call.wav")),
                                    job(QStringLiteral("src.mp4")), job(QStringLiteral("cut"))}));
    EXPECT_EQ(OffloadPlan::size(targets), 1000 + 300 + 40 + 0 + 12);
    EXPECT_EQ(OffloadPlan::size({job(QStringLiteral("src.mp4"))}), 0);
    EXPECT_EQ(OffloadPlan::size({job(QStringLiteral("cut"))}), 12);
    EXPECT_EQ(OffloadPlan::size({recordings() + QStringLiteral("/missing.mp4")}), 0);
}

TEST(OffloadPlan, UnrenderedProposalsCompareNormalIds)
{
    struct Case
    {
        QString name;
        QStringList proposed;
        QSet<QString> rendered;
        QStringList unrendered;
    };
    const Case cases[] = {
        {u"repeats stay"_s, {u"A1"_s, u"B2"_s, u"A1"_s}, {u"B2"_s}, {u"A1"_s, u"A1"_s}},
        {u"reel files carry the upper-cased id"_s, {u"A1"_s, u"B2"_s, u"A1"_s}, {u"a1"_s}, {u"B2"_s}},
        {u"a clip the search wrote in lower case"_s, {u"a"_s, u"b"_s}, {u"A"_s}, {u"b"_s}},
        {u"blanks around an id"_s, {u" c "_s}, {u"C"_s}, {}},
        {u"nothing rendered"_s, {u"x"_s}, {}, {u"x"_s}},
        {u"nothing proposed"_s, {}, {u"A"_s}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(OffloadPlan::unrenderedProposals(c.proposed, c.rendered), c.unrendered);
    }
}

TEST(OffloadPlan, FullyHandled)
{
    const auto approved = [](QMap<QString, ChannelPost> posts, std::optional<QStringList> channels = std::nullopt) {
        return ReelEntry{.review = ReviewState::approved, .posts = std::move(posts), .channels = std::move(channels)};
    };
    const ReelEntry rejected{.review = ReviewState::rejected};
    const ChannelPost scheduled = post(ChannelPost::Status::scheduled);
    const ChannelPost posted = post(ChannelPost::Status::posted);
    const ChannelPost failed = post(ChannelPost::Status::failed);
    const ChannelPost draft = post(ChannelPost::Status::draft);
    const QStringList both{QStringLiteral("c1"), QStringLiteral("c2")};
    const QString a = QStringLiteral("call/A_hook.mp4");
    const QString b = QStringLiteral("call/B_end.mp4");

    struct Case
    {
        QString name;
        QMap<QString, ReelEntry> entries;
        QStringList keys;
        QStringList unrendered;
        QStringList channels;
        bool handled;
    };
    const Case cases[] = {
        {u"posted on one, scheduled on the other"_s,
         {{a, approved({{u"c1"_s, posted}, {u"c2"_s, scheduled}})}},
         {a},
         {},
         both,
         true},
        {u"a failed post"_s, {{a, approved({{u"c1"_s, scheduled}, {u"c2"_s, failed}})}}, {a}, {}, both, false},
        {u"a draft"_s, {{a, approved({{u"c1"_s, scheduled}, {u"c2"_s, draft}})}}, {a}, {}, both, false},
        {u"a target channel without a post"_s, {{a, approved({{u"c1"_s, scheduled}})}}, {a}, {}, both, false},
        {u"its own channels limit the targets"_s,
         {{a, approved({{u"c2"_s, posted}}, QStringList{u"c2"_s, u"c9"_s})}},
         {a},
         {},
         both,
         true},
        {u"own channels outside the targets"_s,
         {{a, approved({{u"c9"_s, posted}}, QStringList{u"c9"_s})}},
         {a},
         {},
         both,
         false},
        {u"rejected and approved"_s,
         {{a, rejected}, {b, approved({{u"c1"_s, posted}, {u"c2"_s, posted}})}},
         {a, b},
         {},
         both,
         true},
        {u"pending"_s, {{a, ReelEntry{}}}, {a}, {}, both, false},
        {u"a reel the ledger does not know"_s, {{a, rejected}}, {a, b}, {}, both, false},
        {u"no channels: approved is never done"_s, {{a, approved({})}}, {a}, {}, {}, false},
        {u"no channels: all rejected"_s, {{a, rejected}, {b, rejected}}, {a, b}, {}, {}, true},
        {u"a proposal left to render"_s, {{a, rejected}}, {a}, {u"C"_s}, both, false},
        {u"no rendered reel"_s, {}, {}, {}, both, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const ReelLedger ledger{.reels = c.entries};
        EXPECT_EQ(OffloadPlan::isFullyHandled(c.keys, c.unrendered, ledger, c.channels), c.handled);
    }
}

} // namespace
