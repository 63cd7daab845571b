// The reel review views drawn offscreen from their real view models: any QML
// warning fails, and each state is saved as a picture.

#include "Ledger/ReviewStore.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "ReelViewFixtures.h"
#include "TempHome.h"
#include "Views/ProposedReelsModel.h"
#include "Views/ReelPosterProvider.h"
#include "Views/ReelsGridModel.h"
#include "WaitFor.h"

#include <QQmlComponent>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ReelViewFixtures;

namespace {

const QString stem = u"2026-12-01_1000"_s;

class ReelViewsOffscreen : public testing::Test
{
protected:
    ReelViewsOffscreen()
    {
        QDir().mkpath(Workspace::root() + u"/jobs/"_s + stem);
        QDir().mkpath(Workspace::root() + u"/output/"_s + stem);
        QDir().mkpath(state);
    }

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
    model.setShortlist(writeShortlist(stem, showcaseShortlist));
    showcaseQueue(queue, stem);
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

// The pane's post rows of a clip go below its card, indented, told which
// clip and which row they are.
TEST_F(ReelViewsOffscreen, LinkedRowsUnderTheirClip)
{
    RenderQueueRunner queue{home.path(u"renderqueue.json"_s), Workspace::root(),
                            [](const RenderQueueState::Job &, const QString &) { return std::nullopt; }};
    ProposedReelsModel model(stem, queue, DismissedMoments(UserDefaults(home.path(u"defaults.ini"_s))), sourceBundle());
    model.setShortlist(writeShortlist(stem, showcaseShortlist));
    model.setLinkedCounts({{u"B"_s, 2}});

    QmlView view;
    QQmlComponent row(&view.engine());
    row.setData("import QtQuick\nRectangle { property string clipId; property int linkedIndex: -1; height: 30;"
                " color: \"#2a2724\"; Text { objectName: \"label\"; text: clipId + \" post \" + linkedIndex;"
                " textFormat: Text.PlainText; color: \"white\" } }",
                QUrl());
    ASSERT_TRUE(row.isReady()) << row.errorString().toStdString();
    QQuickItem *root =
        view.load(u"Kestova"_s, u"ProposedReels"_s,
                  {{u"model"_s, QVariant::fromValue(&model)}, {u"linkedDelegate"_s, QVariant::fromValue(&row)}}, 820);
    ASSERT_TRUE(root);
    view.grab();
    QQuickItem *second = view.find(u"linked-B-1"_s);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->x(), 24);
    QQuickItem *label = second->findChild<QQuickItem *>(u"label"_s);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), u"B post 1"_s);
    EXPECT_EQ(view.find(u"linked-a-0"_s), nullptr);
    EXPECT_GT(second->mapToItem(root, QPointF()).y(), view.find(u"card-B"_s)->mapToItem(root, QPointF()).y());
    view.savePng(u"proposed-reels-linked"_s);
    view.expectNoWarnings();
}

TEST_F(ReelViewsOffscreen, RenderedReelsWithFiveStates)
{
    const QStringList files = showcaseReels(stem, state, now);
    ReviewStore review(state, Workspace::root(), [this] { return now; });
    review.setMessage(ReviewStore::undoScheduledMessage);
    ReelsGridModel model(stem, review, thumbs, sourceBundle());
    model.setReels(files);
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
