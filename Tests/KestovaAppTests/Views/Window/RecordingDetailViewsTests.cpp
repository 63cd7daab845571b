#include "Views/Window/DetailFixture.h"

#include "QmlView.h"
#include "QtPrinters.h"
#include "WaitFor.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Kind = Recording::Status::Kind;

// The detail pane's width in a window at its minimum width (1200), beside
// the recordings rail (260) and its divider.
constexpr int paneAtMinimum = 1200 - 260 - 1;
// The same on a screen narrower than that minimum (1600 points at 150 %:
// 1066 wide), where the window's least width is the screen's less its edges.
constexpr int paneOnASmallScreen = 1066 - 16 - 260 - 1;

QRectF rectIn(const QQuickItem *item, const QQuickItem *ancestor)
{
    return item->mapRectToItem(ancestor, QRectF(0, 0, item->width(), item->height()));
}

void click(QmlView &view, const QQuickItem *item)
{
    QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

class RecordingDetailViewsTest : public DetailFixture
{
protected:
    QString stem = QStringLiteral("2026-03-05_0900");

    // A recording with a bit of everything: sidecar, warnings, a reel, a
    // shortlist with a waiting clip, posts and a transcript.
    std::unique_ptr<RecordingDetailModel> rich(Kind kind = Kind::Rendered)
    {
        Recording r = recording(stem, kind);
        r.status.reelCount = 1;
        r.fileSize = 48'000'000;
        r.sidecar = Recording::Sidecar{.startedAt = detailNow,
                                       .endedAt = detailNow.addSecs(1800),
                                       .roomCode = QStringLiteral("abc-defg-hij"),
                                       .callName = QStringLiteral("Pricing review"),
                                       .videoDevice = QStringLiteral("Integrated Camera"),
                                       .audioDevice = QStringLiteral("USB Microphone"),
                                       .fallbackUsed = true};
        r.probe = VideoProbe{.duration = 1799.6, .width = 1920, .height = 1080, .fps = 30};
        list({r});
        writeJob(stem, QStringLiteral("shortlist.json"), twoClips);
        writeReel(stem, QStringLiteral("A_pricing.mp4"));
        writeJob(stem, QStringLiteral("posts.json"), postsJson(stem, {{"p1", "b"}, {"p2", nullptr}}));
        writeJob(stem, QStringLiteral("call_ts.txt"), transcript(45, 10));
        return pane(stem);
    }

    // call_ts.txt's lines: `count` of them, `step` seconds apart.
    static QByteArray transcript(int count, int step)
    {
        QByteArray lines;
        for (int i = 0; i < count; ++i)
            lines += QStringLiteral("[%1:%2|%3] We talked about pricing, part %4.\n")
                         .arg(i * step / 60)
                         .arg((i * step) % 60, 2, 10, QLatin1Char('0'))
                         .arg(i * step)
                         .arg(i)
                         .toUtf8();
        return lines;
    }

    QQuickItem *load(QmlView &view, const QString &type, QObject *detail, int width = 1100)
    {
        return view.load(QStringLiteral("Kestova"), type, {{QStringLiteral("detail"), QVariant::fromValue(detail)}},
                         width);
    }
};

TEST_F(RecordingDetailViewsTest, PaneOnBothTabs)
{
    auto detail = rich();
    ASSERT_TRUE(waitFor([&] { return detail->transcript()->lineCount() == 45; }));
    QmlView view;
    ASSERT_TRUE(view.load(
        QStringLiteral("Kestova"), QStringLiteral("RecordingDetail"),
        {{QStringLiteral("detail"), QVariant::fromValue(detail.get())}, {QStringLiteral("implicitHeight"), 900}},
        1100));
    EXPECT_EQ(detail->tab(), DetailRules::Tab::Reels);
    // Every review view is filled from the pane's model of it, and the post
    // written from the proposed clip b shows as a card under that clip.
    for (const char *slot : {"filterBar", "renderedReels", "proposedReels", "postsByIdea"}) {
        QQuickItem *filled = view.find(QString::fromLatin1(slot));
        ASSERT_TRUE(filled) << slot;
        EXPECT_TRUE(filled->property("filled").toBool()) << slot;
    }
    QQuickItem *linked = view.find(QStringLiteral("linked-b-0"));
    ASSERT_TRUE(linked);
    QObject *linkedCard = linked->property("item").value<QObject *>();
    ASSERT_TRUE(linkedCard);
    QObject *card = linkedCard->property("card").value<QObject *>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->property("postId").toString(), QStringLiteral("p1"));
    view.savePng(QStringLiteral("detail-content"));
    detail->pickTab(QStringLiteral("source"));
    // The gold has faded over to the source tab.
    QQuickItem *tabs = view.find(QStringLiteral("tabs"));
    ASSERT_TRUE(tabs);
    QQuickItem *sourceTab = QmlView::findIn(tabs, QStringLiteral("tab0"));
    QQuickItem *contentTab = QmlView::findIn(tabs, QStringLiteral("tab1"));
    ASSERT_TRUE(sourceTab && contentTab);
    const auto alpha = [](QQuickItem *tab) { return tab->property("color").value<QColor>().alpha(); };
    ASSERT_TRUE(waitFor([&] { return alpha(sourceTab) == 255 && alpha(contentTab) == 0; }));
    view.savePng(QStringLiteral("detail-source"));
    // A rendered reel plays in the clip sheet, titled by its file; closing clears it.
    detail->playReel(detail->reelFiles().value(0));
    EXPECT_EQ(detail->playingTitle(), QStringLiteral("A · Pricing"));
    detail->setPlaying(QString());
    QQuickItem *title = view.find(QStringLiteral("title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("textFormat").toInt(), int(Qt::PlainText));
    view.expectNoWarnings();
}

TEST_F(RecordingDetailViewsTest, HeaderShowsTheTitleAsTyped)
{
    Recording imported = recording(QStringLiteral("imp"));
    imported.sidecar = Recording::Sidecar{.imported = true, .title = QStringLiteral("Q&A *live* <b>now</b>")};
    imported.offload = OffloadRecord{};
    imported.videoMissing = true;
    list({imported});
    auto detail = pane(QStringLiteral("imp"));
    QmlView view;
    ASSERT_TRUE(load(view, QStringLiteral("DetailHeader"), detail.get()));
    EXPECT_EQ(view.find(QStringLiteral("title"))->property("text").toString(), QStringLiteral("Q&A *live* <b>now</b>"));
    EXPECT_EQ(view.find(QStringLiteral("stateChip"))->property("text").toString(), QStringLiteral("OFFLOADED"));
    EXPECT_FALSE(view.find(QStringLiteral("discover"))->property("enabled").toBool());
    view.savePng(QStringLiteral("detail-header-offloaded"));
    view.expectNoWarnings();
}

TEST_F(RecordingDetailViewsTest, EmptyContentAndRunBanner)
{
    list({recording(stem)});
    auto detail = pane(stem);
    status.setLine(stem, {QStringLiteral("The search found nothing worth posting."), true});
    QmlView view;
    ASSERT_TRUE(load(view, QStringLiteral("ContentTab"), detail.get(), 900));
    EXPECT_TRUE(view.find(QStringLiteral("emptyState"))->isVisible());
    EXPECT_TRUE(view.find(QStringLiteral("statusRow")));
    view.savePng(QStringLiteral("content-empty"));
    view.expectNoWarnings();
}

TEST_F(RecordingDetailViewsTest, SourceCallAndTranscriptCard)
{
    Recording live = recording(stem, Kind::Recording);
    live.sidecar = Recording::Sidecar{.startedAt = detailNow, .roomCode = QStringLiteral("xyz-abcd-efg")};
    list({live});
    auto detail = pane(stem);
    QmlView view;
    ASSERT_TRUE(load(view, QStringLiteral("SourceCallSection"), detail.get(), 1000));
    EXPECT_TRUE(view.find(QStringLiteral("rec"))->isVisible());
    // Nothing to play while the capture writes the file: it says so.
    EXPECT_TRUE(view.find(QStringLiteral("recordingNote"))->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("player")));
    EXPECT_EQ(view.find(QStringLiteral("transcribe"))->property("enabled").toBool(), false);
    view.savePng(QStringLiteral("source-recording"));
    view.expectNoWarnings();
}

// The last part of a call the recorder paused because the disk is full: no
// capture under way (no REC, the part kept plays), but the call goes on, so
// nothing starts on it and the pane says why.
TEST_F(RecordingDetailViewsTest, APausedPartSaysTheDiskIsFull)
{
    Recording part = recording(stem, Kind::Paused);
    part.sidecar = Recording::Sidecar{.startedAt = detailNow};
    list({part});
    auto detail = pane(stem);
    EXPECT_EQ(detail->stateChip(), QStringLiteral("PAUSED: DISK FULL"));
    EXPECT_EQ(detail->warnings().value(0), QStringLiteral("Recording paused: the disk is full. The call goes on in a "
                                                          "new part once there is room."));
    EXPECT_FALSE(detail->deleteEnabled());
    QmlView view;
    ASSERT_TRUE(load(view, QStringLiteral("SourceCallSection"), detail.get(), 1000));
    EXPECT_FALSE(view.find(QStringLiteral("rec"))->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("recordingNote"))->isVisible());
    EXPECT_EQ(view.find(QStringLiteral("transcribe"))->property("enabled").toBool(), false);
    view.savePng(QStringLiteral("source-paused"));
    view.expectNoWarnings();
}

