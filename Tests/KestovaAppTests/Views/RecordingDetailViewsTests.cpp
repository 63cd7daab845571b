#include "Views/DetailFixture.h"

#include "QmlView.h"
#include "QtPrinters.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using Kind = Recording::Status::Kind;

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
        QByteArray transcript;
        for (int i = 0; i < 45; ++i)
            transcript += QStringLiteral("[%1:%2|%3] We talked about pricing, part %4.\n")
                              .arg(i / 6)
                              .arg((i * 10) % 60, 2, 10, QLatin1Char('0'))
                              .arg(i * 10)
                              .arg(i)
                              .toUtf8();
        writeJob(stem, QStringLiteral("call_ts.txt"), transcript);
        return pane(stem);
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
    QTest::qWait(300); // the tab strip's colour change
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
    EXPECT_EQ(view.find(QStringLiteral("transcribe"))->property("enabled").toBool(), false);
    view.savePng(QStringLiteral("source-recording"));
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

TEST_F(RecordingDetailViewsTest, MenuAndEmptyStateAlone)
{
    auto detail = rich();
    QmlView menuView;
    ASSERT_TRUE(menuView.load(
        QStringLiteral("Kestova"), QStringLiteral("MoreMenu"),
        {{QStringLiteral("detail"), QVariant::fromValue(detail.get())}, {QStringLiteral("implicitHeight"), 460}}, 320));
    QObject *menu = menuView.item()->findChild<QObject *>(QStringLiteral("moreMenu"));
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(menuView.item(), "rebuild");
    QMetaObject::invokeMethod(menu, "open");
    QTest::qWait(300); // the menu's opening transition
    menuView.savePng(QStringLiteral("more-menu"));
    menuView.expectNoWarnings();

    QmlView empty;
    ASSERT_TRUE(empty.load(QStringLiteral("Kestova"), QStringLiteral("ReelsEmptyState"),
                           {{QStringLiteral("noShortlistWritten"), true},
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

} // namespace
