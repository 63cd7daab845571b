// The reel review views drawn offscreen from their real view models: any QML
// warning fails, and each state is saved as a picture.

#include "Ledger/LedgerFile.h"
#include "Ledger/ReviewStore.h"
#include "Library/MediaFixtures.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "ReelViewFixtures.h"
#include "Rendering/RenderQueueRunner.h"
#include "State/AppState.h"
#include "TempHome.h"
#include "Views/ProposedReelsModel.h"
#include "Views/ReelPosterProvider.h"
#include "Views/ReelsGridModel.h"
#include "WaitFor.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ReelViewFixtures;

namespace {

const QString stem = u"2026-12-01_1000"_s;

const QByteArray shortlistJson = R"({"createdAt":"2026-12-01T10:00:00Z","clips":[
  {"id":"a","title":"Pricing fails when nobody asks","recommended":true,"start":83,"end":118,
   "tier":"long","length":35,"template":"editorial","templateReason":"Talking head, strong quote",
   "hookLine":"Nobody asks what it costs.","spec":{"hook":[84,86]},
   "description":"The founder explains why pricing pages fail.","caption":"Pricing is a conversation."},
  {"id":"B","title":"The one metric","recommended":true,"start":200,"end":230,
   "point":"One number decides the roadmap.","flags":["Music in the background","Second speaker interrupts"]},
  {"id":"C","title":"Hiring too early","start":300,"end":340},
  {"id":"D","title":"Why we stopped cold email","start":400,"end":430},
  {"id":"E","title":"Three customers","start":500,"end":520}],
  "notes":"Two moments were under 10 seconds and were left out."})";

class ReelViewsOffscreen : public testing::Test
{
protected:
    ReelViewsOffscreen()
    {
        QDir().mkpath(Workspace::root() + u"/jobs/"_s + stem);
        QDir().mkpath(Workspace::root() + u"/output/"_s + stem);
        QDir().mkpath(state);
    }
    QString reel(const QString &name) const { return Workspace::root() + u"/output/"_s + stem + u'/' + name; }
    QString key(const QString &name) const { return stem + u'/' + name; }

    TempHome home;
    const QString state = home.path(u"state"_s);
    const QString thumbs = home.path(u"thumbs"_s);
    QDateTime now{QDate(2026, 12, 12), QTime(20, 0), Qt::UTC};
};

TEST_F(ReelViewsOffscreen, ProposedReelsInEveryCardState)
{
    RenderQueueRunner queue{home.path(u"renderqueue.json"_s), Workspace::root(),
                            [](const RenderQueueState::Job &, const QString &) { return std::nullopt; }};
    ProposedReelsModel model(stem, queue, DismissedMoments(UserDefaults(home.path(u"defaults.ini"_s))), sourceBundle());
    model.setShortlist(writeShortlist(stem, shortlistJson));
    RenderQueueState jobs;
    jobs.jobs = {{.stem = stem, .id = u"C"_s, .status = RenderQueueState::Status::Rendering, .batch = u"b"_s},
                 {.stem = stem, .id = u"D"_s, .status = RenderQueueState::Status::Queued, .batch = u"b"_s},
                 {.stem = stem,
                  .id = u"E"_s,
                  .status = RenderQueueState::Status::Failed,
                  .reason = u"ffmpeg exited with status 1"_s}};
    queue.setState(jobs);
    model.setRendering(queue.state().pendingIDs(stem));

    QmlView view;
    QQuickItem *root = view.load(u"Kestova"_s, u"ProposedReels"_s, {{u"model"_s, QVariant::fromValue(&model)}}, 820);
    ASSERT_TRUE(root);
    model.setOptionsOpen(0, true);
    view.grab();
    EXPECT_EQ(view.find(u"eyebrow"_s)->property("text").toString(), u"Reels to render"_s);
    EXPECT_EQ(view.find(u"renderSelected"_s)->property("text").toString(), u"Render selected (2)"_s);
    QQuickItem *card = view.find(u"card-a"_s);
    ASSERT_TRUE(card);
    EXPECT_GT(card->height(), 200) << "the open options add their row";
    EXPECT_EQ(view.find(u"statusText"_s)->property("text").toString(), u"Rendering C, D one at a time…"_s);
    view.savePng(u"proposed-reels"_s);
    view.expectNoWarnings();

    // Everything rendered: the gold check line and no button.
    model.setRendering({});
    queue.setState({});
    model.setRendered({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s});
    view.grab();
    EXPECT_TRUE(view.find(u"doneLine"_s)->isVisible());
    EXPECT_FALSE(view.find(u"renderSelected"_s)->isVisible());
    view.savePng(u"proposed-reels-done"_s);
    view.expectNoWarnings();
}