TEST_F(RecordingDetailViewsTest, TranscriptRows)
{
    auto detail = rich();
    ASSERT_TRUE(waitFor([&] { return detail->transcript()->lineCount() == 45; }));
    detail->transcript()->setCurrentTime(31);
    QmlView view;
    ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("TranscriptView"),
                          {{QStringLiteral("transcript"), QVariant::fromValue(detail->transcript())}}, 800));
    EXPECT_TRUE(view.find(QStringLiteral("showFull"))->isVisible());
    EXPECT_EQ(view.find(QStringLiteral("row3"))->property("current").toBool(), true);
    detail->transcript()->setQuery(QStringLiteral("part 4"));
    view.grab();
    EXPECT_EQ(view.find(QStringLiteral("matches"))->property("text").toString(), QStringLiteral("6 matches"));
    view.savePng(QStringLiteral("transcript-search"));
    view.expectNoWarnings();
}

// A long call's search or full transcript lists hundreds of rows: they are
// made as the pane's scroll brings them near, not all at once.
TEST_F(RecordingDetailViewsTest, ALongTranscriptsRowsAreMadeAsTheyScrollIntoView)
{
    auto detail = rich();
    writeJob(stem, QStringLiteral("call_ts.txt"), transcript(1200, 3));
    detail = pane(stem);
    ASSERT_TRUE(waitFor([&] { return detail->transcript()->lineCount() == 1200; }));
    detail->pickTab(QStringLiteral("source"));
    QmlView view;
    ASSERT_TRUE(view.load(
        QStringLiteral("Kestova"), QStringLiteral("RecordingDetail"),
        {{QStringLiteral("detail"), QVariant::fromValue(detail.get())}, {QStringLiteral("implicitHeight"), 900}},
        1100));
    const auto made = [&] { return view.findAll(QStringLiteral("rows")).value(0)->childItems().size() - 1; };
    // A chunk of rows at a time, each a moment after the last, while they
    // reach less than a window below its bottom.
    QObject *making = view.item()->findChild<QObject *>(QStringLiteral("moreRows"));
    ASSERT_TRUE(making);
    const auto settled = [&] { return made() > 0 && !making->property("running").toBool(); };
    ASSERT_TRUE(waitFor(settled));
    EXPECT_EQ(made(), 40);
    ASSERT_TRUE(view.find(QStringLiteral("row39")));

    // Every line matches: the first rows only, each keystroke.
    for (const char *query : {"p", "pr", "part", "part 1"}) {
        detail->transcript()->setQuery(QString::fromUtf8(query));
        EXPECT_TRUE(waitFor(settled)) << query;
        EXPECT_EQ(made(), 40) << query;
    }
    EXPECT_EQ(detail->transcript()->matchCount(), 311); // "part 1", "part 10".., "part 1000"..

    // The pane scrolled to its end, again and again (each time as drawn:
    // the page is as long as the rows made so far), reaches the last match.
    auto *flick = view.find(QStringLiteral("scroll"))->property("contentItem").value<QObject *>();
    ASSERT_TRUE(flick);
    EXPECT_TRUE(waitFor([&] {
        view.grab();
        flick->setProperty("contentY",
                           flick->property("contentHeight").toDouble() - flick->property("height").toDouble());
        return made() == 311;
    }));
    EXPECT_TRUE(view.find(QStringLiteral("row310")));
    view.expectNoWarnings();
}

