#include "Views/Window/RecordingDetailModel.h"

#include "ClipID.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/PostsStore.h"
#include "QtPrinters.h"
#include "Rendering/RenderQueueRunner.h"
#include "TestFiles.h"
#include "Views/Window/DetailFixture.h"
#include "WaitFor.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Tab = DetailRules::Tab;
using Kind = Recording::Status::Kind;

class RecordingDetailTest : public DetailFixture
{
};

TEST_F(RecordingDetailTest, StartingTabAndTheRememberedOne)
{
    const QString stem = QStringLiteral("call");
    list({recording(stem)});
    EXPECT_EQ(pane(stem)->tab(), Tab::Source) << "nothing made yet";

    lastTab.clear();
    writeJob(stem, QStringLiteral("posts.json"), postsJson(stem, {{"p1", nullptr}}));
    EXPECT_EQ(pane(stem)->tab(), Tab::Reels) << "only posts";

    // A recording with reels, left on "Source call", comes back on it: the
    // first load's reels are no growth.
    writeReel(stem, QStringLiteral("A_hook.mp4"));
    {
        auto first = pane(stem);
        first->pickTab(QStringLiteral("source"));
        EXPECT_EQ(lastTab.value(stem), Tab::Source);
    }
    auto again = pane(stem);
    EXPECT_EQ(again->tab(), Tab::Source);
    EXPECT_FALSE(again->userPickedTab());
}

TEST_F(RecordingDetailTest, AutomaticSwitches)
{
    const QString stem = QStringLiteral("call");
    list({recording(stem)});
    auto detail = pane(stem);
    ASSERT_EQ(detail->tab(), Tab::Source);

    // A first shortlist with a clip waiting brings "Content" forward.
    writeJob(stem, QStringLiteral("shortlist.json"), twoClips);
    ASSERT_TRUE(waitFor([&] { return detail->tab() == Tab::Reels; }));

    // Once the user picks a tab, a new shortlist doesn't switch.
    detail->pickTab(QStringLiteral("source"));
    writeFile(ws + QStringLiteral("/jobs/call/shortlist.json"), R"({"clips":[{"id":"c","title":"New"}]})",
              QDateTime::currentDateTime().addSecs(60));
    ASSERT_TRUE(waitFor([&] { return detail->shortlist() && detail->shortlist()->clips.size() == 1; }));
    EXPECT_EQ(detail->tab(), Tab::Source);

    // A new reel after a status change switches, even after the user's choice.
    writeReel(stem, QStringLiteral("C_new.mp4"));
    Recording rendered = recording(stem, Kind::Rendered);
    rendered.status.reelCount = 1;
    list({rendered});
    ASSERT_TRUE(waitFor([&] { return detail->reelFiles().size() == 1; }));
    EXPECT_EQ(detail->tab(), Tab::Reels);

    // A clip preview from "Content" moves to "Source call", animated; from
    // "Source call" it changes nothing.
    QSignalSpy switched(detail.get(), &RecordingDetailModel::previewSwitched);
    detail->playerStopAtChanged(true);
    EXPECT_EQ(detail->tab(), Tab::Source);
    detail->playerStopAtChanged(true);
    EXPECT_EQ(switched.size(), 1);
    detail->pickTab(QStringLiteral("reels"));
    detail->playerStopAtChanged(false);
    EXPECT_EQ(detail->tab(), Tab::Reels);
}

