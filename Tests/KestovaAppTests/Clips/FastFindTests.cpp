#include "Clips/FastFind.h"
#include "Clips/Shortlist.h"

#include "HttpsTestServer.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"
#include "State/AppState.h"
#include "TestFiles.h"
#include "TestWorkspace.h"
#include "WaitFor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

const QString stem = QStringLiteral("2026-03-04_0930");

template <typename Work> auto offMain(Work work)
{
    QFuture<decltype(work())> future = QtConcurrent::run(work);
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }, 120000));
    return future.result();
}

TEST(FastFind, Handles)
{
    const std::pair<const char *, bool> cases[] = {
        {"  REPROCESS\n", true},
        {"reprocess", false},
        {"Recording 2026-03-04_0930. Analyze for new reels. The transcript is ready.", true},
        {"Recording 2026-03-04_0930 please", false},
        {"Please: Recording x. Analyze for new reels.", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(FastFind::handles(QString::fromUtf8(text)), expected) << text;
    EXPECT_EQ(FastFind::stageText(FastFind::Stage::Queued),
              QStringLiteral("Queued for the low-cost search (usually a few minutes)…"));
}

const QByteArray searchReply = R"({"result":{"clips":[
    {"id":"A","title":"Pricing fails","start":75.9,"end":130,"recommended":true,
     "spec":{"segs":[[75.9,130]],"title":"Pricing fails"}},
    {"id":"B","title":"No cut","spec":{"segs":[]}}],
  "posts":[{"type":"story","hook":"A hook","body":"A body","sourceClipId":"A"}]}})";

class FastFindSearchTest : public ::testing::Test
{
protected:
    FastFindSearchTest()
    {
        QJsonObject words{
            {QStringLiteral("version"), 1},
            {QStringLiteral("segments"),
             QJsonArray{QJsonObject{{QStringLiteral("start"), 75.9},
                                    {QStringLiteral("end"), 80.0},
                                    {QStringLiteral("text"), QStringLiteral("Pricing fails when nobody asks.")}}}},
            {QStringLiteral("words"), QJsonArray()}};
        writeFile(workspace.path(QStringLiteral("jobs/") + stem + QStringLiteral("/words_all.json")),
                  QJsonDocument(words).toJson());
        QDir().mkpath(temporaryRoot);
    }

    FastFind::Options options()
    {
        return {.client = AIClient(
                    AIClient::Options{.http = &http,
                                      .apiURL = server.url(QStringLiteral("/api")).toString(),
                                      .auth =
                                          [] {
                                              return QJsonObject{{QStringLiteral("deviceId"), QStringLiteral("d")}};
                                          },
                                      .writingStyle = [] { return std::nullopt; },
                                      .pollInterval = 50ms}),
                .temporaryRoot = temporaryRoot};
    }

    FastFind::Result search(AIRequest::Mode mode, QStringList exclude = {})
    {
        return offMain([&] {
            return FastFind::run(
                stem, exclude, QStringLiteral("funny ones"), mode,
                [this](FastFind::Stage stage) {
                    EXPECT_EQ(QThread::currentThread(), qApp->thread());
                    stages.append(stage);
                },
                options());
        });
    }

    bool temporaryFoldersLeft() const
    {
        return !QDir(temporaryRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
    }

    TestWorkspace workspace;
    QString temporaryRoot = workspace.home().path(QStringLiteral("runtime-tmp"));
    HttpsTestServer server;
    QtHttpClient http{server.clientConfiguration()};
    QList<FastFind::Stage> stages;
};

TEST_F(FastFindSearchTest, ARealSearchLeavesShortlistAndPosts)
{
    server.enqueue(HttpsTestServer::reply(200, searchReply));
    const FastFind::Result result = search(AIRequest::Mode::Now, {QStringLiteral("Z: \"Old\" 0:00-0:10")});

    ASSERT_TRUE(std::holds_alternative<QString>(result))
        << (std::holds_alternative<FastFind::Failure>(result)
                ? std::get<FastFind::Failure>(result).message.toStdString()
                : std::string("AI error"));
    const QString summary = std::get<QString>(result);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("Found 1 reel moment and 1 post idea."))) << summary.toStdString();
    EXPECT_TRUE(Shortlist::looksLikeShortlist(summary));
    EXPECT_EQ(stages, (QList<FastFind::Stage>{FastFind::Stage::Preparing, FastFind::Stage::Finding,
                                              FastFind::Stage::Checking}));

    const auto shortlist = Shortlist::load(stem, workspace.root());
    ASSERT_TRUE(shortlist);
    ASSERT_EQ(shortlist->clips.size(), 1);
    EXPECT_EQ(shortlist->clips[0].title, QStringLiteral("Pricing fails"));
    EXPECT_EQ(shortlist->unusable->size(), 1);
    EXPECT_TRUE(QFile::exists(workspace.path(QStringLiteral("jobs/") + stem + QStringLiteral("/posts.json"))));

    const QList<HttpsTestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path(), QByteArray("/api/v1/ai/moments"));
    const QJsonObject body = QJsonDocument::fromJson(requests[0].body).object();
    EXPECT_EQ(body.value(QStringLiteral("recording")).toString(), stem);
    EXPECT_EQ(body.value(QStringLiteral("mode")).toString(), QStringLiteral("now"));
    EXPECT_EQ(body.value(QStringLiteral("instruction")).toString(), QStringLiteral("funny ones"));
    EXPECT_EQ(body.value(QStringLiteral("exclude")).toArray().size(), 1);
    const QString prompt = body.value(QStringLiteral("prompt")).toString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("[75.90–80.00] Pricing fails when nobody asks.")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("- boxed:")));
    EXPECT_FALSE(prompt.contains(QStringLiteral("funny ones"))) << "the instruction goes only to the AI service";
    EXPECT_FALSE(temporaryFoldersLeft());
}