TEST_F(RecordingDetailViewsTest, MenuAndEmptyStateAlone)
{
    auto detail = rich();
    QmlView menuView;
    ASSERT_TRUE(menuView.load(
        QStringLiteral("Kestova"), QStringLiteral("MoreMenu"),
        {{QStringLiteral("detail"), QVariant::fromValue(detail.get())}, {QStringLiteral("implicitHeight"), 460}}, 320));
    // The menu is made as it first opens.
    EXPECT_FALSE(menuView.item()->findChild<QObject *>(QStringLiteral("moreMenu")));
    QMetaObject::invokeMethod(menuView.item(), "open");
    QObject *menu = menuView.item()->findChild<QObject *>(QStringLiteral("moreMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); })); // past its opening transition
    menuView.savePng(QStringLiteral("more-menu"));
    menuView.expectNoWarnings();

    QmlView empty;
    ASSERT_TRUE(empty.load(QStringLiteral("Kestova"), QStringLiteral("ReelsEmptyState"),
                           {{QStringLiteral("note"), DetailRules::emptyNote(true, true, true)},
                            {QStringLiteral("disabled"), true},
                            {QStringLiteral("help"), QStringLiteral("Still recording.")}},
                           800));
    EXPECT_FALSE(empty.find(QStringLiteral("discover"))->property("enabled").toBool());
    empty.savePng(QStringLiteral("reels-empty-state"));
    empty.expectNoWarnings();

    model->send(QStringLiteral("REPROCESS"), url(stem));
    QmlView banner;
    ASSERT_TRUE(banner.load(QStringLiteral("Kestova"), QStringLiteral("RunBanner"),
                            {{QStringLiteral("banner"), QVariant::fromValue(detail->runBanner())}}, 800));
    EXPECT_TRUE(banner.find(QStringLiteral("runRow")));
    EXPECT_EQ(banner.find(QStringLiteral("elapsed"))->property("text").toString(), QStringLiteral("0:00"));
    banner.savePng(QStringLiteral("run-banner"));
    banner.expectNoWarnings();
}

TEST_F(RecordingDetailViewsTest, ALongTitleIsCutAndTheHeaderStaysInTheWindow)
{
    const QString title =
        QStringLiteral("Quarterly pricing review with the whole design team \u2014 "
                       "\u7B2C\u4E09\u5B63\u5EA6\u5B9A\u4EF7\u8BC4\u5BA1 \u2014 "
                       "\u0645\u0631\u0627\u062C\u0639\u0629 \u0627\u0644\u0623\u0633\u0639\u0627\u0631 "
                       "\u2014 \u0426\u0435\u043D\u043E\u0432\u043E\u0439 \u043E\u0431\u0437\u043E\u0440");
    Recording r = recording(stem, Kind::Rendered);
    r.status.reelCount = 1;
    r.sidecar = Recording::Sidecar{.startedAt = detailNow, .imported = true, .title = title};
    list({r});
    writeReel(stem, QStringLiteral("A_pricing.mp4"));
    auto detail = pane(stem);
    // At the window's least width, and at its least on a small screen.
    for (const int width : {paneAtMinimum, paneOnASmallScreen}) {
        SCOPED_TRACE(width);
        detail->pickTab(QStringLiteral("reels"));
        QmlView view;
        QQuickItem *pane = view.load(
            QStringLiteral("Kestova"), QStringLiteral("RecordingDetail"),
            {{QStringLiteral("detail"), QVariant::fromValue(detail.get())}, {QStringLiteral("implicitHeight"), 740}},
            width);
        ASSERT_TRUE(pane);
        view.grab();
        QQuickItem *shownTitle = view.find(QStringLiteral("title"));
        EXPECT_TRUE(shownTitle->property("truncated").toBool());
        // Everything of the header keeps its 24 points from the pane's edges;
        // the title ends before the buttons begin.
        const qreal right = width - 24;
        for (const char *name : {"rediscover", "discover", "moreIcon"}) {
            QQuickItem *item = view.find(QString::fromLatin1(name));
            ASSERT_TRUE(item) << name;
            EXPECT_LE(rectIn(item, pane).right(), right + 0.5) << name;
            EXPECT_GE(rectIn(item, pane).left(), rectIn(shownTitle, pane).right()) << name;
        }
        EXPECT_LE(rectIn(view.find(QStringLiteral("tabs")), pane).right(), right + 0.5);
        if (width == paneAtMinimum)
            view.savePng(QStringLiteral("detail-long-title"));
        detail->pickTab(QStringLiteral("source"));
        view.grab();
        EXPECT_LE(rectIn(view.find(QStringLiteral("facts")), pane).right(), right + 0.5);
        view.expectNoWarnings();
    }
}

TEST_F(RecordingDetailViewsTest, TheTabStripShowsThePanesTabAfterAClickAndAnAutomaticSwitch)
{
    auto detail = rich();
    QmlView view;
    ASSERT_TRUE(view.load(
        QStringLiteral("Kestova"), QStringLiteral("RecordingDetail"),
        {{QStringLiteral("detail"), QVariant::fromValue(detail.get())}, {QStringLiteral("implicitHeight"), 900}},
        1100));
    view.grab();
    // The tabs are made again when their badges change: looked up each time.
    const auto selected = [&](const char *name) {
        QQuickItem *tab = view.find(QString::fromLatin1(name));
        return tab && tab->property("selected").toBool();
    };
    QQuickItem *strip = view.find(QStringLiteral("tabs"));
    // Both tabs share a strip of 360 points.
    EXPECT_EQ(strip->width(), 360);
    EXPECT_EQ(view.find(QStringLiteral("tab0"))->width(), view.find(QStringLiteral("tab1"))->width());
    ASSERT_EQ(detail->tab(), DetailRules::Tab::Reels);

    click(view, view.find(QStringLiteral("tab0")));
    EXPECT_EQ(detail->tab(), DetailRules::Tab::Source);
    EXPECT_TRUE(selected("tab0"));
    EXPECT_FALSE(selected("tab1"));

    // A new reel: the pane goes to "Content" by itself, and the gold tab with it.
    writeReel(stem, QStringLiteral("B_hooks.mp4"));
    Recording more = detail->recording();
    more.status.reelCount = 2;
    list({more});
    ASSERT_TRUE(waitFor([&] { return detail->tab() == DetailRules::Tab::Reels; }));
    view.grab();
    EXPECT_TRUE(selected("tab1"));
    EXPECT_FALSE(selected("tab0"));

    // And a clip preview takes it back to "Source call".
    detail->player()->play(1, 3);
    ASSERT_EQ(detail->tab(), DetailRules::Tab::Source);
    view.grab();
    EXPECT_TRUE(selected("tab0"));
    EXPECT_FALSE(selected("tab1"));
    view.expectNoWarnings();
}

TEST_F(RecordingDetailViewsTest, TheMoreMenuOpensEveryTime)
{
    auto detail = rich();
    QmlView view;
    ASSERT_TRUE(view.load(
        QStringLiteral("Kestova"), QStringLiteral("MoreMenu"),
        {{QStringLiteral("detail"), QVariant::fromValue(detail.get())}, {QStringLiteral("implicitHeight"), 460}}, 320));
    QObject *menu = nullptr;
    for (int time = 1; time <= 3; ++time) {
        SCOPED_TRACE(time);
        click(view, view.find(QStringLiteral("moreIcon")));
        ASSERT_TRUE(waitFor([&] {
            menu = view.item()->findChild<QObject *>(QStringLiteral("moreMenu"));
            return menu && menu->property("opened").toBool();
        }));
        EXPECT_EQ(menu->property("count").toInt(), 12); // 9 entries and 3 separators
        QMetaObject::invokeMethod(menu, "close");
        ASSERT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));
    }
    view.expectNoWarnings();
}

