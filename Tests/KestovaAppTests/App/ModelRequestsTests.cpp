#include "App/FakeTranscriptionQueue.h"
#include "App/Model.h"
#include "App/ModelWorld.h"
#include "ChatCommand.h"
#include "Clips/AIHealth.h"
#include "Library/RecordingStore.h"
#include "ModelRules.h"
#include "QtPrinters.h"
#include "State/AppState.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QMutex>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QDateTime now = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
const QString warn = ModelRules::warningPrefix();

QByteArray aiErrorLog()
{
    return readFile(AppState::shared().root + QStringLiteral("/ai-errors.log"));
}

class ModelRequestsTest : public ::testing::Test, protected ModelWorld
{
protected:
    void SetUp() override
    {
        makeModel([] { return now; });
    }

    static QString url(const QString &stem) { return QStringLiteral("/rec/") + stem + QStringLiteral(".mp4"); }
    static Recording recording(const QString &stem, Recording::Status::Kind kind = Recording::Status::Kind::New)
    {
        return Recording{.stem = stem, .url = url(stem), .status = {kind}};
    }
    QStringList texts(const QString &stem) const
    {
        QStringList out;
        for (const ChatRecord::Message &message : model->chats().value(stem).messages)
            out.append((message.role == QStringLiteral("user") ? QStringLiteral("U:") : QStringLiteral("A:")) +
                       message.text);
        return out;
    }
    std::optional<QString> runText(const QString &stem) const
    {
        const auto it = model->runs().constFind(stem);
        return it == model->runs().cend() ? std::nullopt : std::optional(it->text);
    }
};

const QByteArray twoClips = R"({"clips":[{"id":"A","title":"Pricing","start":1,"end":20},
                                          {"id":"b","title":"Hooks","start":30,"end":45}]})";

TEST_F(ModelRequestsTest, SendDecidesBetweenTheCommands)
{
    const QStringList excluded = AIRequest::excludeLines(std::optional(twoClips));
    ASSERT_EQ(excluded.size(), 2);
    const QString request = ChatCommand::analysisRequest(QStringLiteral("s5.mp4"), QStringLiteral("s5"));
    const struct
    {
        QString text;
        bool searches;
        QStringList exclude;
        std::optional<QString> instruction;
    } cases[] = {
        {QStringLiteral(" \t "), false, {}, {}},
        {QStringLiteral("\n\n"), false, {}, {}},
        {QStringLiteral(" REPROCESS\n"), true, {}, std::nullopt},
        {QStringLiteral("More CLIPS please"), true, excluded, QStringLiteral("More CLIPS please")},
        {QStringLiteral("RENDER_APPROVED A"), false, {}, {}},
        {request, true, excluded, std::nullopt},
    };
    int index = 0;
    for (const auto &c : cases) {
        const QString stem = QStringLiteral("s%1").arg(index++);
        writeJob(stem, QStringLiteral("shortlist.json"), twoClips);
        const qsizetype before = work.searches.size();
        model->send(c.text, url(stem));
        SCOPED_TRACE(c.text.toStdString());
        if (c.searches) {
            ASSERT_EQ(work.searches.size(), before + 1);
            const FakeModelWork::Search &search = work.searches.last();
            EXPECT_EQ(search.stem, stem);
            EXPECT_EQ(search.exclude, c.exclude);
            EXPECT_EQ(search.instruction, c.instruction);
            EXPECT_EQ(search.mode, AIRequest::Mode::Now);
            EXPECT_EQ(texts(stem), QStringList{QStringLiteral("U:") + c.text}); // untrimmed
            EXPECT_EQ(runText(stem), QStringLiteral("Preparing transcript…"));
            EXPECT_TRUE(chats.loadAll().value(stem).inFlight);
        } else {
            EXPECT_EQ(work.searches.size(), before);
            const QStringList expected =
                c.text == QStringLiteral(" \t ")
                    ? QStringList{}
                    : QStringList{QStringLiteral("U:") + c.text, QStringLiteral("A:") + ChatCommand::fixedAnswer()};
            EXPECT_EQ(texts(stem), expected);
        }
    }
}

