// The road from a call's shortlist to a reel in Buffer, through the two
// review view models, with the real render queue, the pipeline's build.py,
// the Model's render requests and the reel ledger.

#include "App/Model.h"
#include "App/ModelWork.h"
#include "App/TranscriberQueue.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/ReviewStore.h"
#include "Library/MediaFixtures.h"
#include "Library/RecordingStore.h"
#include "QtPrinters.h"
#include "ReelFile.h"
#include "ReelViewFixtures.h"
#include "Rendering/RenderQueueRunner.h"
#include "State/AppState.h"
#include "State/WorkspaceSetupRunner.h"
#include "TestWorkspace.h"
#include "Transcription/Transcriber.h"
#include "Views/Review/ProposedReelsModel.h"
#include "Views/Review/ReelCardRules.h"
#include "Views/Review/ReelsGridModel.h"
#include "WaitFor.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ReelViewFixtures;

namespace {

const QString stem = u"2026-12-01_1000"_s;

// The Model's render requests reach the real queue; nothing else is asked.
class QueueOnlyWork final : public ModelWork
{
public:
    QueueOnlyWork(RenderQueueRunner &queue, QString workspace) : m_queue(queue), m_workspace(std::move(workspace)) {}
    QString workspace() const override { return m_workspace; }
    void search(const QString &, const QStringList &, const std::optional<QString> &, AIRequest::Mode,
                FastFind::StageCallback, SearchDone) override
    {
    }
    void transcribe(const Recording &, std::function<void()>) override {}
    std::optional<QString> transcriptionFailure(const QString &) const override { return std::nullopt; }
    void recordingsChanged() override {}
    QStringList enqueueRender(const QString &stem, const QStringList &ids, RenderSpec::Kind kind,
                              RenderDone done) override
    {
        return m_queue.enqueue(stem, ids, kind, std::move(done));
    }
    void processPublishQueue(std::function<void(const QStringList &)>) override {}
    void successMoment() override {}
    bool autoFindEnabled() const override { return false; }
    void adoptForAutoFind(const QString &) override {}

private:
    RenderQueueRunner &m_queue;
    QString m_workspace;
};

class ReelReviewRoad : public testing::Test
{
protected:
    ReelReviewRoad()
    {
        const QString job = workspace.path(u"jobs/"_s + stem);
        EXPECT_TRUE(MediaFixtures::ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x180:rate=15:duration=12"_s,
                                           u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=12"_s, u"-c:v"_s,
                                           u"mpeg4"_s, u"-c:a"_s, u"aac"_s, u"-shortest"_s},
                                          media));
        QDir().mkpath(job);
        EXPECT_TRUE(QFile::link(media, job + u"/src.mp4"_s));
        writeFile(job + u"/words_all.json"_s, R"({"version":1,"model":"small.en","language":"en","duration":12.0,
            "segments":[{"start":1.0,"end":8.0,"text":" Pricing fails when nobody asks. One metric decides."}],
            "words":[{"word":" Pricing","start":1.0,"end":1.6,"probability":0.9},
                     {"word":" fails","start":1.7,"end":2.3,"probability":0.9},
                     {"word":" when","start":2.4,"end":2.8,"probability":0.9},
                     {"word":" nobody","start":2.9,"end":3.4,"probability":0.9},
                     {"word":" asks.","start":3.5,"end":4.0,"probability":0.9},
                     {"word":" One","start":5.0,"end":5.4,"probability":0.9},
                     {"word":" metric","start":5.5,"end":6.2,"probability":0.9},
                     {"word":" decides.","start":6.3,"end":7.5,"probability":0.9}]})");
        shortlist = writeShortlist(stem, R"({"recording":"x","createdAt":"2026-12-01T10:30:00Z","clips":[
            {"id":"a","title":"Pricing fails","start":1.0,"end":4.0,"recommended":true,
             "spec":{"segs":[[1.0,4.0]],"title":"Pricing fails"}},
            {"id":"B","title":"One metric","start":5.0,"end":7.5,
             "spec":{"segs":[[5.0,7.5]],"title":"One metric"}}]})");
        recording.stem = stem;
        recording.url = media;

        queue.setHooks({.finishRerenders = [this](const QString &s) { review.finishRerenders(s, workspace.root()); },
                        .applyReplacements = {},
                        .runSoon = {},
                        .recordingsChanged = {}});
        review.setRunSoon([this](double delay) { passes.append(delay); });
        model.setWork(&work, nullptr, nullptr);
    }

    QStringList reelFiles() const
    {
        QDir output(workspace.path(u"output/"_s + stem));
        QStringList files;
        for (const QString &name : output.entryList({u"*.mp4"_s}, QDir::Files, QDir::Name))
            files.append(output.filePath(name));
        return files;
    }
    // What the pane does whenever the queue or the output folder changes.
    void paneRefresh()
    {
        proposed.setRendered(Shortlist::renderedIDs(stem, workspace.root()));
        proposed.setRendering(queue.state().pendingIDs(stem));
        grid.setReels(reelFiles());
    }
    int row(const QString &id) const
    {
        for (int r = 0; r < grid.rowCount(); ++r) {
            if (ReelFile::reelID(grid.data(grid.index(r), ReelsGridModel::PathRole).toString()) == id)
                return r;
        }
        return -1;
    }
    QVariant reelData(const QString &id, int role) const { return grid.data(grid.index(row(id)), role); }

    TestWorkspace workspace;
    const QString media = Workspace::recordingsDir() + u'/' + stem + u".mp4"_s;
    const QString state = AppState::shared().root;
    Shortlist shortlist;
    Recording recording;
    QList<double> passes;

    RenderQueueRunner queue{state + u"/renderqueue.json"_s, workspace.root()};
    QueueOnlyWork work{queue, workspace.root()};
    Transcriber transcriber;
    TranscriberQueue transcriptions{transcriber};
    WorkspaceSetupRunner setup{[](const Workspace::SetupProgress &) { return std::optional<Workspace::SetupError>{}; }};
    RecordingStore store{Workspace::recordingsDir(),
                         workspace.root(),
                         workspace.home().path(u"thumbs"_s),
                         workspace.home().path(u"state"_s),
                         nullptr,
                         [this](const QString &, const QString &, const QString &, const QDateTime &,
                                const RecorderActivity &) { return QList<Recording>{recording}; }};
    Model model{store, ChatStore(workspace.home().path(u"chats"_s)), transcriptions, setup,
                [] { return QDateTime::currentDateTimeUtc(); }};
    ReviewStore review{(QDir().mkpath(state), state), workspace.root()};
    ProposedReelsModel proposed{stem, queue, DismissedMoments(UserDefaults(workspace.home().path(u"d.ini"_s))),
                                sourceBundle()};
    ReelsGridModel grid{stem, review, workspace.home().path(u"thumbs"_s), sourceBundle()};
};