TEST_F(RecordingDetailTest, ContentComparesClipIdsByNormalForm)
{
    const QString stem = QStringLiteral("call");
    list({recording(stem, Kind::Rendered)});
    writeJob(stem, QStringLiteral("shortlist.json"), twoClips);
    writeReel(stem, QStringLiteral("A_hook.mp4"));
    writeReel(stem, QStringLiteral("07_pricing-talk.mp4"));
    writeJob(stem, QStringLiteral("posts.json"),
             postsJson(stem, {{"p1", "a"}, {"p2", "B"}, {"p3", "b"}, {"p4", nullptr}}));
    auto detail = pane(stem);

    const QList<ContentIdeas::Reel> reels{{QStringLiteral("a"), QStringLiteral("Pricing"), true},
                                          {QStringLiteral("b"), QStringLiteral("Hooks"), false},
                                          {QStringLiteral("07"), QStringLiteral("07 · Pricing talk"), true}};
    EXPECT_EQ(detail->contentReels(), reels) << "clip a and A_hook.mp4 are one idea";
    EXPECT_EQ(detail->pendingClipIDs(), QSet<QString>{QStringLiteral("B")});
    EXPECT_EQ(detail->pendingCount(), 1);
    EXPECT_EQ(detail->linkedPostIDs(QStringLiteral("b")), (QStringList{QStringLiteral("p2"), QStringLiteral("p3")}));
    QStringList listed;
    for (const ContentIdeas::Idea &idea : detail->otherPostIdeas()) {
        for (const ContentIdeas::Post &post : idea.posts)
            listed.append(idea.id + u'/' + post.id);
    }
    EXPECT_EQ(listed, (QStringList{QStringLiteral("a/p1"), QStringLiteral("p4/p4")}));
    EXPECT_EQ(detail->contentBadge(), 2 + 1 + 4);
    EXPECT_EQ(detail->readyLineText(), QStringLiteral("2 reels, 4 posts ready"));
    EXPECT_TRUE(detail->showRenderedReels());
    EXPECT_TRUE(detail->showProposed());
    EXPECT_TRUE(detail->showPostsByIdea());

    detail->setFilterName(QStringLiteral("posts"));
    EXPECT_EQ(detail->pendingCount(), 1) << "the filter doesn't change the pending count";
    EXPECT_EQ(detail->contentBadge(), 7);
    EXPECT_FALSE(detail->showRenderedReels());
    EXPECT_FALSE(detail->showProposed());
    EXPECT_TRUE(detail->linkedPostIDs(QStringLiteral("b")).isEmpty());
    EXPECT_EQ(detail->filterCounts().value(QStringLiteral("all")).toInt(), 7);
}

TEST_F(RecordingDetailTest, TheReviewViewsAreFedAndTheirRequestsReachThePane)
{
    const QString stem = QStringLiteral("call");
    list({recording(stem, Kind::Rendered)});
    writeJob(stem, QStringLiteral("shortlist.json"), twoClips);
    const QString reel = writeReel(stem, QStringLiteral("A_hook.mp4"));
    writeJob(stem, QStringLiteral("posts.json"), postsJson(stem, {{"p1", "a"}, {"p2", "b"}, {"p3", nullptr}}));
    auto detail = pane(stem);
    ASSERT_TRUE(detail->posts() && detail->filterBar() && detail->proposedReels() && detail->reelsGrid());

    ReelsGridModel &grid = *detail->reelsGrid();
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.data(grid.index(0), ReelsGridModel::PathRole).toString(), reel);

    // Clip a has its reel; b is still proposed and carries p2 below its card.
    ProposedReelsModel &proposed = *detail->proposedReels();
    ASSERT_EQ(proposed.rowCount(), 1);
    EXPECT_EQ(proposed.data(proposed.index(0), ProposedReelsModel::ClipIdRole).toString(), QStringLiteral("b"));
    EXPECT_EQ(proposed.data(proposed.index(0), ProposedReelsModel::LinkedCountRole).toInt(), 1);

    PostsModel &posts = *detail->posts();
    QStringList rows;
    for (int row = 0; row < posts.rowCount(); ++row) {
        const QString id = posts.data(posts.index(row), PostsModel::PostIdRole).toString();
        if (!id.isEmpty())
            rows.append(id);
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("p1"), QStringLiteral("p3")})) << "p2 shows under its proposed clip";
    ASSERT_NE(posts.card(QStringLiteral("p2")), nullptr);

    ContentFilterModel &bar = *detail->filterBar();
    EXPECT_EQ(bar.readyLineText(), detail->readyLineText());
    QList<int> counts;
    for (const QVariant &chip : bar.chipList())
        counts.append(chip.toMap().value(QStringLiteral("count")).toInt());
    EXPECT_EQ(counts, (QList<int>{5, 2, 3})) << "all, reels, posts";
    bar.pick(QStringLiteral("posts"));
    EXPECT_EQ(detail->filter(), ContentIdeas::Filter::Posts);

    // A posts.json written by another card reaches every view of the pane.
    writeJob(stem, QStringLiteral("posts.json"), postsJson(stem, {{"p1", "a"}, {"p2", "b"}, {"p3", "b"}}));
    detail->reloadPosts();
    EXPECT_EQ(proposed.data(proposed.index(0), ProposedReelsModel::LinkedCountRole).toInt(), 0)
        << "the posts filter hides the reels' linked rows";
    bar.pick(QStringLiteral("all"));
    EXPECT_EQ(proposed.data(proposed.index(0), ProposedReelsModel::LinkedCountRole).toInt(), 2);

    // A clip's preview plays it in the pane's player, on "Source call".
    ASSERT_NE(detail->player(), nullptr);
    proposed.togglePreview(0);
    EXPECT_EQ(detail->player()->stopAt(), std::optional<double>(45));
    EXPECT_EQ(detail->tab(), Tab::Source);
    EXPECT_TRUE(proposed.data(proposed.index(0), ProposedReelsModel::PreviewingRole).toBool());

    proposed.setChecked(0, true);
    proposed.renderSelected();
    ASSERT_EQ(work.renders.size(), 1);
    EXPECT_EQ(work.renders[0].stem, stem);
    EXPECT_EQ(work.renders[0].ids, QStringList{ClipID::normalized(QStringLiteral("b"))});
    EXPECT_EQ(work.renders[0].kind, RenderSpec::Kind::Render);
}