TEST_F(ModelRequestsTest, ABusyRecordingGetsOnlyTheNote)
{
    model->send(QStringLiteral("REPROCESS"), url(QStringLiteral("a")));
    model->send(QStringLiteral("REPROCESS"), url(QStringLiteral("a")));
    transcription.active.insert(QStringLiteral("b"));
    model->send(QStringLiteral("find clips"), url(QStringLiteral("b")));

    EXPECT_EQ(work.searches.size(), 1);
    EXPECT_EQ(
        texts(QStringLiteral("a")),
        (QStringList{QStringLiteral("U:REPROCESS"),
                     QStringLiteral("A:") + warn + QStringLiteral("Already discovering content in this recording.")}));
    EXPECT_EQ(texts(QStringLiteral("b")),
              QStringList{QStringLiteral("A:") + warn + QStringLiteral("This call is still being transcribed.")});
}

TEST_F(ModelRequestsTest, StagesSuccessAndFailuresOfAnInteractiveSearch)
{
    const QString a = QStringLiteral("a");
    status.setLine(a, {.text = QStringLiteral("old"), .isError = false});
    model->send(QStringLiteral("REPROCESS"), url(a));
    EXPECT_FALSE(status.line(a)); // the previous closing line goes at the start
    const FakeModelWork::Search search = work.searches.last();
    const struct
    {
        FastFind::Stage stage;
        const char *text;
    } stages[] = {
        {FastFind::Stage::Finding, "Finding moments…"},
        {FastFind::Stage::Queued, "Queued for the low-cost search (usually a few minutes)…"},
        {FastFind::Stage::Checking, "Checking clips…"},
        {FastFind::Stage::Preparing, "Preparing transcript…"},
    };
    for (const auto &s : stages) {
        search.onStage(s.stage);
        EXPECT_EQ(runText(a), QString::fromUtf8(s.text));
    }
    search.done(QStringLiteral("Found 2 reels.\nA: Pricing"));
    EXPECT_FALSE(runText(a));
    EXPECT_FALSE(chats.loadAll().value(a).inFlight);
    EXPECT_EQ(texts(a).last(), QStringLiteral("A:Found 2 reels.\nA: Pricing"));
    EXPECT_EQ(status.line(a), (FastFindStatus::Line{.text = QStringLiteral("Found 2 reels."), .isError = false}));
    search.onStage(FastFind::Stage::Checking); // late stage: no run to change
    EXPECT_FALSE(runText(a));

    // Failures: an AI error that does not pause goes to the error log; any
    // other failure shows its message. No closing line after either.
    const AIError tooLarge{AIError::Kind::TooLarge, QStringLiteral("details")};
    model->send(QStringLiteral("REPROCESS"), url(a));
    work.searches.last().done(tooLarge);
    EXPECT_TRUE(aiErrorLog().endsWith("] tooLarge\ndetails\n\n")) << aiErrorLog().toStdString();
    EXPECT_EQ(texts(a).last(),
              QStringLiteral("A:") + warn + tooLarge.title() + QStringLiteral(". ") + tooLarge.explanation());
    model->send(QStringLiteral("REPROCESS"), url(a));
    work.searches.last().done(FastFind::Failure{QStringLiteral("The clip finder stopped.")});
    EXPECT_EQ(texts(a).last(), QStringLiteral("A:") + warn + QStringLiteral("The clip finder stopped."));
    EXPECT_FALSE(status.line(a));
    EXPECT_FALSE(runText(a));
}

