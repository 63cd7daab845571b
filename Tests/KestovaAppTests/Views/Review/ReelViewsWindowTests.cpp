// The reel review views in a window on an X server (Xvfb), driven by real
// key presses sent through the server: run by the "ReelViewsOnXvfb" test;
// skipped elsewhere.

#include "Ledger/LedgerFile.h"
#include "Ledger/ReviewStore.h"
#include "Library/MediaFixtures.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "ReelViewFixtures.h"
#include "Rendering/RenderQueueRunner.h"
#include "TempHome.h"
#include "Views/Brand/ViewImages.h"
#include "Views/Review/ProposedReelsModel.h"
#include "Views/Review/ReelsGridModel.h"
#include "WaitFor.h"
#include "XKeys.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ReelViewFixtures;

namespace {

const QString stem = u"2026-12-01_1000"_s;

// Counts the wheel steps a window is given, while it lives.
class WheelSteps : public QObject
{
public:
    WheelSteps(QObject &window, int &steps) : m_window(window), m_steps(steps) { window.installEventFilter(this); }
    ~WheelSteps() override { m_window.removeEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        m_steps += event->type() == QEvent::Wheel;
        return false;
    }

private:
    QObject &m_window;
    int &m_steps;
};

class ReelViewsWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb"_s || QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            GTEST_SKIP() << "needs an X server and xdotool";
        QDir().mkpath(Workspace::root() + u"/jobs/"_s + stem);
        QDir().mkpath(Workspace::root() + u"/output/"_s + stem);
        QDir().mkpath(state);
    }

    static void show(QmlView &view) { XKeys::show(view.item()->window()); }
    static void key(const QString &name) { XKeys::key(name); }
    static void xdotool(const QStringList &arguments) { XKeys::xdotool(arguments); }
    static bool tabTo(QQuickItem *item, int most = 40) { return XKeys::tabTo(item, most); }
    static QString savePng(QmlView &view, const QString &name) { return XKeys::savePng(view.item()->window(), name); }

    TempHome home;
    const QString state = home.path(u"state"_s);
};

TEST_F(ReelViewsWindow, SpaceTicksAndReturnRenders)
{
    RenderQueueRunner queue{home.path(u"renderqueue.json"_s), Workspace::root(),
                            [](const RenderQueueState::Job &, const QString &) { return std::nullopt; }};
    ProposedReelsModel model(stem, queue, DismissedMoments(UserDefaults(home.path(u"d.ini"_s))), sourceBundle());
    model.setShortlist(writeShortlist(stem, R"({"createdAt":"x","clips":[
        {"id":"a","title":"Pricing fails","recommended":true,"start":1,"end":4},
        {"id":"B","title":"One metric","start":5,"end":8,"flags":["Music in the background"]}]})"));
    QSignalSpy render(&model, &ProposedReelsModel::render);

    QmlView view;
    ASSERT_TRUE(view.load(u"Kestova"_s, u"ProposedReels"_s, {{u"model"_s, QVariant::fromValue(&model)}}, 820));
    show(view);

    QQuickItem *cardB = view.find(u"card-B"_s);
    ASSERT_TRUE(cardB);
    QQuickItem *tickB = cardB->findChild<QQuickItem *>(u"tick"_s);
    ASSERT_TRUE(tickB);
    ASSERT_TRUE(tabTo(tickB));
    key(u"space"_s);
    ASSERT_TRUE(waitFor([&] { return model.selected().contains(u"B"_s); }, 5000));
    EXPECT_EQ(model.renderLabel(), u"Render selected (2)"_s);
    model.setOptionsOpen(0, true);
    savePng(view, u"xvfb-proposed-ticked"_s);

    QQuickItem *renderButton = view.find(u"renderSelected"_s);
    ASSERT_TRUE(tabTo(renderButton));
    key(u"Return"_s);
    ASSERT_TRUE(waitFor([&] { return render.size() == 1; }, 5000));
    EXPECT_EQ(render.at(0).at(0).toStringList(), (QStringList{u"a"_s, u"B"_s}));
    view.expectNoWarnings();
}

