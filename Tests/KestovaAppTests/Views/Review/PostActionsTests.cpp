#include "Views/Review/PostActions.h"

#include "HttpsTestServer.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/PostsStore.h"
#include "Ledger/ReviewStore.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "TestWorkspace.h"
#include "Views/Brand/PostImageProvider.h"
#include "Views/Review/PostCardModel.h"
#include "WaitFor.h"

#include "PostKey.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString stem = u"2025-03-14_0930"_s;
const QString key = PostKey::make(stem, u"p1"_s);
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'780'000'000, Qt::UTC);

const QByteArray postsJson = R"({"version": 1, "stem": "2025-03-14_0930", "posts": [
    {"id": "p1", "type": "story", "hook": "Ship it small", "body": "Small steps.", "cta": "Follow",
     "xVariant": "Short one", "status": "proposed"},
    {"id": "p2", "type": "list", "hook": "Three rules", "body": "One. Two. Three.", "status": "approved"}]})";

const QByteArray channelsJson = R"([{"id": "li", "service": "linkedin", "name": "LinkedIn"},
    {"id": "x", "service": "twitter", "name": "X"}, {"id": "ig", "service": "instagram", "name": "Instagram"}])";

// A recording's posts, the saved channels and the ledger of a private home,
// with the app-wide actions and review store over them.
class PostActionsTest : public ::testing::Test
{
protected:
    explicit PostActionsTest(const QString &workspace = {})
        : ws(workspace.isEmpty() ? home.path(u"workspace"_s) : workspace)
    {
        EXPECT_TRUE(QDir().mkpath(state));
        writeFile(state + u"/channels.json"_s, channelsJson);
        writeFile(postsPath(), postsJson);
    }

    QString postsPath() const { return PostsStore::postsPath(stem, ws); }
    QString reelsPath() const { return LedgerFile::path(state); }
    SocialPost stored(const QString &id = u"p1"_s) const
    {
        return PostsStore::post(PostKey::make(stem, id), ws).value_or(SocialPost{});
    }
    void addDraft(const QString &channel)
    {
        LedgerFile::mutate(state, [&](ReelLedger &ledger) {
            ledger.reels[key].posts.insert(
                channel, ChannelPost{.postId = u"b1"_s, .dueAt = now, .status = ChannelPost::Status::draft});
        });
    }
    PostCardModel card(const QString &id = u"p1"_s)
    {
        return PostCardModel({&actions, &review, nullptr}, stem, stored(id), false);
    }

    TempHome home;
    QString ws;
    QString state = home.path(u"state"_s);
    QList<double> passes;
    ReviewStore review{state, ws, [] { return now; }};
    // The store reads on its worker: until what was asked is back.
    void settle()
    {
        ASSERT_TRUE(waitFor([&] { return !review.working(); }));
    }
    PostActions actions{{.stateRoot = state,
                         .workspace = ws,
                         .clock = [] { return now; },
                         .runSoon = [this](double delay) { passes.append(delay); },
                         .rewrite = [this](const SocialPost &post, const QString &mode) { return rewrite(post, mode); },
                         .review = &review}};
    PostActions::Rewrite rewrite;
};