TEST_F(ModelRequestsTest, AnOfflineSearchLeavesNoTraceAndItsResumeSendsAgain)
{
    const QString a = QStringLiteral("a");
    model->send(QStringLiteral("more reels"), url(a));
    const AIError offline{AIError::Kind::Offline, QStringLiteral("no network")};
    work.searches.last().done(offline);

    EXPECT_FALSE(runText(a));
    EXPECT_FALSE(chats.loadAll().value(a).inFlight);
    EXPECT_EQ(model->blockReason(url(a)), std::nullopt);
    EXPECT_EQ(aiErrorLog().count("] offline\nno network\n"), 1);
    ASSERT_TRUE(health.hasResumeAction());
    EXPECT_EQ(texts(a).last(),
              QStringLiteral("A:") + warn + offline.title() + QStringLiteral(". ") + offline.explanation());

    health.retry();
    ASSERT_EQ(work.searches.size(), 2);
    EXPECT_EQ(work.searches.last().instruction, QStringLiteral("more reels"));
    EXPECT_EQ(texts(a).last(), QStringLiteral("U:more reels"));
    EXPECT_EQ(runText(a), QStringLiteral("Preparing transcript…"));
}

// No service address: the chat note says so, in one sentence that names
// where the address goes; like any server error the AI work pauses.
TEST_F(ModelRequestsTest, AMissingServiceAddressIsToldAsItself)
{
    const QString a = QStringLiteral("a");
    model->send(QStringLiteral("more reels"), url(a));
    work.searches.last().done(AIError::missingAddress());
    EXPECT_EQ(texts(a).last(), QStringLiteral("A:") + warn +
                                   QStringLiteral("Discovering content needs the Kestova service, and this copy of "
                                                  "Kestova has no address for it (\"apiURL\" in the bundle's "
                                                  "config.json)."));
    EXPECT_TRUE(health.hasResumeAction());
}

TEST_F(ModelRequestsTest, FindReelsTranscribesWhenNeededThenSearches)
{
    Recording recording = ModelRequestsTest::recording(QStringLiteral("live"), Recording::Status::Kind::Recording);
    Recording offloaded = ModelRequestsTest::recording(QStringLiteral("off"));
    offloaded.offload = OffloadRecord{};
    Recording missing = ModelRequestsTest::recording(QStringLiteral("gone"));
    missing.videoMissing = true;
    Recording damaged = ModelRequestsTest::recording(QStringLiteral("cut"));
    damaged.unreadable = Recording::Unreadable::NoMedia;
    list({recording, offloaded, missing, damaged, ModelRequestsTest::recording(QStringLiteral("ready")),
          ModelRequestsTest::recording(QStringLiteral("raw"))});

    const auto select = [&](const QString &stem) {
        model->setSelected(url(stem));
        model->findReels();
    };
    select(QStringLiteral("live"));
    EXPECT_TRUE(texts(QStringLiteral("live")).isEmpty());
    EXPECT_FALSE(runText(QStringLiteral("live")));
    select(QStringLiteral("off"));
    EXPECT_TRUE(texts(QStringLiteral("off")).last().contains(QStringLiteral("offloaded to free space")));
    select(QStringLiteral("gone"));
    EXPECT_TRUE(texts(QStringLiteral("gone")).last().contains(QStringLiteral("No video file was saved")));
    // Said at once, not by a transcription that fails.
    select(QStringLiteral("cut"));
    EXPECT_TRUE(texts(QStringLiteral("cut")).last().endsWith(*damaged.unreadableReason()));
    EXPECT_FALSE(runText(QStringLiteral("cut")));
    EXPECT_TRUE(work.transcriptions.isEmpty());

    // A transcript exists: the request goes out at once.
    writeJob(QStringLiteral("ready"), QStringLiteral("words_all.json"), "[]");
    select(QStringLiteral("ready"));
    const QString readyRequest = ChatCommand::analysisRequest(QStringLiteral("ready.mp4"), QStringLiteral("ready"));
    EXPECT_EQ(texts(QStringLiteral("ready")), QStringList{QStringLiteral("U:") + readyRequest});
    EXPECT_EQ(runText(QStringLiteral("ready")), QStringLiteral("Preparing transcript…"));

    // No transcript: transcribe, then search through the request.
    const QString raw = QStringLiteral("raw");
    select(raw);
    EXPECT_EQ(runText(raw), QStringLiteral("Transcribing the call on this computer…"));
    ASSERT_EQ(work.transcriptions.size(), 1);
    EXPECT_TRUE(texts(raw).isEmpty());
    transcription.active.clear();
    writeJob(raw, QStringLiteral("words_all.json"), "[]");
    work.transcriptions.last()();
    EXPECT_EQ(work.storeNotices, 1);
    EXPECT_EQ(texts(raw),
              QStringList{QStringLiteral("U:") + ChatCommand::analysisRequest(QStringLiteral("raw.mp4"), raw)});
    EXPECT_EQ(runText(raw), QStringLiteral("Preparing transcript…"));
    EXPECT_EQ(work.searches.last().stem, raw);
}

