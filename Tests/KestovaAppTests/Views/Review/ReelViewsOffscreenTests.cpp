// The reel review views drawn offscreen from their real view models: any QML
// warning fails, and each state is saved as a picture.

#include "Ledger/ReviewStore.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "ReelFile.h"
#include "ReelViewFixtures.h"
#include "TempHome.h"
#include "Views/Brand/ViewImages.h"
#include "Views/Review/ProposedReelsModel.h"
#include "Views/Review/ReelsGridModel.h"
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
    // The idea's heading stands directly above the card of a clip with rows.
    QQuickItem *heading = view.find(u"heading-B"_s);
    ASSERT_TRUE(heading);
    EXPECT_TRUE(heading->isVisible());
    EXPECT_EQ(heading->property("summary").toString(), u"Reel + 2 posts"_s);
    EXPECT_EQ(heading->property("title").toString(), model.data(model.index(1), ProposedReelsModel::TitleRole));
    const auto top = [&](QQuickItem *item) { return item->mapToItem(root, QPointF()).y(); };
    EXPECT_NEAR(top(view.find(u"card-B"_s)), top(heading) + heading->height() + 10, 0.5);
    EXPECT_FALSE(view.find(u"heading-a"_s)->isVisible());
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
    ViewImages::install(view.engine(), {.posters = thumbs});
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

// A refusal comes from a card's button, which can lie below the page's
// window while the message line above the cards is scrolled out of it: the
// message scrolls the page until the line shows, and a later one again.
TEST_F(ReelViewsOffscreen, ARefusalScrollsItsMessageIntoThePage)
{
    const QStringList files = showcaseReels(stem, state, now);
    ReviewStore review(state, Workspace::root(), [this] { return now; });
    ReelsGridModel model(stem, review, thumbs, sourceBundle());
    model.setReels(files);
    ASSERT_TRUE(waitFor([&] { return !model.data(model.index(0), ReelsGridModel::PosterRole).toString().isEmpty(); }));

    QmlView view;
    ViewImages::install(view.engine(), {.posters = thumbs});
    QQuickItem *page = view.loadData("import QtQuick\nimport Kestova\n"
                                     "Flickable {\n"
                                     "    id: page\n"
                                     "    required property ReelsGridModel model\n"
                                     "    implicitHeight: 300\n"
                                     "    contentHeight: reels.y + reels.height + 200\n"
                                     "    RenderedReels { id: reels; y: 400; width: page.width; model: page.model }\n"
                                     "}\n",
                                     {{u"model"_s, QVariant::fromValue(&model)}}, 1000);
    ASSERT_TRUE(page);
    QQuickItem *line = view.find(u"messageLine"_s);
    ASSERT_TRUE(line);
    const auto lineShows = [&] {
        const qreal top = line->mapToItem(page, QPointF()).y();
        return line->isVisible() && top >= 0 && top + line->height() <= page->height();
    };
    // Scrolled to the cards, below the line.
    page->setProperty("contentY", 400 + line->y() + 100);
    view.grab();
    EXPECT_FALSE(line->isVisible());

    review.setMessage(ReviewStore::rejectScheduledMessage);
    EXPECT_TRUE(waitFor(lineShows)) << "contentY " << page->property("contentY").toDouble();
    view.savePng(u"rendered-reels-message-scrolled"_s);

    // Scrolled away again, the same line with another message comes back.
    page->setProperty("contentY", 0);
    ASSERT_FALSE(lineShows());
    review.setMessage(ReviewStore::undoScheduledMessage);
    EXPECT_TRUE(waitFor(lineShows)) << "contentY " << page->property("contentY").toDouble();
    view.expectNoWarnings();
}