TEST_F(ReelViewsOffscreen, RenderedReelsWithFiveStates)
{
    for (const QString &name : {u"A_pricing-fails.mp4"_s, u"B_one-metric.mp4"_s, u"C_hiring.mp4"_s,
                                u"D_cold-email.mp4"_s, u"E_customers.mp4"_s})
        ASSERT_TRUE(MediaFixtures::video(reel(name), 180, 320, 2));
    writeFile(reel(u"A_pricing-fails.txt"_s), "Pricing is a conversation.");
    ASSERT_FALSE(AppState{state}.saveChannels(
        {{u"c1"_s, u"instagram"_s, u"Studio Instagram"_s}, {u"c2"_s, u"tiktok"_s, u"Studio TikTok"_s}}));
    const QDateTime due(QDate(2026, 12, 18), QTime(13, 30), Qt::UTC);
    ASSERT_EQ(
        LedgerFile::mutate(
            state,
            [&](ReelLedger &l) {
                l.reels[key(u"A_pricing-fails.mp4"_s)].note = u"Replaces 07 which is already scheduled"_s;
                l.approve(key(u"B_one-metric.mp4"_s), now);
                l.reels[key(u"B_one-metric.mp4"_s)].lastError = u"Buffer refused the video: too long"_s;
                l.approve(key(u"C_hiring.mp4"_s), now);
                l.reels[key(u"C_hiring.mp4"_s)].posts.insert(
                    u"c1"_s,
                    {.postId = u"p1"_s, .dueAt = due, .status = ChannelPost::Status::scheduled, .verified = true});
                l.approve(key(u"D_cold-email.mp4"_s), now);
                for (const QString &c : {u"c1"_s, u"c2"_s})
                    l.reels[key(u"D_cold-email.mp4"_s)].posts.insert(
                        c,
                        {.postId = u"p"_s + c, .dueAt = due, .status = ChannelPost::Status::posted, .verified = true});
                l.reject(key(u"E_customers.mp4"_s), now);
            })
            .outcome.kind,
        LedgerFile::Outcome::Kind::written);
    ReviewStore review(state, Workspace::root(), [this] { return now; });
    review.setMessage(ReviewStore::undoScheduledMessage);
    ReelsGridModel model(stem, review, thumbs, sourceBundle());
    model.setReels({reel(u"A_pricing-fails.mp4"_s), reel(u"B_one-metric.mp4"_s), reel(u"C_hiring.mp4"_s),
                    reel(u"D_cold-email.mp4"_s), reel(u"E_customers.mp4"_s)});
    ASSERT_TRUE(waitFor([&] {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.data(model.index(row), ReelsGridModel::PosterRole).toString().isEmpty())
                return false;
        }
        return true;
    }));

    QmlView view;
    view.engine().addImageProvider(u"reelposter"_s, new ReelPosterProvider(thumbs));
    QQuickItem *root = view.load(u"Kestova"_s, u"RenderedReels"_s, {{u"model"_s, QVariant::fromValue(&model)}}, 1000);
    ASSERT_TRUE(root);
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *image = view.find(u"posterImage"_s);
        return image && image->property("status").toInt() == 1;
    }));
    view.grab();
    EXPECT_EQ(view.find(u"counts"_s)->property("text").toString(),
              u"5 rendered · 1 to review · 1 scheduled or posted"_s)
        << "C is scheduled on one of two channels";
    EXPECT_TRUE(view.find(u"messageLine"_s)->isVisible());
    EXPECT_TRUE(view.find(u"edgeFade"_s)->isVisible());
    view.savePng(u"rendered-reels"_s);

    QMetaObject::invokeMethod(view.find(u"messageOK"_s), "clicked");
    EXPECT_EQ(review.message(), std::nullopt);
    view.grab();
    EXPECT_FALSE(view.find(u"messageLine"_s)->isVisible());
    view.expectNoWarnings();
}

} // namespace