TEST_F(ModelRequestsTest, FindReelsReportsTheTranscriptionsEnd)
{
    list({recording(QStringLiteral("f")), recording(QStringLiteral("e")), recording(QStringLiteral("n"))});
    model->setSelected(url(QStringLiteral("f")));
    model->findReels();
    work.failures.insert(QStringLiteral("f"), QStringLiteral("ffmpeg stopped"));
    transcription.active.clear();
    work.transcriptions.last()();
    EXPECT_EQ(texts(QStringLiteral("f")),
              QStringList{QStringLiteral("A:") + warn + QStringLiteral("Transcription failed: ffmpeg stopped")});
    EXPECT_FALSE(runText(QStringLiteral("f")));

    model->setSelected(url(QStringLiteral("e")));
    model->findReels();
    transcription.active.clear();
    work.transcriptions.last()();
    EXPECT_EQ(texts(QStringLiteral("e")),
              QStringList{QStringLiteral("A:") + warn +
                          QStringLiteral("Transcription finished without a transcript. Check the Transcript tab.")});

    // The queue takes no job: the run status goes at once.
    work.queueTakesJob = false;
    model->setSelected(url(QStringLiteral("n")));
    model->findReels();
    EXPECT_FALSE(runText(QStringLiteral("n")));
    EXPECT_TRUE(work.searches.isEmpty());
}

TEST_F(ModelRequestsTest, AutomaticSearch)
{
    std::optional<DiscoveryHost::SearchOutcome> outcome;
    const auto done = [&](const DiscoveryHost::SearchOutcome &result) { outcome = result; };

    transcription.active.insert(QStringLiteral("busy"));
    model->autoFindReels(recording(QStringLiteral("busy")), done);
    EXPECT_FALSE(outcome); // never during the call
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, DiscoveryHost::SearchOutcome(FastFind::Failure{QStringLiteral("busy")}));
    EXPECT_TRUE(model->runs().isEmpty());
    EXPECT_TRUE(work.searches.isEmpty());

    const QString a = QStringLiteral("a");
    outcome.reset();
    model->autoFindReels(recording(a), done);
    EXPECT_EQ(runText(a), QStringLiteral("Discovering content automatically…"));
    EXPECT_EQ(work.searches.last().mode, AIRequest::Mode::Batch);
    EXPECT_FALSE(chats.loadAll().value(a).inFlight);
    writeJob(a, QStringLiteral("shortlist.json"), R"({"clips":[]})");
    work.searches.last().done(QStringLiteral("Nothing stood out.\nmore"));
    EXPECT_EQ(*outcome, DiscoveryHost::SearchOutcome(0));
    EXPECT_EQ(status.line(a)->text,
              QStringLiteral("No strong moments found. You can still click Discover more content to search again."));
    EXPECT_EQ(texts(a), QStringList{QStringLiteral("A:Nothing stood out.\nmore")});
    EXPECT_FALSE(runText(a));

    model->autoFindReels(recording(a), done);
    writeJob(a, QStringLiteral("shortlist.json"), twoClips);
    work.searches.last().done(QStringLiteral("Two reels."));
    EXPECT_EQ(*outcome, DiscoveryHost::SearchOutcome(2));
    EXPECT_EQ(status.line(a)->text, QStringLiteral("Two reels."));

    // A failure writes nothing and logs nothing here.
    model->autoFindReels(recording(a), done);
    const AIError offline{AIError::Kind::Offline, {}};
    work.searches.last().done(offline);
    EXPECT_EQ(*outcome, DiscoveryHost::SearchOutcome(offline));
    EXPECT_EQ(texts(a).size(), 2);
    EXPECT_FALSE(health.problem());
    EXPECT_FALSE(runText(a));
}