TEST_F(PostActionsTest, ThePostRoad)
{
    settle();
    QSignalSpy changed(&actions, &PostActions::changed);
    PostCardModel drawn = card();
    EXPECT_EQ(drawn.pillText(), u"Proposed"_s);

    drawn.approve();
    settle();
    EXPECT_EQ(stored().status, SocialPost::Status::Approved);
    const ReelEntry entry = LedgerFile::load(state).entry(key);
    EXPECT_EQ(entry.review, ReviewState::approved);
    EXPECT_EQ(entry.channels, (QStringList{u"li"_s, u"x"_s}));
    EXPECT_EQ(passes, QList<double>{5.0});
    EXPECT_EQ(changed.size(), 1);
    drawn.setPost(stored()); // what the owner does on `changed`
    EXPECT_EQ(drawn.pillText(), u"Approved"_s);

    // A card drawn now, before the pass made its draft.
    PostCardModel before = card();
    EXPECT_TRUE(before.undoEnabled());

    addDraft(u"li"_s);
    review.reload();
    settle();
    EXPECT_EQ(drawn.pillText(), u"Draft in Buffer"_s);
    EXPECT_TRUE(drawn.undoShown());
    EXPECT_FALSE(drawn.undoEnabled());
    EXPECT_FALSE(drawn.editEnabled());
    EXPECT_FALSE(drawn.rewriteEnabled());
    EXPECT_FALSE(drawn.imageEnabled());
    EXPECT_FALSE(drawn.rejectEnabled());
    EXPECT_FALSE(drawn.chips().at(0).toMap().value(u"enabled"_s).toBool());

    const QByteArray posts = readFile(postsPath());
    const QByteArray reels = readFile(reelsPath());
    EXPECT_FALSE(actions.undo(stem, before.post()));
    EXPECT_EQ(actions.error(key), u"Delete its Buffer post first."_s);
    EXPECT_EQ(before.errorText(), u"Delete its Buffer post first."_s);
    EXPECT_FALSE(actions.reject(stem, before.post()));
    EXPECT_EQ(actions.error(key), u"Already in Buffer. Delete it there first."_s);
    EXPECT_EQ(readFile(postsPath()), posts);
    EXPECT_EQ(readFile(reelsPath()), reels);
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(PostActionsTest, SaveOntoAMissingFileKeepsTheEditor)
{
    PostCardModel drawn = card();
    drawn.startEdit();
    EXPECT_EQ(drawn.hookField(), u"Ship it small"_s);
    drawn.setHookField(u"Ship it smaller"_s);
    ASSERT_TRUE(QFile::remove(postsPath()));
    QSignalSpy changed(&actions, &PostActions::changed);

    drawn.save();
    EXPECT_TRUE(drawn.editing());
    EXPECT_EQ(drawn.hookField(), u"Ship it smaller"_s);
    EXPECT_EQ(drawn.errorText(), u"Couldn't save the post: posts.json is missing."_s);
    EXPECT_EQ(changed.size(), 0);

    writeFile(postsPath(), postsJson);
    drawn.setCtaField(QString());
    drawn.setXField(u"   "_s);
    drawn.save();
    EXPECT_FALSE(drawn.editing());
    EXPECT_EQ(drawn.errorText(), QString());
    EXPECT_EQ(changed.size(), 1);
    const SocialPost saved = stored();
    EXPECT_EQ(saved.hook, u"Ship it smaller"_s);
    EXPECT_EQ(saved.cta, std::nullopt);
    EXPECT_EQ(saved.xVariant, u"   "_s);
    EXPECT_EQ(saved.status, SocialPost::Status::Proposed);
}

TEST_F(PostActionsTest, CancelWritesNothingAndEditStartsFromTheStoredPost)
{
    PostCardModel drawn = card();
    drawn.startEdit();
    drawn.setBodyField(u"abandoned"_s);
    EXPECT_EQ(drawn.counters().at(0).toMap().value(u"text"_s).toString(), u"LinkedIn 32/1300"_s)
        << "the counters follow the draft";
    const QByteArray before = readFile(postsPath());
    drawn.cancelEdit();
    EXPECT_EQ(readFile(postsPath()), before);
    drawn.startEdit();
    EXPECT_EQ(drawn.bodyField(), u"Small steps."_s);
}

TEST_F(PostActionsTest, ApprovalFollowsOnlyWhatPostsJsonHolds)
{
    // No such post: the ledger keeps its bytes and no pass is asked for.
    writeFile(reelsPath(), "{\n}\n");
    SocialPost ghost{.id = u"gone"_s};
    EXPECT_FALSE(actions.approve(stem, ghost));
    EXPECT_EQ(readFile(reelsPath()), QByteArray("{\n}\n"));
    EXPECT_TRUE(passes.isEmpty());
    EXPECT_EQ(actions.error(PostKey::make(stem, u"gone"_s)),
              u"Couldn't save the post: the post is no longer in posts.json."_s);

    // An unreadable ledger: posts.json goes back to what it said.
    writeFile(reelsPath(), "not json");
    EXPECT_FALSE(actions.approve(stem, stored()));
    EXPECT_EQ(stored().status, SocialPost::Status::Proposed);
    EXPECT_EQ(readFile(reelsPath()), QByteArray("not json"));
    EXPECT_EQ(actions.error(key), u"The review ledger (reels.json) can't be read, so the change was not saved."_s);
    EXPECT_TRUE(passes.isEmpty());
}

TEST_F(PostActionsTest, UndoOfAnEntryTheLedgerHasAsPendingFollowsSilently)
{
    QSignalSpy changed(&actions, &PostActions::changed);
    const SocialPost approved = stored(u"p2"_s);
    ASSERT_EQ(approved.status, SocialPost::Status::Approved);
    EXPECT_TRUE(actions.undo(stem, approved));
    EXPECT_EQ(stored(u"p2"_s).status, SocialPost::Status::Proposed);
    EXPECT_EQ(actions.error(PostKey::make(stem, u"p2"_s)), std::nullopt);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(QFile::exists(reelsPath()));
}

TEST_F(PostActionsTest, RejectAndApproveAgain)
{
    EXPECT_TRUE(actions.reject(stem, stored()));
    EXPECT_EQ(stored().status, SocialPost::Status::Rejected);
    EXPECT_EQ(LedgerFile::load(state).entry(key).review, ReviewState::rejected);
    PostCardModel drawn = card();
    EXPECT_EQ(drawn.pillText(), u"Rejected"_s);
    EXPECT_TRUE(drawn.approveShown());
    EXPECT_FALSE(drawn.rejectShown());
    drawn.approve();
    EXPECT_EQ(stored().status, SocialPost::Status::Approved);
    EXPECT_EQ(LedgerFile::load(state).entry(key).review, ReviewState::approved);
}

TEST_F(PostActionsTest, ADraftAddedAfterDrawingBlocksEveryWrite)
{
    actions.approve(stem, stored());
    PostCardModel drawn = card();
    drawn.startEdit();
    drawn.setHookField(u"Edited behind Buffer's back"_s);
    addDraft(u"x"_s); // the review store has not seen it yet
    const QByteArray before = readFile(postsPath());

    drawn.save();
    EXPECT_TRUE(drawn.editing());
    EXPECT_EQ(drawn.hookField(), u"Edited behind Buffer's back"_s);
    EXPECT_EQ(drawn.errorText(), u"Already in Buffer. Delete it there first."_s);
    EXPECT_FALSE(actions.toggle(stem, drawn.post(), u"li"_s));
    EXPECT_FALSE(actions.removeImage(stem, drawn.post()));
    actions.render(stem, drawn.post(), u"quote"_s, false);
    EXPECT_EQ(actions.busy(key), QString());
    EXPECT_EQ(readFile(postsPath()), before);
}

TEST_F(PostActionsTest, ChannelClicks)
{
    // Proposed: posts.json only.
    EXPECT_TRUE(actions.toggle(stem, stored(), u"li"_s));
    EXPECT_EQ(stored().channels, QStringList{u"x"_s});
    EXPECT_FALSE(QFile::exists(reelsPath()));

    // Approved with an entry: the entry's list follows.
    actions.approve(stem, stored());
    EXPECT_EQ(LedgerFile::load(state).entry(key).channels, QStringList{u"x"_s});
    EXPECT_TRUE(actions.toggle(stem, stored(), u"x"_s));
    EXPECT_EQ(stored().channels, QStringList{});
    EXPECT_EQ(LedgerFile::load(state).entry(key).channels, QStringList{});
    PostCardModel drawn = card();
    EXPECT_FALSE(drawn.approveShown());
    for (const QVariant &chip : drawn.chips())
        EXPECT_FALSE(chip.toMap().value(u"on"_s).toBool());

    // posts.json can't take it: the ledger is left alone.
    ASSERT_TRUE(QFile::remove(postsPath()));
    const QByteArray reels = readFile(reelsPath());
    EXPECT_FALSE(actions.toggle(stem, drawn.post(), u"li"_s));
    EXPECT_EQ(readFile(reelsPath()), reels);
    EXPECT_EQ(actions.error(key), u"Couldn't save the post: posts.json is missing."_s);
}

TEST_F(PostActionsTest, ApproveNeedsATarget)
{
    writeFile(state + u"/channels.json"_s, R"([{"id": "ig", "service": "instagram", "name": "Instagram"}])");
    PostCardModel drawn = card();
    EXPECT_FALSE(drawn.approveEnabled());
    EXPECT_EQ(drawn.channelNote(), u"None of your Buffer channels take this kind of post."_s);
    QFile::remove(state + u"/channels.json"_s);
    drawn.refresh();
    EXPECT_EQ(drawn.channelNote(), u"Connect Buffer to post."_s);
}

// The rewrite against the AI service's loopback fake.
class PostRewriteTest : public PostActionsTest
{
protected:
    PostRewriteTest()
    {
        rewrite = [this](const SocialPost &post, const QString &mode) {
            return AIClient(AIClient::Options{
                                .http = &http,
                                .apiURL = server.url(u"/api"_s).toString(),
                                .auth = [] { return QJsonObject(); },
                                .writingStyle = [] { return std::nullopt; },
                            })
                .rewritePost(post, mode);
        };
    }

    static HttpsTestServer::Reply json(int status, const QByteArray &body)
    {
        HttpsTestServer::Reply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    }

    HttpsTestServer server;
    QtHttpClient http{server.clientConfiguration()};
};

TEST_F(PostRewriteTest, RepliesFailuresAndAGoneCard)
{
    server.enqueue(json(200, R"({"hook": "New hook", "body": "New body"})"));
    settle();
    auto drawn =
        std::make_unique<PostCardModel>(PostCardModel::Services{&actions, &review, nullptr}, stem, stored(), false);
    drawn->rewrite(u"shorter"_s);
    EXPECT_EQ(drawn->busy(), u"rewrite"_s);
    EXPECT_EQ(drawn->rewriteLabel(), u"Rewriting…"_s);
    EXPECT_FALSE(drawn->approveEnabled());
    EXPECT_TRUE(drawn->editEnabled());
    EXPECT_TRUE(drawn->rejectEnabled());
    drawn.reset(); // the card goes away before the reply
    ASSERT_TRUE(waitFor([&] { return actions.busy(key).isEmpty(); }, 60000));
    SocialPost after = stored();
    EXPECT_EQ(after.hook, u"New hook"_s);
    EXPECT_EQ(after.body, u"New body"_s);
    EXPECT_EQ(after.cta, std::nullopt) << "no cta removes it";
    EXPECT_EQ(after.xVariant, u"Short one"_s) << "no x_variant keeps the X text";

    const QList<HttpsTestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path(), QByteArray("/api/v1/ai/post-rewrite"));
    const QJsonObject body = QJsonDocument::fromJson(requests[0].body).object();
    EXPECT_EQ(body.value(u"mode"_s).toString(), u"shorter"_s);
    EXPECT_EQ(body.value(u"post"_s).toObject().value(u"x_variant"_s).toString(), u"Short one"_s);
    EXPECT_EQ(body.value(u"post"_s).toObject().value(u"cta"_s).toString(), u"Follow"_s);

    server.enqueue(json(503, "busy"));
    QSignalSpy changed(&actions, &PostActions::changed);
    const QByteArray before = readFile(postsPath());
    actions.rewrite(stem, after, u"angle"_s);
    ASSERT_TRUE(waitFor([&] { return actions.busy(key).isEmpty(); }, 60000));
    const AIError error = *AIError::fromStatus(503, "busy");
    EXPECT_EQ(actions.error(key), error.errorDescription(AIError::Use::PostRewrite));
    EXPECT_EQ(readFile(postsPath()), before);
    EXPECT_EQ(changed.size(), 1);
}