TEST_F(RecordingDetailTest, RenderingIdsInTheirNormalForm)
{
    const QString stem = QStringLiteral("call");
    list({recording(stem)});
    QSemaphore building;
    RenderQueueRunner queue(home.path(QStringLiteral("state/renderqueue.json")), ws,
                            [&](const RenderQueueState::Job &, const QString &) {
                                building.acquire();
                                return std::optional<QString>();
                            });
    queue.enqueue(stem, {QStringLiteral("b")}, RenderSpec::Kind::Render);
    RecordingDetailModel::Services with = services();
    with.renderQueue = &queue;
    RecordingDetailModel detail(with, stem);
    EXPECT_EQ(detail.rendering(), QSet<QString>{QStringLiteral("B")});
    building.release();
}

TEST_F(RecordingDetailTest, EmptyStateAndNoPostsNote)
{
    const QString stem = QStringLiteral("call");
    list({recording(stem)});
    auto detail = pane(stem);
    EXPECT_TRUE(detail->showEmptyState());
    EXPECT_FALSE(detail->noShortlistWritten());
    EXPECT_EQ(detail->contentBadge(), 0);
    // Its words follow the copy's service address and the window's switch.
    for (const bool hasService : {false, true}) {
        RecordingDetailModel::Services with = services();
        with.hasService = hasService;
        RecordingDetailModel pane(with, stem);
        QSignalSpy changed(&pane, &RecordingDetailModel::changed);
        for (const bool on : {true, false}) {
            pane.setAutoContent(on);
            EXPECT_EQ(pane.emptyNote(), DetailRules::emptyNote(false, hasService, on)) << hasService << on;
        }
        EXPECT_EQ(changed.size(), 1);
    }

    writeJob(stem, QStringLiteral("shortlist.json"), R"({"clips":[]})");
    ASSERT_TRUE(waitFor([&] { return detail->shortlist().has_value(); }));
    EXPECT_FALSE(detail->showEmptyState());
    EXPECT_TRUE(detail->showProposed()) << "a shortlist without clips still shows";
    EXPECT_FALSE(detail->showNoPostsNote());
    detail->setFilterName(QStringLiteral("posts"));
    EXPECT_TRUE(detail->showNoPostsNote());

    // Posts that can't be read are no "No posts yet".
    writeJob(stem, QStringLiteral("posts.json"), R"({"version": 2, "posts": [)");
    detail->reloadPosts();
    EXPECT_TRUE(detail->socialPosts().isEmpty());
    EXPECT_FALSE(detail->showNoPostsNote());
}

TEST_F(RecordingDetailTest, PostsChangesOfThisStemOnly)
{
    const QString stem = QStringLiteral("call");
    list({recording(stem)});
    writeJob(stem, QStringLiteral("posts.json"), postsJson(stem, {{"p1", nullptr}}));
    auto detail = pane(stem);
    ASSERT_EQ(detail->socialPosts().size(), 1);

    writeJob(stem, QStringLiteral("posts.json"), postsJson(stem, {{"p1", nullptr}, {"p2", nullptr}}));
    QSignalSpy reloaded(detail.get(), &RecordingDetailModel::postsReloaded);
    Q_EMIT PostsNotifier::shared().postsChanged(QStringLiteral("other"));
    Q_EMIT PostsNotifier::shared().postsChanged(stem);
    ASSERT_TRUE(waitFor([&] { return !reloaded.isEmpty(); }));
    EXPECT_EQ(reloaded.size(), 1) << "another stem's change is ignored";
    EXPECT_EQ(detail->socialPosts().size(), 2);
}