TEST_F(RecordingDetailViewsTest, TheFailedTranscriptionCardIsLaidOutAsDrawnAtEveryWidth)
{
    // The workspace's ffmpeg fails as a broken one does, with a long tail
    // of its complaints: the queue's failure.
    const QString ffmpeg = Workspace::root() + QStringLiteral("/pipeline/venv/bin/ffmpeg");
    writeFile(ffmpeg, "#!/bin/sh\nfor i in $(seq 1 30); do\n"
                      "  echo \"[aac @ 0x55d0c8a1e2c0] Input buffer exhausted before END element found ($i)\" >&2\n"
                      "done\nexit 1\n");
    ASSERT_TRUE(QFile::setPermissions(ffmpeg, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const Recording call = recording(stem);
    writeFile(call.url);
    list({call});
    auto detail = pane(stem);
    transcriber.transcribe(call, ws, {});
    ASSERT_TRUE(waitFor([&] { return transcriber.state(stem).kind == Transcriber::State::Kind::Failed; }));
    // The details box says what the recording's row says.
    EXPECT_EQ(detail->transcriptStatus(), QStringLiteral("Transcription failed"));
    // From the window's least width (the pane's content, less its padding)
    // on a small screen up.
    for (const int width : {paneOnASmallScreen - 48, paneAtMinimum - 48, 1100, 1600}) {
        SCOPED_TRACE(width);
        QmlView view;
        ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("TranscriptView"),
                              {{QStringLiteral("transcript"), QVariant::fromValue(detail->transcript())}}, width));
        view.grab();
        QQuickItem *card = view.find(QStringLiteral("emptyCard"));
        QQuickItem *previous = nullptr;
        for (const char *name : {"cardTitle", "cardNote", "failure", "retryRow"}) {
            QQuickItem *item = view.find(QString::fromLatin1(name));
            ASSERT_TRUE(item && item->isVisible()) << name;
            const QRectF at = rectIn(item, card);
            EXPECT_GE(at.top(), previous ? rectIn(previous, card).bottom() : 22.0) << name;
            EXPECT_LE(at.bottom(), card->height() - 22 + 0.5) << name;
            EXPECT_LE(at.right(), card->width() - 22 + 0.5) << name;
            previous = item;
        }
        // The failure box holds 8 lines at most and scrolls the rest.
        QQuickItem *scroller = view.find(QStringLiteral("errorScroller"));
        EXPECT_LT(scroller->height(), scroller->property("contentHeight").toDouble());
        if (width == paneAtMinimum - 48)
            view.savePng(QStringLiteral("transcript-failed-card"));
        view.expectNoWarnings();
    }
}

