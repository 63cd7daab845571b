#include "Views/Review/RenderedReels.h"

#include "Ledger/LedgerFile.h"
#include "Ledger/ReviewStore.h"
#include "QtPrinters.h"
#include "Views/Review/ReelCardRules.h"
#include "WaitFor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString stem = u"2026-12-01_1000"_s;
const QDateTime now(QDate(2026, 12, 12), QTime(20, 0), Qt::UTC);

class RenderedReelsTest : public testing::Test
{
protected:
    QString file(const QString &name) const { return m_workspace.path() + u"/output/"_s + stem + u'/' + name; }
    QString key(const QString &name) const { return stem + u'/' + name; }
    void change(const std::function<void(ReelLedger &)> &body)
    {
        ASSERT_EQ(LedgerFile::mutate(m_state.path(), body).outcome.kind, LedgerFile::Outcome::Kind::written);
        store.reload();
        settle();
    }
    // The store's reads and writes run on its worker.
    void settle()
    {
        ASSERT_TRUE(waitFor([&] { return !store.working(); }));
    }
    ReelLedger onDisk() const { return LedgerFile::load(m_state.path()); }
    static ChannelPost post(ChannelPost::Status status) { return {.postId = u"p"_s, .dueAt = now, .status = status}; }

    QTemporaryDir m_state;
    QTemporaryDir m_workspace;
    ReviewStore store{m_state.path(), m_workspace.path(), [] { return now; }};
    QList<QStringList> asked;
    RenderedReels::Rerender takeAll = [this](const QStringList &ids) {
        asked.append(ids);
        return ids;
    };
};

TEST(RenderedReelsRules, CountsBlockAndWidth)
{
    EXPECT_EQ(RenderedReels::counts({}), u"0 rendered · 0 to review · 0 scheduled or posted"_s);
    const QList<Lifecycle> lifecycles{{Lifecycle::Pending{}},
                                      {Lifecycle::Scheduled{std::nullopt, true}},
                                      {Lifecycle::Scheduled{std::nullopt, false}},
                                      {Lifecycle::Posted{}},
                                      {Lifecycle::Rejected{}}};
    EXPECT_EQ(RenderedReels::counts(lifecycles), u"5 rendered · 1 to review · 2 scheduled or posted"_s);

    EXPECT_EQ(RenderedReels::rerenderBlock(true, true, true),
              u"The source video was offloaded, so reels can't be rendered again."_s);
    EXPECT_EQ(RenderedReels::rerenderBlock(false, true, true), u"The source video is missing."_s);
    EXPECT_EQ(RenderedReels::rerenderBlock(false, false, true), u"Wait for the current run to finish."_s);
    EXPECT_EQ(RenderedReels::rerenderBlock(false, false, false), std::nullopt);

    EXPECT_DOUBLE_EQ(RenderedReels::cardWidth(0), 150);
    EXPECT_DOUBLE_EQ(RenderedReels::cardWidth(1000), 230);
    EXPECT_NEAR(RenderedReels::cardWidth(820), 222.857, 0.001);
}

TEST_F(RenderedReelsTest, OrderAndEligibility)
{
    const QStringList files{file(u"A_a.mp4"_s), file(u"B_b.mp4"_s), file(u"C_c.mp4"_s),
                            file(u"D_d.mp4"_s), file(u"E_e.mp4"_s), file(u"E_f.mp4"_s)};
    change([&](ReelLedger &l) {
        l.reject(key(u"A_a.mp4"_s), now);
        l.approve(key(u"C_c.mp4"_s), now);
        l.reject(key(u"D_d.mp4"_s), now);
        l.approve(key(u"E_e.mp4"_s), now);
        l.reels[key(u"E_e.mp4"_s)].posts.insert(u"c1"_s, post(ChannelPost::Status::draft));
        l.approve(key(u"B_b.mp4"_s), now);
        l.reels[key(u"B_b.mp4"_s)].posts.insert(u"c1"_s, post(ChannelPost::Status::failed));
    });
    EXPECT_EQ(RenderedReels::ordered(files.mid(0, 4), store.ledger()),
              (QStringList{files[1], files[2], files[0], files[3]}));
    EXPECT_EQ(RenderedReels::rerenderable(files, store.ledger()), (QStringList{files[1], files[2]}))
        << "rejected and live reels drop; a reel whose posts all failed stays; E_f goes with E_e";
}

TEST_F(RenderedReelsTest, SendRerenderMarksThenAsksOncePerId)
{
    RenderedReels::sendRerender({}, store, takeAll);
    settle();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(onDisk().reels.isEmpty()) << "an empty list writes nothing";

    RenderedReels::sendRerender({file(u"07_a.mp4"_s), file(u"07_b.mp4"_s)}, store, takeAll);
    settle();
    EXPECT_EQ(asked, QList<QStringList>{{u"07"_s}});
    EXPECT_EQ(onDisk().entry(key(u"07_a.mp4"_s)).rerenderingSince, now);
    EXPECT_EQ(onDisk().entry(key(u"07_b.mp4"_s)).rerenderingSince, now);
    EXPECT_EQ(store.ledger().entry(key(u"07_a.mp4"_s)).rerenderingSince, now) << "the store reloaded";
    EXPECT_EQ(store.message(), std::nullopt);
}

// The queue may take nothing (an id it refuses, a file put in output/ by
// hand); only a finished build ends a mark, so a refused reel is unmarked
// at once instead of showing "Re-rendering…" and being skipped for hours.
TEST_F(RenderedReelsTest, SendRerenderLeavesNoMarkTheQueueRefused)
{
    RenderedReels::sendRerender({file(u"A_a.mp4"_s), file(u"x y_b.mp4"_s)}, store, [&](const QStringList &ids) {
        asked.append(ids);
        return QStringList{u"A"_s};
    });
    settle();
    EXPECT_EQ(asked, (QList<QStringList>{{u"A"_s, u"x y"_s}}));
    EXPECT_EQ(onDisk().entry(key(u"A_a.mp4"_s)).rerenderingSince, now);
    EXPECT_EQ(onDisk().entry(key(u"x y_b.mp4"_s)).rerenderingSince, std::nullopt);
    EXPECT_EQ(store.ledger().entry(key(u"x y_b.mp4"_s)).rerenderingSince, std::nullopt);
}

// The view drew the reel as re-renderable, then the scheduler pass gave it
// a live post: it is neither marked nor rebuilt under that post.
TEST_F(RenderedReelsTest, SendRerenderDecidesUnderTheLock)
{
    const QString live = u"A_a.mp4"_s;
    change([&](ReelLedger &l) { l.approve(key(live), now); });
    ASSERT_EQ(RenderedReels::rerenderable({file(live)}, store.ledger()).size(), 1);
    ASSERT_EQ(LedgerFile::mutate(
                  m_state.path(),
                  [&](ReelLedger &l) { l.reels[key(live)].posts.insert(u"c1"_s, post(ChannelPost::Status::draft)); })
                  .outcome.kind,
              LedgerFile::Outcome::Kind::written);

    RenderedReels::sendRerender({file(live)}, store, takeAll);
    settle();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(onDisk().entry(key(live)).rerenderingSince, std::nullopt);
    EXPECT_EQ(store.message(), ReelCardRules::liveRerenderHelp);
}

} // namespace