TEST_F(RecordingDetailTest, HeaderFollowsTheRecording)
{
    const QString stem = QStringLiteral("call");
    Recording offloaded = recording(stem);
    offloaded.offload = OffloadRecord{};
    offloaded.videoMissing = true;
    list({offloaded});
    writeReel(stem, QStringLiteral("A_x.mp4"));
    auto detail = pane(stem);
    EXPECT_EQ(detail->stateChip(), QStringLiteral("OFFLOADED"));
    EXPECT_EQ(detail->rediscoverTooltip(), QStringLiteral("The source video was offloaded."));
    EXPECT_FALSE(detail->rediscoverEnabled());
    EXPECT_FALSE(detail->discoverEnabled());
    EXPECT_EQ(detail->discoverTitle(), QStringLiteral("Discover more content"));
    EXPECT_FALSE(detail->mediaEntriesEnabled());
    EXPECT_EQ(detail->rerenderCount(), 0);
    detail->rerenderAll();
    EXPECT_TRUE(work.renders.isEmpty());

    // A queued transcription disables both buttons, also without a run.
    const QString other = QStringLiteral("other");
    list({recording(other)});
    auto busy = pane(other);
    EXPECT_EQ(busy->discoverTitle(), QStringLiteral("Discover content"));
    EXPECT_FALSE(busy->hasFirstBatch());
    EXPECT_TRUE(busy->discoverEnabled());
    transcription.active.insert(other);
    EXPECT_FALSE(busy->discoverEnabled());
    EXPECT_FALSE(busy->rediscoverEnabled());
    EXPECT_EQ(busy->findReelsHelp(), QStringLiteral("This call is still being transcribed."));
}

TEST_F(RecordingDetailTest, ARecordingListedAfterThePaneWasMade)
{
    const QString stem = QStringLiteral("late");
    auto detail = pane(stem);
    EXPECT_EQ(detail->url(), QString());
    transcription.active.insert(stem);
    list({recording(stem)});
    model->send(QStringLiteral("REPROCESS"), url(stem));
    EXPECT_EQ(detail->url(), url(stem));
    EXPECT_EQ(detail->runBanner()->rowName(), QStringLiteral("warning")) << "the banner reads the new url's chat";
}

TEST_F(RecordingDetailTest, RediscoverSendsExactlyReprocess)
{
    const QString stem = QStringLiteral("call");
    list({recording(stem)});
    auto detail = pane(stem);
    detail->setConfirmReprocess(true);
    detail->cancelRediscover();
    EXPECT_FALSE(detail->confirmReprocess());
    EXPECT_TRUE(work.searches.isEmpty());

    detail->setConfirmReprocess(true);
    detail->rediscover();
    EXPECT_FALSE(detail->confirmReprocess());
    ASSERT_EQ(work.searches.size(), 1);
    EXPECT_EQ(work.searches[0].stem, stem);
    EXPECT_EQ(work.searches[0].instruction, std::nullopt);
    EXPECT_EQ(texts(stem), QStringList{QStringLiteral("REPROCESS")});
    EXPECT_TRUE(detail->running());
    EXPECT_EQ(detail->rediscoverTooltip(), QStringLiteral("Wait for the current run to finish."));
}

TEST_F(RecordingDetailTest, MoreMenu)
{
    const QString stem = QStringLiteral("call");
    list({recording(stem, Kind::Recording)});
    auto detail = pane(stem);
    EXPECT_FALSE(detail->deleteEnabled());
    QSignalSpy deleting(detail.get(), &RecordingDetailModel::deleteRequested);
    detail->requestDelete();
    EXPECT_TRUE(deleting.isEmpty());

    const QString done = QStringLiteral("done");
    list({recording(done, Kind::Rendered)});
    const QStringList reels{writeReel(done, QStringLiteral("01_a.mp4")), writeReel(done, QStringLiteral("02_b.mp4")),
                            writeReel(done, QStringLiteral("03_c.mp4"))};
    // 03 was rejected and can't be made again.
    LedgerFile::mutate(stateRoot, [&](ReelLedger &ledger) { ledger.reject(ReviewStore::key(reels[2]), detailNow); });
    review->reload();
    settleReview();
    auto menu = pane(done);
    EXPECT_EQ(menu->rerenderCount(), 2);
    menu->revealReels();
    menu->revealRecording();
    menu->openOutputFolder();
    menu->editBrand();
    EXPECT_EQ(revealed, (QList<QStringList>{reels, {url(done)}}));
    EXPECT_EQ(opened, (QStringList{ws + QStringLiteral("/output"), ws + QStringLiteral("/brand.md")}));

    menu->rerenderAll();
    settleReview();
    ASSERT_EQ(work.renders.size(), 1);
    EXPECT_EQ(work.renders[0].ids, (QStringList{QStringLiteral("01"), QStringLiteral("02")}));
    EXPECT_EQ(work.renders[0].kind, RenderSpec::Kind::Rerender);
    EXPECT_TRUE(review->ledger().entry(ReviewStore::key(reels[0])).rerenderingSince.has_value());
    EXPECT_FALSE(review->ledger().entry(ReviewStore::key(reels[2])).rerenderingSince.has_value());

    EXPECT_TRUE(menu->offloadEnabled());
    offloadBlock = QStringLiteral("This call is being transcribed.");
    EXPECT_FALSE(menu->offloadEnabled());
    menu->requestDelete();
    EXPECT_EQ(deleting.size(), 0);
    QSignalSpy menuDeleting(menu.get(), &RecordingDetailModel::deleteRequested);
    menu->requestDelete();
    EXPECT_EQ(menuDeleting.size(), 1);
}

