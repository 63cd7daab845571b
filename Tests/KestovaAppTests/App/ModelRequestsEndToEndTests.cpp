// The Model's requests with the real transcription, clip finder and publish
// queue against loopback fakes of the AI service and Buffer.

#include "App/LiveModelWork.h"
#include "App/Model.h"
#include "App/TranscriberQueue.h"
#include "BufferFake.h"
#include "Clips/AIHealth.h"
#include "Clips/Shortlist.h"
#include "HttpsTestServer.h"
#include "Library/MediaFixtures.h"
#include "Library/RecordingStore.h"
#include "MemorySecretBackend.h"
#include "Net/Keychain.h"
#include "Net/QtHttpClient.h"
#include "Publishing/URLSessionPublisherTransport.h"
#include "QtPrinters.h"
#include "Rendering/RenderQueueRunner.h"
#include "ScopedVariable.h"
#include "State/AppState.h"
#include "State/WorkspaceSetupRunner.h"
#include "TemporaryHostFake.h"
#include "TestFiles.h"
#include "TestWorkspace.h"
#include "Transcription/Transcriber.h"
#include "WaitFor.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QString stem = QStringLiteral("2026-03-05_0900");

// The search writes the id in lower case; reel files carry it upper-cased.
const QByteArray searchReply = R"({"result":{"clips":[
    {"id":"a","title":"Pricing fails","start":2.0,"end":6.0,"recommended":true,
     "spec":{"segs":[[2.0,6.0]],"title":"Pricing fails"}}],
  "posts":[]}})";

class ModelRequestsEndToEnd : public ::testing::Test
{
protected:
    ModelRequestsEndToEnd()
    {
        writeFile(scriptFile, R"({"segments":[{"start":2.0,"end":6.0,"text":" Pricing fails when nobody asks.",
            "words":[{"word":" Pricing","start":2.0,"end":2.5},{"word":" fails","start":2.6,"end":3.0}]}],
            "language":"en","duration":12.0})");
        const QString media = Workspace::recordingsDir() + QLatin1Char('/') + stem + QStringLiteral(".mp4");
        EXPECT_TRUE(MediaFixtures::call(media, 12));
        recording.stem = stem;
        recording.url = media;
        recording.sidecar = Recording::Sidecar{.startedAt = QDateTime::currentDateTimeUtc().addSecs(-120),
                                               .endedAt = QDateTime::currentDateTimeUtc().addSecs(-60)};
        vault.set(buffer.key(), QStringLiteral("buffer.apiKey"));
        TestWorkspace::encodeQuickly();
    }

    TestWorkspace workspace;
    const QString scriptFile = workspace.home().path(QStringLiteral("whisper-script.json"));
    ScopedVariable pythonPath{"PYTHONPATH", KESTOVA_FAKE_WHISPER};
    ScopedVariable noBytecode{"PYTHONDONTWRITEBYTECODE", "1"};
    ScopedVariable script{"FAKE_WHISPER_SCRIPT", scriptFile.toUtf8()};
    ScopedVariable log{"FAKE_WHISPER_LOG", workspace.home().path(QStringLiteral("whisper-log.jsonl")).toUtf8()};
    Recording recording;

    HttpsTestServer ai;
    QtHttpClient aiHttp{ai.clientConfiguration()};
    BufferFake buffer;
    TemporaryHostFake host;
    QtHttpClient bufferHttp{buffer.server().clientConfiguration()};
    MemorySecretBackend secrets;
    Keychain vault{secrets};

    Transcriber transcriber;
    RenderQueueRunner renders{AppState::shared().root + QStringLiteral("/renderqueue.json"), workspace.root()};
    TranscriberQueue queue{transcriber};
    WorkspaceSetupRunner setup{[](const Workspace::SetupProgress &) { return std::optional<Workspace::SetupError>{}; }};
    RecordingStore store{Workspace::recordingsDir(),
                         workspace.root(),
                         workspace.home().path(QStringLiteral("thumbs")),
                         workspace.home().path(QStringLiteral("state")),
                         nullptr,
                         [this](const QString &, const QString &, const QString &, const QDateTime &,
                                const RecorderActivity &) { return QList<Recording>{recording}; }};
    ChatStore chats{workspace.home().path(QStringLiteral("state/chats"))};
    FastFindStatus status;
    AIHealth health;
    const QString stateDir = workspace.home().path(QStringLiteral("pubstate"));
    LiveModelWork work{
        store, UserDefaults::standard(QStringLiteral("test.kestova.requests")),
        LiveModelWork::Options{
            .transcriber = &transcriber,
            .renders = &renders,
            .autoFind = nullptr,
            .search = {.client = AIClient(AIClient::Options{
                           .http = &aiHttp,
                           .apiURL = ai.url(QStringLiteral("/api")).toString(),
                           .auth =
                               [] {
                                   return QJsonObject{{QStringLiteral("deviceId"), QStringLiteral("d")}};
                               },
                           .writingStyle = [] { return std::nullopt; },
                           .pollInterval = 50ms}),
                       .temporaryRoot = {}},
            .transport =
                [this] {
                    return std::make_unique<URLSessionPublisherTransport>(
                        bufferHttp, vault, AppConfig{},
                        PublishingEndpoints{.buffer = buffer.endpoint(), .temporaryHost = host.endpoint()});
                },
            .places =
                [this] {
                    return PublishQueue::Places{
                        .workspace = workspace.root(), .state = stateDir, .temporaryHosting = true};
                },
        }};
    Model model{store, chats, queue, setup, [] { return QDateTime::currentDateTimeUtc(); }};
};