TEST_F(RecordingDetailViewsTest, TheWheelOverTheReelRowScrollsThePageAndShiftScrollsTheRow)
{
    auto detail = rich();
    for (const char *name : {"B_hooks.mp4", "C_hiring.mp4", "D_email.mp4", "E_three.mp4", "F_more.mp4"})
        writeReel(stem, QString::fromLatin1(name));
    Recording more = detail->recording();
    more.status.reelCount = 6;
    list({more});
    QmlView view;
    ASSERT_TRUE(view.load(
        QStringLiteral("Kestova"), QStringLiteral("RecordingDetail"),
        {{QStringLiteral("detail"), QVariant::fromValue(detail.get())}, {QStringLiteral("implicitHeight"), 740}},
        paneAtMinimum));
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *row = view.find(QStringLiteral("reelRow"));
        return row && row->property("contentWidth").toDouble() > row->width();
    }));
    view.grab();
    QQuickItem *row = view.find(QStringLiteral("reelRow"));
    QObject *page = view.find(QStringLiteral("scroll"))->property("contentItem").value<QObject *>();
    ASSERT_TRUE(page);
    const qreal rowStart = row->property("contentX").toDouble();

    // The page eases to where a wheel step takes it.
    const auto pageSettled = [&] { return !page->property("moving").toBool(); };
    view.wheel(row, QPoint(0, -120));
    EXPECT_TRUE(waitFor([&] { return page->property("contentY").toDouble() > 0; }));
    ASSERT_TRUE(waitFor(pageSettled));
    EXPECT_EQ(row->property("contentX").toDouble(), rowStart);

    const qreal pageAt = page->property("contentY").toDouble();
    view.wheel(row, QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_GT(row->property("contentX").toDouble(), rowStart);
    EXPECT_EQ(page->property("contentY").toDouble(), pageAt);
    const qreal shifted = row->property("contentX").toDouble();
    view.wheel(row, QPoint(-120, 0)); // a touchpad's sideways step
    EXPECT_GT(row->property("contentX").toDouble(), shifted);
    EXPECT_EQ(page->property("contentY").toDouble(), pageAt);
    view.savePng(QStringLiteral("detail-reel-row-scrolled"));
    view.expectNoWarnings();
}