// No service address: the card tells it, and the post stays as it was.
TEST_F(PostRewriteTest, WithoutAServiceAddressTheCardSaysSo)
{
    rewrite = [](const SocialPost &post, const QString &mode) {
        return AIClient(AIClient::Options{.apiURL = QString(),
                                          .auth = [] { return QJsonObject(); },
                                          .writingStyle = [] { return std::nullopt; }})
            .rewritePost(post, mode);
    };
    settle();
    const QByteArray before = readFile(postsPath());
    actions.rewrite(stem, stored(), u"shorter"_s);
    ASSERT_TRUE(waitFor([&] { return actions.busy(key).isEmpty(); }, 60000));
    EXPECT_EQ(actions.error(key), u"Rewriting a post needs the Kestova service, and this copy of Kestova has no "
                                  u"address for it (\"apiURL\" in the bundle's config.json)."_s);
    EXPECT_EQ(readFile(postsPath()), before);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The real picture script in a ready workspace.
class PostImageActionTest : public ::testing::Test
{
protected:
    PostImageActionTest()
    {
        EXPECT_TRUE(QDir().mkpath(state));
        writeFile(state + u"/channels.json"_s, channelsJson);
        writeFile(PostsStore::postsPath(stem, workspace.root()),
                  R"({"version": 1, "stem": "2025-03-14_0930", "posts": [
                      {"id": "-rf", "type": "opinion", "hook": "Say less", "body": "Cut every second word.",
                       "imageSize": "1080x1350"}]})");
    }

    SocialPost stored() const { return PostsStore::post(PostKey::make(stem, u"-rf"_s), workspace.root()).value(); }

    TestWorkspace workspace;
    QString state = workspace.home().path(u"state"_s);
    ReviewStore review{state, workspace.root(), [] { return now; }};
    PostActions actions{{.stateRoot = state, .workspace = workspace.root(), .review = &review}};
};