// The card's menus: "Copy caption" fourth, only on a reel with a caption;
// the look menu's heading first, then the looks with the reel's current one
// checked, also after another look was chosen from the menu.
TEST_F(ReelViewsOffscreen, ReelCardMenus)
{
    const QStringList files = showcaseReels(stem, state, now);
    ReviewStore review(state, Workspace::root(), [this] { return now; });
    ReelsGridModel model(stem, review, thumbs, sourceBundle());
    QStringList asked;
    model.setRerender([&](const QStringList &ids) {
        asked += ids;
        return ids;
    });
    model.setReels(files);
    const int a = int(model.ordered().indexOf(files[0]));
    const int b = int(model.ordered().indexOf(files[1]));
    ASSERT_TRUE(waitFor([&] { return model.data(model.index(a), ReelsGridModel::HasCaptionRole).toBool(); }));

    QmlView view;
    ViewImages::install(view.engine(), {.posters = thumbs});
    ASSERT_TRUE(view.load(u"Kestova"_s, u"RenderedReels"_s, {{u"model"_s, QVariant::fromValue(&model)}}, 1000));
    view.grab();
    const auto items = [](QObject *menu) {
        QList<QQuickItem *> all;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
            all.append(item);
        }
        return all;
    };
    const auto texts = [&](QObject *menu) {
        QStringList all;
        for (QQuickItem *item : items(menu))
            all.append(item ? item->property("text").toString() : QString());
        return all;
    };
    const auto menuOf = [&](int row, const QString &name) {
        QQuickItem *card = view.find(u"reel-"_s + QString::number(row));
        return card ? card->findChild<QObject *>(name) : nullptr;
    };
    const QStringList withCaption{u"Play"_s,
                                  u"Show in File Manager"_s,
                                  u"Open in Default Player"_s,
                                  u"Copy caption"_s,
                                  QString(),
                                  u"Approve"_s,
                                  u"Reject"_s,
                                  u"Schedule at the next good slot"_s,
                                  QString(),
                                  u"Re-render with current settings"_s};
    QStringList withoutCaption = withCaption;
    withoutCaption.removeAt(3);
    EXPECT_EQ(texts(menuOf(a, u"contextMenu"_s)), withCaption);
    EXPECT_EQ(texts(menuOf(b, u"contextMenu"_s)), withoutCaption);

    QObject *looks = menuOf(a, u"lookMenu"_s);
    ASSERT_TRUE(looks);
    const QVariantList pool = model.pool();
    ASSERT_GE(pool.size(), 2);
    QStringList names{u"Re-render in look"_s};
    for (const QVariant &look : pool)
        names.append(look.toMap().value(u"name"_s).toString());
    EXPECT_EQ(texts(looks), names);
    // Looked up afresh each time: a change of the grid may rebuild the cards.
    const auto checkedLooks = [&] {
        QStringList ids;
        QObject *menu = menuOf(int(model.ordered().indexOf(files[0])), u"lookMenu"_s);
        const QList<QQuickItem *> entries = menu ? items(menu) : QList<QQuickItem *>();
        for (int i = 1; i < entries.size(); ++i) {
            if (entries[i]->property("action").value<QObject *>()->property("checked").toBool())
                ids.append(pool[i - 1].toMap().value(u"id"_s).toString());
        }
        return ids;
    };
    const QString current = model.data(model.index(a), ReelsGridModel::CurrentLookRole).toString();
    EXPECT_EQ(checkedLooks(), QStringList{current});
    const int other = current == pool[0].toMap().value(u"id"_s).toString() ? 1 : 0;
    const QString otherID = pool[other].toMap().value(u"id"_s).toString();
    // Choose the other look, then the first one again: the mark follows.
    const auto choose = [&](int at) {
        QObject *menu = menuOf(int(model.ordered().indexOf(files[0])), u"lookMenu"_s);
        QMetaObject::invokeMethod(items(menu)[at + 1]->property("action").value<QObject *>(), "trigger");
    };
    choose(other);
    EXPECT_EQ(asked, QStringList{ReelFile::reelID(files[0])});
    ASSERT_TRUE(waitFor([&] { return checkedLooks() == QStringList{otherID}; }));
    // The re-render done, the reel may be re-rendered again.
    LedgerFile::mutate(state, [&](ReelLedger &l) { l.reels[ReviewStore::key(files[0])].rerenderingSince.reset(); });
    review.reload();
    // The store reads off the main thread: a choice before that read lands
    // is refused as the reel is still re-rendering.
    ASSERT_TRUE(
        waitFor([&] { return !review.ledger().entry(ReviewStore::key(files[0])).rerenderingSince.has_value(); }));
    choose(1 - other);
    ASSERT_TRUE(waitFor([&] { return checkedLooks() == QStringList{current}; }));
    view.expectNoWarnings();
}

} // namespace