TEST_F(ReelViewsWindow, ReviewByKeyboard)
{
    for (const QString &name : {u"A_pricing.mp4"_s, u"B_metric.mp4"_s})
        ASSERT_TRUE(MediaFixtures::video(Workspace::root() + u"/output/"_s + stem + u'/' + name, 180, 320, 2));
    ReviewStore review(state, Workspace::root());
    ReelsGridModel model(stem, review, home.path(u"thumbs"_s), sourceBundle());
    const QString a = Workspace::root() + u"/output/"_s + stem + u"/A_pricing.mp4"_s;
    const QString b = Workspace::root() + u"/output/"_s + stem + u"/B_metric.mp4"_s;
    model.setReels({a, b});

    QmlView view;
    ViewImages::install(view.engine(), {.posters = home.path(u"thumbs"_s)});
    ASSERT_TRUE(view.load(u"Kestova"_s, u"RenderedReels"_s, {{u"model"_s, QVariant::fromValue(&model)}}, 1000));
    show(view);

    // Return on "Approve" of the first reel.
    QQuickItem *approve = view.find(u"review-approve"_s);
    ASSERT_TRUE(approve);
    ASSERT_TRUE(tabTo(approve));
    key(u"Return"_s);
    ASSERT_TRUE(
        waitFor([&] { return review.ledger().entry(ReviewStore::key(a)).review == ReviewState::approved; }, 5000));

    // The Menu key on the second reel, Down to "Reject", Return.
    QQuickItem *cardB = nullptr;
    ASSERT_TRUE(waitFor([&] { return (cardB = view.find(u"reel-1"_s)) != nullptr; }, 5000));
    QQuickItem *posterB = cardB->findChild<QQuickItem *>(u"poster"_s);
    ASSERT_TRUE(posterB);
    ASSERT_TRUE(tabTo(posterB));
    key(u"Menu"_s);
    QObject *menu = cardB->findChild<QObject *>(u"contextMenu"_s);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }, 5000));
    savePng(view, u"xvfb-reel-context-menu"_s);
    bool onReject = false;
    for (int i = 0; i < 12 && !onReject; ++i) {
        key(u"Down"_s);
        QQuickItem *current = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, current),
                                  Q_ARG(int, menu->property("currentIndex").toInt()));
        onReject = current && current->property("text").toString() == u"Reject"_s;
    }
    ASSERT_TRUE(onReject);
    key(u"Return"_s);
    ASSERT_TRUE(
        waitFor([&] { return review.ledger().entry(ReviewStore::key(b)).review == ReviewState::rejected; }, 5000));

    // Escape closes the look menu.
    QQuickItem *cardA = view.find(u"reel-0"_s);
    ASSERT_TRUE(cardA);
    QQuickItem *arrow = cardA->findChild<QQuickItem *>(u"lookArrow"_s);
    QObject *looks = cardA->findChild<QObject *>(u"lookMenu"_s);
    ASSERT_TRUE(arrow && looks);
    ASSERT_TRUE(tabTo(arrow));
    key(u"Return"_s);
    ASSERT_TRUE(waitFor([&] { return looks->property("opened").toBool(); }, 5000));
    savePng(view, u"xvfb-look-menu"_s);
    key(u"Escape"_s);
    ASSERT_TRUE(waitFor([&] { return !looks->property("visible").toBool(); }, 5000));
    savePng(view, u"xvfb-rendered-reels"_s);
}

// The two views in every state, in windows of the X server.
TEST_F(ReelViewsWindow, ScreensOfEveryState)
{
    RenderQueueRunner queue{home.path(u"renderqueue.json"_s), Workspace::root(),
                            [](const RenderQueueState::Job &, const QString &) { return std::nullopt; }};
    ProposedReelsModel proposed(stem, queue, DismissedMoments(UserDefaults(home.path(u"d.ini"_s))), sourceBundle());
    proposed.setShortlist(writeShortlist(stem, showcaseShortlist));
    showcaseQueue(queue, stem);
    proposed.setRendering(queue.state().pendingIDs(stem));
    QmlView proposedView;
    ASSERT_TRUE(
        proposedView.load(u"Kestova"_s, u"ProposedReels"_s, {{u"model"_s, QVariant::fromValue(&proposed)}}, 820));
    proposed.setOptionsOpen(0, true);
    show(proposedView);
    std::cout << "proposed reels: " << savePng(proposedView, u"xvfb-proposed-reels"_s).toStdString() << '\n';
    proposedView.expectNoWarnings();

    const QDateTime now(QDate(2026, 12, 12), QTime(20, 0), Qt::UTC);
    const QStringList files = showcaseReels(stem, state, now);
    ReviewStore review(state, Workspace::root(), [now] { return now; });
    review.setMessage(ReviewStore::rejectScheduledMessage);
    ReelsGridModel grid(stem, review, home.path(u"thumbs"_s), sourceBundle());
    grid.setReels(files);
    QmlView gridView;
    ViewImages::install(gridView.engine(), {.posters = home.path(u"thumbs"_s)});
    ASSERT_TRUE(gridView.load(u"Kestova"_s, u"RenderedReels"_s, {{u"model"_s, QVariant::fromValue(&grid)}}, 1180));
    show(gridView);
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *image = gridView.find(u"posterImage"_s);
        return image && image->property("status").toInt() == 1;
    }));
    std::cout << "rendered reels: " << savePng(gridView, u"xvfb-rendered-reels-five"_s).toStdString() << '\n';

    // In a narrower window Shift+wheel scrolls the row sideways (a plain
    // wheel step is the page's).
    QQuickWindow *window = gridView.item()->window();
    gridView.item()->setWidth(700);
    window->resize(700, window->height());
    QQuickItem *row = gridView.find(u"reelRow"_s);
    ASSERT_TRUE(waitFor([&] { return row->width() == 700; }));
    const QPoint over = window->mapToGlobal(row->mapToScene(QPointF(300, 200)).toPoint());
    xdotool({u"mousemove"_s, u"--sync"_s, QString::number(over.x()), QString::number(over.y())});
    // Once the window has had the three steps, the row has not begun to move.
    int steps = 0;
    WheelSteps counted(*window, steps);
    for (int i = 0; i < 3; ++i)
        xdotool({u"click"_s, u"5"_s});
    ASSERT_TRUE(waitFor([&] { return steps == 3; })) << steps;
    EXPECT_FALSE(row->property("moving").toBool());
    EXPECT_EQ(row->property("contentX").toDouble(), row->property("originX").toDouble());
    xdotool({u"keydown"_s, u"shift"_s});
    for (int i = 0; i < 3; ++i)
        xdotool({u"click"_s, u"5"_s});
    xdotool({u"keyup"_s, u"shift"_s});
    EXPECT_TRUE(
        waitFor([&] { return row->property("contentX").toDouble() > row->property("originX").toDouble(); }, 5000));
    gridView.expectNoWarnings();
}

} // namespace