TEST_F(RecordingDetailViewsTest, ViewsThatAreNotThereTakeNoPlaceInTheContentTab)
{
    // Reels but no shortlist and no posts: the proposed clips and the posts
    // by idea have no view.
    Recording r = recording(stem, Kind::Rendered);
    r.status.reelCount = 1;
    list({r});
    writeReel(stem, QStringLiteral("A_pricing.mp4"));
    auto detail = pane(stem);
    QmlView view;
    QQuickItem *tab = load(view, QStringLiteral("ContentTab"), detail.get(), 900);
    ASSERT_TRUE(tab);
    view.grab();
    const auto bottomOf = [](const QQuickItem *item) { return item->y() + item->height(); };
    QQuickItem *filterBar = view.find(QStringLiteral("filterBar"));
    QQuickItem *reels = view.find(QStringLiteral("renderedReels"));
    ASSERT_TRUE(filterBar->isVisible() && reels->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("proposedReels"))->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("postsByIdea"))->isVisible());
    // The reels sit one spacing under the filter bar, and the tab ends with them.
    EXPECT_DOUBLE_EQ(reels->y() - bottomOf(filterBar), 28);
    EXPECT_DOUBLE_EQ(tab->implicitHeight(), bottomOf(reels));

    // Posts alone: the note comes one spacing under the filter bar.
    detail->setFilter(ContentIdeas::Filter::Posts);
    view.grab();
    QQuickItem *note = view.find(QStringLiteral("noPosts"));
    ASSERT_TRUE(note->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("renderedReels"))->isVisible());
    EXPECT_DOUBLE_EQ(note->y() - bottomOf(filterBar), 28);
    view.expectNoWarnings();
}

} // namespace