TEST_F(ReelReviewRoad, FromTickedMomentsToAReelInBuffer)
{
    QObject::connect(&proposed, &ProposedReelsModel::render, &model,
                     [this](const QStringList &ids) { model.renderApproved(ids, recording.url); });
    grid.setRerender([this](const QStringList &ids) { return model.rerender(ids, recording.url); });
    QSet<QString> chips;
    QObject::connect(&queue, &RenderQueueRunner::stateChanged, &proposed, [&] {
        paneRefresh();
        for (int r = 0; r < proposed.rowCount(); ++r)
            chips.insert(proposed.data(proposed.index(r), ProposedReelsModel::StateChipRole).toString());
    });
    proposed.setShortlist(shortlist);
    paneRefresh();
    proposed.shown();
    queue.start({}, RenderQueueRunner::ChatsRead::All);

    // Tick and render.
    EXPECT_EQ(proposed.renderLabel(), u"Render selected (1)"_s);
    proposed.setChecked(1, true);
    EXPECT_EQ(proposed.renderLabel(), u"Render selected (2)"_s);
    proposed.renderSelected();
    // The render runs under `nice -n 15`: beside four busy programs a core it
    // takes minutes. The test's waits, added up, stay under its limit.
    ASSERT_TRUE(waitFor([&] { return queue.state().jobs.isEmpty() && !queue.isBuilding(); }, 450000))
        << queue.state().jobs.value(0).reason.value_or(QString()).toStdString();
    paneRefresh();
    EXPECT_TRUE(chips.contains(u"Queued"_s));
    EXPECT_TRUE(chips.contains(u"Rendering 1 of 2…"_s));
    EXPECT_TRUE(chips.contains(u"Rendering 2 of 2…"_s));
    ASSERT_EQ(reelFiles().size(), 2);
    EXPECT_TRUE(QFileInfo(reelFiles().first()).fileName().startsWith(u"A_"_s));
    EXPECT_EQ(proposed.rowCount(), 0) << "clip \"a\" is rendered as A_….mp4";
    EXPECT_EQ(proposed.statusText(), u"Everything proposed has been rendered."_s);

    // The grid, with posters and lengths.
    EXPECT_EQ(grid.countsLine(), u"2 rendered · 2 to review · 0 scheduled or posted"_s);
    ASSERT_TRUE(waitFor([&] {
        return !reelData(u"A"_s, ReelsGridModel::PosterRole).toString().isEmpty() &&
               !reelData(u"B"_s, ReelsGridModel::PosterRole).toString().isEmpty();
    }));
    EXPECT_NE(reelData(u"A"_s, ReelsGridModel::LengthRole), u"…"_s);

    // Approve A, reject B, undo B.
    grid.approve(row(u"A"_s));
    ASSERT_TRUE(waitFor([&] { return !review.working(); }));
    EXPECT_EQ(LedgerFile::load(state).entry(stem + u'/' + QFileInfo(reelFiles()[0]).fileName()).review,
              ReviewState::approved);
    EXPECT_EQ(passes, QList<double>{5.0});
    EXPECT_EQ(reelData(u"A"_s, ReelsGridModel::BadgeTextRole), u"Approved"_s);
    grid.reject(row(u"B"_s));
    ASSERT_TRUE(waitFor([&] { return !review.working(); }));
    EXPECT_EQ(row(u"B"_s), 1);
    EXPECT_TRUE(reelData(u"B"_s, ReelsGridModel::RejectedRole).toBool());
    EXPECT_TRUE(reelData(u"B"_s, ReelsGridModel::PosterRole).toString().endsWith(u"&grey=1"_s));
    grid.undo(row(u"B"_s));
    ASSERT_TRUE(waitFor([&] { return !review.working(); }));
    EXPECT_EQ(reelData(u"B"_s, ReelsGridModel::BadgeTextRole), u"Pending review"_s);

    // Re-render A in another look: the choice, the mark, a real build, the date.
    grid.rerenderAs(row(u"A"_s), u"editorial"_s);
    ASSERT_TRUE(waitFor([&] { return !review.working(); }));
    EXPECT_EQ(QJsonDocument::fromJson(readFile(jobPath(stem, u"templates.json"_s))).object(),
              (QJsonObject{{u"a"_s, u"editorial"_s}}));
    EXPECT_EQ(reelData(u"A"_s, ReelsGridModel::RerenderNoteRole), u"Re-rendering…"_s);
    ASSERT_TRUE(waitFor([&] { return queue.state().jobs.isEmpty() && !queue.isBuilding(); }, 450000));
    review.reload();
    ASSERT_TRUE(waitFor([&] { return !review.working(); }));
    EXPECT_TRUE(reelData(u"A"_s, ReelsGridModel::RerenderNoteRole).toString().startsWith(u"Re-rendered "_s));
    EXPECT_EQ(reelData(u"A"_s, ReelsGridModel::BadgeTextRole), u"Approved"_s);

    // Drafts on two saved channels, written as the scheduler pass writes them.
    ASSERT_FALSE(AppState{state}.saveChannels(
        {{u"c1"_s, u"instagram"_s, u"Studio Instagram"_s}, {u"c2"_s, u"tiktok"_s, u"Studio TikTok"_s}}));
    const QString keyA = stem + u'/' + QFileInfo(reelFiles()[0]).fileName();
    const QDateTime due = QDateTime::currentDateTimeUtc().addDays(2);
    LedgerFile::mutate(state, [&](ReelLedger &l) {
        for (const QString &c : {u"c1"_s, u"c2"_s})
            l.reels[keyA].posts.insert(c, {.postId = u"p-"_s + c, .dueAt = due});
    });
    review.reload();
    ASSERT_TRUE(waitFor([&] { return !review.working(); }));
    EXPECT_EQ(reelData(u"A"_s, ReelsGridModel::BadgeTextRole), u"Approved · in Buffer drafts"_s);
    EXPECT_FALSE(reelData(u"A"_s, ReelsGridModel::RerenderEnabledRole).toBool());
    EXPECT_EQ(reelData(u"A"_s, ReelsGridModel::RerenderHelpRole), ReelCardRules::liveRerenderHelp);
    grid.undo(row(u"A"_s));
    ASSERT_TRUE(waitFor([&] { return !review.working(); }));
    EXPECT_EQ(grid.message(), u"Already scheduled in Buffer — delete the post there first."_s);
    grid.clearMessage();
    EXPECT_EQ(grid.message(), QString());
    LedgerFile::mutate(state,
                       [&](ReelLedger &l) { l.reels[keyA].posts[u"c1"_s].status = ChannelPost::Status::scheduled; });
    review.reload();
    ASSERT_TRUE(waitFor([&] { return !review.working(); }));
    const QString badge = reelData(u"A"_s, ReelsGridModel::BadgeTextRole).toString();
    EXPECT_TRUE(badge.startsWith(u"Scheduled "_s)) << badge.toStdString();
    EXPECT_TRUE(badge.endsWith(u" · more channels waiting"_s)) << badge.toStdString();
    EXPECT_EQ(reelData(u"A"_s, ReelsGridModel::DetailTextRole), u"Studio Instagram, Studio TikTok"_s);
}

} // namespace