TEST_F(ModelRequestsEndToEnd, DiscoverRenderAndPublishQueued)
{
    model.setWork(&work, &status, &health);
    bool listed = false;
    model.refresh([&] { listed = true; });
    ASSERT_TRUE(waitFor([&] { return listed; }));
    ASSERT_EQ(model.selected(), recording.url);

    ai.enqueue(HttpsTestServer::reply(200, searchReply));
    model.findReels();
    EXPECT_EQ(model.runs().value(stem).text, QStringLiteral("Transcribing the call on this computer…"));
    ASSERT_TRUE(waitFor([&] { return status.line(stem).has_value(); }, 120000));

    EXPECT_TRUE(QFile::exists(workspace.path(QStringLiteral("jobs/") + stem + QStringLiteral("/words_all.json"))));
    const auto shortlist = Shortlist::load(stem, workspace.root());
    ASSERT_TRUE(shortlist);
    ASSERT_EQ(shortlist->clips.size(), 1);
    const QList<ChatRecord::Message> messages = model.chats().value(stem).messages;
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].role, QStringLiteral("user"));
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Recording ") + stem + QStringLiteral(".mp4.")));
    EXPECT_TRUE(messages[1].text.startsWith(status.line(stem)->text)) << messages[1].text.toStdString();
    EXPECT_FALSE(status.line(stem)->isError);
    EXPECT_TRUE(model.runs().isEmpty());
    EXPECT_FALSE(chats.loadAll().value(stem).inFlight);

    // The ticked clip becomes a reel through the real render queue.
    renders.start({}, RenderQueueRunner::ChatsRead::All);
    model.renderApproved({QStringLiteral("a")}, recording.url);
    // The render runs under `nice -n 15`: beside four busy programs a core it
    // takes minutes. The test's waits, added up, stay under its limit.
    ASSERT_TRUE(waitFor([&] { return renders.state().jobs.isEmpty() && !renders.isBuilding(); }, 720000))
        << renders.state().jobs.value(0).reason.value_or(QString()).toStdString();
    EXPECT_EQ(Shortlist::renderedIDs(stem, workspace.root()), QSet<QString>{QStringLiteral("A")});

    // Automatic discovery's render of the id as the shortlist writes it.
    std::optional<std::optional<QString>> answer;
    model.autoRender(QStringLiteral("a"), recording, [&](const std::optional<QString> &text) { answer = text; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }, 280000));
    EXPECT_EQ(*answer, std::nullopt);

    // One job file: the lines go to the recording clicked, even when the
    // selection moves during the run.
    ASSERT_FALSE(AppState{stateDir}.saveChannels(
        {{QStringLiteral("c1"), QStringLiteral("instagram"), QStringLiteral("Studio")}}));
    writeFile(workspace.path(QStringLiteral("output/clip.mp4")), "the video");
    writeFile(workspace.path(QStringLiteral("publish-queue/clip.json")),
              R"({"video":"output/clip.mp4","caption":"Watch this"})");
    model.publishQueuedNow();
    model.setSelected(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !model.busy(); }, 60000));
    const QList<ChatRecord::Message> after = model.chats().value(stem).messages;
    ASSERT_EQ(after.size(), 3);
    EXPECT_TRUE(after[2].text.startsWith(QStringLiteral("Publish clip: Studio [instagram] ")))
        << after[2].text.toStdString();
    EXPECT_TRUE(QFile::exists(workspace.path(QStringLiteral("publish-queue/done/clip.json"))));
}

} // namespace