// The finish step sets a damaged posts.json aside and says so on standard
// error while it succeeds: the summary (the chat's answer) carries it after
// its own lines.
TEST_F(FastFindSearchTest, AScriptsNoticeReachesTheSummary)
{
    const QString posts = workspace.path(QStringLiteral("jobs/") + stem + QStringLiteral("/posts.json"));
    writeFile(posts, R"({"version": 2, "posts": [)");
    server.enqueue(HttpsTestServer::reply(200, searchReply));
    const FastFind::Result result = search(AIRequest::Mode::Now);
    ASSERT_TRUE(std::holds_alternative<QString>(result));
    const QStringList lines = std::get<QString>(result).split(u'\n');
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Found 1 reel moment and 1 post idea.")))
        << lines.first().toStdString();
    EXPECT_TRUE(
        lines.last().startsWith(QStringLiteral("posts.json could not be read and was moved to posts.json.damaged-")))
        << lines.last().toStdString();
    const QStringList aside = QDir(QFileInfo(posts).path()).entryList({QStringLiteral("posts.json.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(QFileInfo(posts).path() + u'/' + aside.first()), QByteArray(R"({"version": 2, "posts": [)"));
}

TEST_F(FastFindSearchTest, AQueuedBatchReportsItsStage)
{
    server.enqueue(HttpsTestServer::reply(202, R"({"batchId":"b1"})"));
    server.enqueue(HttpsTestServer::reply(200, R"({"status":"running"})"));
    server.enqueue(HttpsTestServer::reply(200, QByteArray(R"({"status":"done",)") + searchReply.mid(1)));
    const FastFind::Result result = search(AIRequest::Mode::Batch);
    ASSERT_TRUE(std::holds_alternative<QString>(result));
    EXPECT_EQ(stages, (QList<FastFind::Stage>{FastFind::Stage::Preparing, FastFind::Stage::Finding,
                                              FastFind::Stage::Queued, FastFind::Stage::Checking}));
    EXPECT_FALSE(temporaryFoldersLeft());
}

TEST_F(FastFindSearchTest, FailingStepsLeaveNoTemporaryFolder)
{
    server.enqueue(HttpsTestServer::reply(503, ""));
    const FastFind::Result busy = search(AIRequest::Mode::Now);
    ASSERT_TRUE(std::holds_alternative<AIError>(busy));
    EXPECT_EQ(std::get<AIError>(busy).kind, AIError::Kind::Server);
    EXPECT_EQ(stages, (QList<FastFind::Stage>{FastFind::Stage::Preparing, FastFind::Stage::Finding}));
    EXPECT_FALSE(temporaryFoldersLeft());

    QFile::remove(workspace.path(QStringLiteral("jobs/") + stem + QStringLiteral("/words_all.json")));
    const FastFind::Result untranscribed = search(AIRequest::Mode::Now);
    ASSERT_TRUE(std::holds_alternative<FastFind::Failure>(untranscribed));
    EXPECT_EQ(std::get<FastFind::Failure>(untranscribed).message, QStringLiteral("This call has no transcript yet."));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(temporaryFoldersLeft());
}

TEST_F(FastFindSearchTest, TheTemporaryFolderIsPrivate)
{
    // The finish step looks at its folder while the search runs.
    server.setHandler([this](const HttpsTestServer::Request &) {
        const QStringList folders = QDir(temporaryRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_EQ(folders.size(), 1);
        if (!folders.isEmpty()) {
            EXPECT_TRUE(folders[0].startsWith(QStringLiteral("kv-fastfind-")));
            struct stat info
            {
            };
            EXPECT_EQ(::stat(QFile::encodeName(temporaryRoot + QLatin1Char('/') + folders[0]).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
        return HttpsTestServer::reply(200, searchReply);
    });
    EXPECT_TRUE(std::holds_alternative<QString>(search(AIRequest::Mode::Now)));
}

} // namespace