TEST_F(PostImageActionTest, QuoteCardThumbnailAndAnEditDuringTheRender)
{
    const QString rfKey = PostKey::make(stem, u"-rf"_s);
    PostCardModel drawn({&actions, &review, nullptr}, stem, stored(), false);
    EXPECT_EQ(drawn.kindLabel(), u"Text post"_s);
    EXPECT_FALSE(drawn.removeImageEnabled());
    drawn.render(u"quote"_s);
    EXPECT_EQ(drawn.busy(), u"image"_s);
    EXPECT_TRUE(drawn.spinner());
    EXPECT_FALSE(drawn.imageEnabled());

    // An edit saved while the script works: both changes stay.
    drawn.startEdit();
    drawn.setHookField(u"Say even less"_s);
    drawn.save();
    EXPECT_FALSE(drawn.editing());
    ASSERT_TRUE(waitFor([&] { return actions.busy(rfKey).isEmpty(); }, 120000));
    ASSERT_EQ(actions.error(rfKey), std::nullopt);
    drawn.setPost(stored());
    EXPECT_EQ(drawn.post().hook, u"Say even less"_s);
    ASSERT_TRUE(drawn.post().image);
    EXPECT_EQ(drawn.post().imageTemplate, u"quote"_s);
    EXPECT_EQ(drawn.kindLabel(), u"Image post"_s);
    EXPECT_FALSE(drawn.spinner());
    EXPECT_EQ(drawn.imageMenu().at(6).toMap().value(u"title"_s).toString(), u"✓ Quote card"_s);

    const QString path = PostsStore::image(drawn.post(), stem, workspace.root()).value();
    EXPECT_EQ(QImageReader(path).size(), QSize(1080, 1350));
    ASSERT_EQ(drawn.thumbnail().scheme(), u"image"_s);
    PostImageProvider provider(workspace.root());
    QSize size;
    const QImage thumbnail =
        provider.requestImage(drawn.thumbnail().toString().section(u"image://postimages/"_s, 1), &size, {});
    EXPECT_EQ(thumbnail.size(), QSize(120, 150));
    EXPECT_EQ(qAlpha(thumbnail.pixel(0, 0)), 0) << "the corners are rounded off";
    EXPECT_EQ(qAlpha(thumbnail.pixel(60, 75)), 255);
    EXPECT_TRUE(provider.requestImage(u"..%2Fx/p.png?t=1"_s, &size, {}).isNull());

    EXPECT_TRUE(drawn.removeImageEnabled());
    drawn.removeImage();
    drawn.setPost(stored());
    EXPECT_EQ(drawn.post().image, std::nullopt);
    EXPECT_EQ(drawn.post().imageTemplate, std::nullopt);
    EXPECT_EQ(drawn.post().imageSize, u"1080x1350"_s);
    EXPECT_TRUE(QFile::exists(path)) << "the file itself stays";
}

} // namespace