TEST_F(RecordingDetailTest, PublishQueuedReportsToThePanesRecording)
{
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    list({recording(a), recording(b)});
    model->setSelected(url(a));
    auto detail = pane(a);
    EXPECT_TRUE(detail->publishEnabled());
    detail->publishQueued();
    EXPECT_FALSE(detail->publishEnabled()) << "one run at a time";
    ASSERT_EQ(work.publishRuns.size(), 1);

    model->setSelected(url(b));
    detail.reset();
    work.publishRuns.last()({QStringLiteral("Published 2 posts")});
    EXPECT_EQ(texts(a), QStringList{QStringLiteral("Published 2 posts")});
    EXPECT_TRUE(texts(b).isEmpty());
}

TEST_F(RecordingDetailTest, UnsafeStemsReadNothing)
{
    // What a ".." stem would reach: the workspace itself.
    writeFile(ws + QStringLiteral("/posts.json"), postsJson(QStringLiteral(".."), {{"p1", nullptr}}));
    writeFile(ws + QStringLiteral("/shortlist.json"), twoClips);
    writeFile(ws + QStringLiteral("/call_ts.txt"), "[0:00|0] secret\n");
    writeFile(ws + QStringLiteral("/x.mp4"));
    writeJob(QStringLiteral("a"), QStringLiteral("b/posts.json"), postsJson(QStringLiteral("a/b"), {{"p", nullptr}}));
    for (const QString &stem : {QStringLiteral(".."), QStringLiteral("a/b")}) {
        SCOPED_TRACE(stem.toStdString());
        list({recording(stem)});
        auto detail = pane(stem);
        EXPECT_TRUE(detail->socialPosts().isEmpty());
        EXPECT_TRUE(detail->reelFiles().isEmpty());
        EXPECT_FALSE(detail->shortlist().has_value());
        EXPECT_EQ(detail->transcriptStatus(), QStringLiteral("Not yet"));
        EXPECT_EQ(detail->transcript()->lineCount(), 0);
        EXPECT_FALSE(detail->transcript()->readError().has_value());
    }
}

TEST_F(RecordingDetailTest, SourceCallFactsAndRoomCopy)
{
    const QString stem = QStringLiteral("call");
    Recording r = recording(stem, Kind::Transcribed);
    r.sidecar = Recording::Sidecar{.roomCode = QStringLiteral("abc-defg-hij")};
    list({r});
    auto detail = pane(stem);
    EXPECT_EQ(detail->room(), QStringLiteral("abc-defg-hij"));
    EXPECT_EQ(detail->transcriptStatus(), QStringLiteral("Not yet"));
    writeJob(stem, QStringLiteral("call_ts.txt"), {});
    EXPECT_EQ(detail->transcriptStatus(), QStringLiteral("No speech found"));
    QFile::remove(ws + QStringLiteral("/jobs/call/call_ts.txt"));
    ASSERT_TRUE(QDir().mkpath(ws + QStringLiteral("/jobs/call/call_ts.txt")));
    EXPECT_EQ(detail->transcriptStatus(), QStringLiteral("Unreadable"));

    // Two copies 0.7 of the reset apart: the mark goes one reset after the first.
    QElapsedTimer clock;
    clock.start();
    detail->copyRoom();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc-defg-hij"));
    ASSERT_TRUE(waitFor([&] { return clock.elapsed() >= 700; }));
    ASSERT_TRUE(detail->roomCopied());
    detail->copyRoom();
    ASSERT_TRUE(waitFor([&] { return !detail->roomCopied(); }));
    EXPECT_LT(clock.elapsed(), 1600);
}