TEST_F(ModelRequestsTest, ReelsFromTheLatestRecording)
{
    // No recordings: nothing selected, nothing started.
    model->setSelected(url(QStringLiteral("stale")));
    model->makeReelsFromLatest();
    ASSERT_TRUE(waitFor([&] { return !model->selected(); }));
    EXPECT_TRUE(work.transcriptions.isEmpty());

    // The decisions follow the selection in the same turn.
    const auto run = [&] {
        model->setSelected(std::nullopt);
        model->makeReelsFromLatest();
        return waitFor([&] { return model->selected() == url(QStringLiteral("new")); });
    };
    {
        QMutexLocker lock(&mutex);
        listed = {recording(QStringLiteral("new")), recording(QStringLiteral("old"))};
    }
    // Searched before: nothing.
    writeJob(QStringLiteral("new"), QStringLiteral("shortlist.json"), R"({"clips":[]})");
    ASSERT_TRUE(run());
    EXPECT_TRUE(work.transcriptions.isEmpty());
    QFile::remove(ws + QStringLiteral("/jobs/new/shortlist.json"));

    ASSERT_TRUE(run()); // automatic discovery off: "Discover content"
    ASSERT_EQ(work.transcriptions.size(), 1);
    EXPECT_TRUE(work.adopted.isEmpty());

    transcription.active.clear();
    work.transcriptions.takeLast()(); // ends without a transcript: the run goes
    work.autoFind = true;
    ASSERT_TRUE(run());
    EXPECT_EQ(work.adopted, QStringList{QStringLiteral("new")});
    EXPECT_TRUE(work.transcriptions.isEmpty());
}

TEST_F(ModelRequestsTest, RenderRequests)
{
    model->renderApproved({}, url(QStringLiteral("a")));
    model->renderApproved({QString(), QString()}, url(QStringLiteral("a")));
    EXPECT_TRUE(work.renders.isEmpty());
    EXPECT_EQ(work.successMoments, 0);

    model->renderApproved({QStringLiteral("a"), QString(), QStringLiteral("bC")}, url(QStringLiteral("a")));
    ASSERT_EQ(work.renders.size(), 1);
    EXPECT_EQ(work.renders.last().stem, QStringLiteral("a"));
    EXPECT_EQ(work.renders.last().ids, (QStringList{QStringLiteral("A"), QStringLiteral("BC")}));
    EXPECT_EQ(work.renders.last().kind, RenderSpec::Kind::Render);
    EXPECT_EQ(work.successMoments, 1);

    // The re-render answers what the queue took; an id no reel can carry
    // ("x y", empty once trimmed) never reaches it.
    EXPECT_EQ(
        model->rerender({QStringLiteral("d"), QStringLiteral("x y"), QStringLiteral("  ")}, url(QStringLiteral("a"))),
        QStringList{QStringLiteral("D")});
    EXPECT_EQ(work.renders.last().ids, QStringList{QStringLiteral("D")});
    EXPECT_EQ(work.renders.last().kind, RenderSpec::Kind::Rerender);
    EXPECT_EQ(work.successMoments, 1);
    EXPECT_TRUE(texts(QStringLiteral("a")).isEmpty());
}

TEST_F(ModelRequestsTest, AutomaticRenderRefusalsAndItsCheck)
{
    Recording offloaded = recording(QStringLiteral("off"));
    offloaded.offload = OffloadRecord{};
    Recording missing = recording(QStringLiteral("gone"));
    missing.videoMissing = true;
    transcription.active.insert(QStringLiteral("busy"));
    const struct
    {
        Recording recording;
        QString text;
    } refusals[] = {
        {offloaded, QStringLiteral("The source video was offloaded to free space, so this call can't be transcribed or "
                                   "analysed again. Its reels are kept.")},
        {missing, QStringLiteral("No video file was saved for this call (the recording failed or the file was moved), "
                                 "so there's nothing to analyse.")},
        {recording(QStringLiteral("busy")), QStringLiteral("This call is still being transcribed.")},
    };
    for (const auto &refusal : refusals) {
        std::optional<std::optional<QString>> answer;
        model->autoRender(QStringLiteral("A"), refusal.recording, [&](const auto &text) { answer = text; });
        ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, refusal.text);
    }
    EXPECT_TRUE(work.renders.isEmpty());

    const Recording a = recording(QStringLiteral("a"));
    std::optional<std::optional<QString>> answer;
    const auto keep = [&](const std::optional<QString> &text) { answer = text; };
    model->autoRender(QStringLiteral("b"), a, keep);
    ASSERT_EQ(work.renders.size(), 1);
    EXPECT_EQ(work.renders.last().ids, QStringList{QStringLiteral("b")});
    work.renders.last().done(QStringLiteral("Reel B is already queued."));
    EXPECT_EQ(*answer, QStringLiteral("Reel B is already queued."));

    model->autoRender(QStringLiteral("b"), a, keep);
    work.renders.last().done(std::nullopt);
    EXPECT_EQ(*answer, QStringLiteral("The render finished without producing reel b."));

    // The reel file carries the id upper-cased.
    writeFile(ws + QStringLiteral("/output/a/B_hooks.mp4"), "reel");
    model->autoRender(QStringLiteral(" b"), a, keep);
    work.renders.last().done(std::nullopt);
    EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(ModelRequestsTest, PublishQueuedRunsOnceAndReportsToTheRecordingClicked)
{
    model->setSelected(url(QStringLiteral("a")));
    model->publishQueuedNow();
    model->publishQueuedNow();
    EXPECT_TRUE(model->busy());
    ASSERT_EQ(work.publishRuns.size(), 1);

    model->setSelected(url(QStringLiteral("b")));
    work.publishRuns.last()({QStringLiteral("one posted"), QStringLiteral("two failed")});
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(texts(QStringLiteral("a")),
              (QStringList{QStringLiteral("A:one posted"), QStringLiteral("A:two failed")}));
    EXPECT_TRUE(texts(QStringLiteral("b")).isEmpty());

    // A run that found nothing to publish says so, in the chat and to the
    // window, which shows it: the chat is not on screen.
    QSignalSpy reported(model.get(), &Model::publishReported);
    model->setSelected(url(QStringLiteral("a")));
    model->publishQueuedNow();
    EXPECT_EQ(work.publishRuns.size(), 2);
    work.publishRuns.last()({});
    EXPECT_FALSE(model->busy());
    const QString nothing = QStringLiteral("Nothing is queued to publish: the publish queue has no job files.");
    EXPECT_EQ(texts(QStringLiteral("a")).last(), QStringLiteral("A:") + nothing);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.first().first().toStringList(), QStringList{nothing});

    // No URL and no selection: the lines are dropped.
    model->setSelected(std::nullopt);
    bool done = false;
    model->runPublishQueue(std::nullopt, [&](const QStringList &) { done = true; });
    work.publishRuns.last()({QStringLiteral("dropped")});
    EXPECT_TRUE(done);
    EXPECT_EQ(reported.size(), 1) << "only the button's runs are shown";
    EXPECT_TRUE(model->chats().isEmpty() || !texts(QStringLiteral("a")).contains(QStringLiteral("A:dropped")));
    EXPECT_EQ(model->chats().size(), 1);
}

} // namespace