TEST_F(RecordingDetailTest, HiddenPausesThePlayerAndShownReloads)
{
    const QString stem = QStringLiteral("call");
    list({recording(stem)});
    auto detail = pane(stem);
    ASSERT_TRUE(detail->player());
    detail->player()->play(1, 2);
    ASSERT_TRUE(detail->player()->stopAt().has_value());
    detail->hidden();
    EXPECT_FALSE(detail->player()->stopAt().has_value());
    EXPECT_NE(detail->player()->player()->playbackState(), QMediaPlayer::PlayingState);
    detail->pickTab(QStringLiteral("reels"));
    writeJob(stem, QStringLiteral("shortlist.json"), twoClips);
    detail->shown();
    EXPECT_TRUE(detail->shortlist().has_value()) << "showing again reloads at once";
    EXPECT_EQ(detail->tab(), Tab::Reels) << "and keeps the tab once seeded";
}

// Shown, the pane's player opens the file before any view asks for it (its
// first frame decodes while the pane's tab is made); a call still being
// recorded is not opened.
TEST_F(RecordingDetailTest, ShownOpensTheFileBeforeTheViewIsMade)
{
    const QString stem = QStringLiteral("call");
    Recording live = recording(QStringLiteral("live"), Kind::Recording);
    live.url = home.path(QStringLiteral("rec/live.mov"));
    list({recording(stem), live});

    RecordingDetailModel detail(services(), stem);
    EXPECT_FALSE(detail.player()) << "nothing before the pane is shown";
    detail.shown();
    ASSERT_TRUE(detail.player());
    EXPECT_EQ(detail.player()->videoOutput(), nullptr);
    EXPECT_EQ(detail.player()->player()->source(), QUrl::fromLocalFile(url(stem)));

    auto recordingNow = pane(live.stem);
    ASSERT_TRUE(recordingNow->player());
    EXPECT_TRUE(recordingNow->player()->player()->source().isEmpty());
}

TEST_F(RecordingDetailTest, TheTranscriptAndThePreviewsShareThePlayer)
{
    const QString stem = QStringLiteral("call");
    list({recording(stem)});
    writeJob(stem, QStringLiteral("call_ts.txt"), "[0:10|10.0] one\n[0:12|12.04] two\n");
    writeReel(stem, QStringLiteral("A_x.mp4"));
    auto detail = pane(stem);
    ASSERT_TRUE(waitFor([&] { return detail->transcript()->lineCount() == 2; }));
    ASSERT_EQ(detail->tab(), Tab::Reels);

    // A clip preview from "Content" moves to "Source call".
    detail->player()->play(10, 12);
    EXPECT_EQ(detail->tab(), Tab::Source);

    // A transcript line plays on past the former stop and is highlighted.
    detail->transcript()->play(1);
    EXPECT_FALSE(detail->player()->stopAt().has_value());
    EXPECT_EQ(detail->player()->currentTime(), 12.04);
    EXPECT_EQ(detail->transcript()->currentId(), 1);
}

// Selected while it records: nothing to play yet; when the capture ends
// and its .mov becomes an .mp4, the player opens the .mp4.
TEST_F(RecordingDetailTest, ThePlayerFollowsTheEndOfALiveRecording)
{
    const QString stem = QStringLiteral("call");
    Recording live = recording(stem, Kind::Recording);
    live.url = home.path(QStringLiteral("rec/call.mov"));
    list({live});
    auto detail = pane(stem);
    ASSERT_TRUE(detail->player());
    EXPECT_TRUE(detail->player()->url().isEmpty());
    EXPECT_EQ(detail->warnings(), QStringList()) << "not yet left as a .mov";

    Recording done = recording(stem, Kind::New);
    list({done});
    EXPECT_EQ(detail->player()->filePath(), done.url);

    // Kept as the .mov when the remux failed: that file, now complete.
    const QString other = QStringLiteral("other");
    Recording kept = recording(other, Kind::Recording);
    kept.url = home.path(QStringLiteral("rec/other.mov"));
    list({kept});
    auto keptPane = pane(other);
    kept.status = {Kind::New};
    list({kept});
    EXPECT_EQ(keptPane->player()->filePath(), kept.url);
    EXPECT_EQ(keptPane->warnings(), QStringList{Recording::keptAsMovWarning()});
}

} // namespace
