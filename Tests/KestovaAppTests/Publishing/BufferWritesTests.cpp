#include "Publishing/URLSessionPublisherTransport.h"

#include "BufferFake.h"
#include "ClientProbe.h"
#include "MemorySecretBackend.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QTimeZone>

#include <atomic>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Operation = BufferFake::Operation;
using ScheduledPost = PublisherTransport::ScheduledPost;

const QDateTime due = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0, 750), Qt::UTC);
const QString video = QStringLiteral("https://media.kestova.test/reels/1.mp4");
const QString image = QStringLiteral("https://media.kestova.test/posts/1.png");

class BufferWrites : public testing::Test
{
protected:
    BufferWrites()
    {
        vault.set(buffer.key(), QStringLiteral("buffer.apiKey"));
        URLSessionPublisherTransport::resetLastBufferMessage();
    }

    URLSessionPublisherTransport transport(const QString &apiURL = {})
    {
        AppConfig config;
        config.apiURL = apiURL;
        return URLSessionPublisherTransport(probe, vault, config, PublishingEndpoints{.buffer = buffer.endpoint()});
    }

    QJsonObject lastInput(Operation operation) const
    {
        return buffer.variables(operation).last().value(u"input").toObject();
    }

    BufferFake buffer;
    QtHttpClient client{buffer.server().clientConfiguration()};
    ClientProbe probe{client};
    MemorySecretBackend backend;
    Keychain vault{backend};
};

} // namespace

TEST_F(BufferWrites, AnEmptyOrMissingKeyIsNotConnectedWithoutARequest)
{
    for (const std::optional<QString> &key : {std::optional<QString>(QString()), std::optional<QString>()}) {
        if (key)
            vault.set(*key, QStringLiteral("buffer.apiKey"));
        else
            vault.remove(QStringLiteral("buffer.apiKey"));
        URLSessionPublisherTransport live = transport();
        EXPECT_EQ(live.preflight(), PublishErrorCode::notConnected);
        EXPECT_EQ(live.createDraft(u"t"_qs, u"c1"_qs, video, std::nullopt).error(), PublishErrorCode::notConnected);
        EXPECT_EQ(live.createPostDraft(u"t"_qs, u"c1"_qs, std::nullopt, std::nullopt).error(),
                  PublishErrorCode::notConnected);
        EXPECT_EQ(live.scheduleDraft(u"p"_qs, u"t"_qs, u"c1"_qs, due, video, std::nullopt).error(),
                  PublishErrorCode::notConnected);
        EXPECT_EQ(live.schedulePostDraft(u"p"_qs, u"t"_qs, u"c1"_qs, due, image, std::nullopt).error(),
                  PublishErrorCode::notConnected);
        EXPECT_EQ(live.createPost(u"t"_qs, u"c1"_qs, due, video, PublisherTransport::PostKind::scheduled).error(),
                  PublishErrorCode::notConnected);
    }
    EXPECT_EQ(buffer.requestCount(), 0);
}

TEST_F(BufferWrites, PreflightWantsAnHttpsApiAddressWhenOneIsConfigured)
{
    EXPECT_EQ(transport(u"http://api.kestova.test"_qs).preflight(), PublishErrorCode::hostingNotSetUp);
    EXPECT_EQ(transport(u" \t"_qs).preflight(), std::nullopt);
    EXPECT_EQ(transport(u"https://api.kestova.test"_qs).preflight(), std::nullopt);
}

TEST_F(BufferWrites, DraftsCarryAssetsAndMetadataOnlyWhenGiven)
{
    URLSessionPublisherTransport live = transport();
    const auto plain = live.createDraft(u"Hello"_qs, u"c1"_qs, std::nullopt, std::nullopt);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(buffer.post(*plain)->status, u"draft"_qs);
    EXPECT_EQ(lastInput(Operation::create),
              QJsonDocument::fromJson(R"({"text":"Hello","channelId":"c1","schedulingType":"automatic",
                  "mode":"addToQueue","saveToDraft":true})")
                  .object());

    const std::optional<QJsonObject> meta = URLSessionPublisherTransport::metadata(u"instagram"_qs, u"A1 · x"_qs);
    ASSERT_TRUE(live.createDraft(u"Reel"_qs, u"c1"_qs, video, meta).ok());
    EXPECT_EQ(lastInput(Operation::create).value(u"assets"),
              QJsonDocument::fromJson(R"([{"video":{"url":"https://media.kestova.test/reels/1.mp4"}}])").array());
    EXPECT_EQ(lastInput(Operation::create).value(u"metadata"), *meta);

    ASSERT_TRUE(live.createPostDraft(u"Post"_qs, u"c1"_qs, image, std::nullopt).ok());
    EXPECT_EQ(lastInput(Operation::create).value(u"assets"),
              QJsonDocument::fromJson(R"([{"image":{"url":"https://media.kestova.test/posts/1.png"}}])").array());
    ASSERT_TRUE(live.createPostDraft(u"Text"_qs, u"c1"_qs, std::nullopt, std::nullopt).ok());
    EXPECT_FALSE(lastInput(Operation::create).contains(u"assets"));

    const int before = buffer.requestCount();
    EXPECT_EQ(live.createDraft(u"t"_qs, u"c1"_qs, u"http://media.kestova.test/a.mp4"_qs, std::nullopt).error(),
              PublishErrorCode::bufferRejected);
    EXPECT_EQ(live.createPostDraft(u"t"_qs, u"c1"_qs, u"ftp://x/a.png"_qs, std::nullopt).error(),
              PublishErrorCode::bufferRejected);
    EXPECT_EQ(live.scheduleDraft(u"p"_qs, u"t"_qs, u"c1"_qs, due, u"http://x/a.mp4"_qs, std::nullopt).error(),
              PublishErrorCode::bufferRejected);
    EXPECT_EQ(buffer.requestCount(), before);
}

namespace {

struct RefusalRow
{
    const char *name;
    int status;
    QByteArray body;
    PublishErrorCode code;
    std::optional<QString> message; // lastBufferMessage afterwards ("untouched" = the sentinel)
};

void PrintTo(const RefusalRow &row, std::ostream *os)
{
    *os << row.name;
}

const QString untouched = QStringLiteral("earlier message");

class BufferRefusals : public BufferWrites, public testing::WithParamInterface<RefusalRow>
{
};

} // namespace

TEST_P(BufferRefusals, SetTheLastMessageAsBufferWordedIt)
{
    URLSessionPublisherTransport::setLastBufferMessage(untouched);
    buffer.script(Operation::create, HttpsTestServer::reply(GetParam().status, GetParam().body));
    const auto draft = transport().createDraft(u"t"_qs, u"c1"_qs, video, std::nullopt);
    ASSERT_FALSE(draft.ok());
    EXPECT_EQ(draft.error(), GetParam().code);
    EXPECT_EQ(URLSessionPublisherTransport::lastBufferMessage(), GetParam().message);
    // The failure itself carries what it put in the slot.
    const std::optional<QString> carried = GetParam().message == untouched ? std::nullopt : GetParam().message;
    EXPECT_EQ(draft.error().bufferMessage, carried);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BufferRefusals,
    testing::Values(
        RefusalRow{"MutationError", 200, R"({"data":{"createPost":{"message":"Channel is paused"}}})",
                   PublishErrorCode::bufferRejected, u"Channel is paused"_qs},
        RefusalRow{"ErrorsBesideAValidPost", 200,
                   R"({"errors":[{"message":"partial"}],"data":{"createPost":{"post":{"id":"p9"}}}})",
                   PublishErrorCode::bufferRejected, u"partial"_qs},
        RefusalRow{"TooManyRequests", 429, R"({"errors":[{"message":"Too Many Requests"},{"message":"slow down"}]})",
                   PublishErrorCode::bufferRejected, u"Too Many Requests slow down"_qs},
        RefusalRow{"ErrorsWithoutMessages", 400, R"({"errors":[{"code":1},{}]})", PublishErrorCode::bufferRejected,
                   QString()},
        // Answers that leave it open whether Buffer made the post: Buffer's
        // queue holds no such post, so none was made.
        RefusalRow{"NotJson", 502, "Bad gateway", PublishErrorCode::network, std::nullopt},
        RefusalRow{"SuccessWithoutPostId", 200, R"({"data":{"createPost":{"post":{"status":"draft"}}}})",
                   PublishErrorCode::network, untouched},
        RefusalRow{"Forbidden", 403, R"({"errors":[{"message":"no"}]})", PublishErrorCode::notConnected, untouched},
        RefusalRow{"LongMessageCut", 200,
                   QByteArray(R"({"data":{"createPost":{"message":")") + QByteArray(1000, 'm') + R"("}}})",
                   PublishErrorCode::bufferRejected, QString(300, u'm')}),
    [](const testing::TestParamInfo<RefusalRow> &info) { return info.param.name; });

TEST_F(BufferWrites, SchedulingEditsTheDraftAtWholeUtcSeconds)
{
    buffer.addPost({.id = u"d1"_qs, .channelId = u"c1"_qs});
    const auto metadata = URLSessionPublisherTransport::metadata(u"YouTube"_qs, u"B_pricing-mistakes"_qs);
    const auto scheduled = transport().scheduleDraft(u"d1"_qs, u"ignored"_qs, u"c1"_qs,
                                                     due.toTimeZone(QTimeZone("Europe/Berlin")), video, metadata);
    ASSERT_TRUE(scheduled.ok());
    EXPECT_EQ(*scheduled,
              (ScheduledPost{.id = u"d1"_qs, .dueAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC)}));
    const QJsonObject input = lastInput(Operation::edit);
    EXPECT_EQ(input.value(u"dueAt"), u"2026-03-01T09:30:00Z"_qs);
    EXPECT_FALSE(input.contains(u"text") || input.contains(u"channelId"));
    EXPECT_EQ(input.value(u"metadata").toObject().value(u"youtube").toObject().value(u"title"), u"Pricing mistakes"_qs);
    EXPECT_EQ(buffer.post(u"d1"_qs)->status, u"scheduled"_qs);

    buffer.script(Operation::edit,
                  HttpsTestServer::reply(
                      200, R"({"data":{"editPost":{"post":{"id":"d1","dueAt":"2026-03-01T09:30:00.123Z"}}}})"));
    const auto fractional = transport().schedulePostDraft(u"d1"_qs, u"t"_qs, u"c1"_qs, due, std::nullopt, std::nullopt);
    ASSERT_TRUE(fractional.ok());
    EXPECT_EQ(fractional->dueAt, QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0, 123), Qt::UTC));
    EXPECT_FALSE(lastInput(Operation::edit).contains(u"assets"));
}

TEST_F(BufferWrites, ARefusedEditIsReplacedAndALeftoverDraftIsNamed)
{
    buffer.addPost({.id = u"d1"_qs, .channelId = u"c1"_qs});
    buffer.refuse(Operation::edit, u"Cannot schedule a draft"_qs);
    buffer.refuse(Operation::remove, u"Delete failed"_qs, 2);
    const auto scheduled = transport().scheduleDraft(u"d1"_qs, u"Reel text"_qs, u"c1"_qs, due, video, std::nullopt);
    ASSERT_TRUE(scheduled.ok());
    EXPECT_NE(scheduled->id, u"d1"_qs);
    EXPECT_EQ(scheduled->leftoverDraftID, u"d1"_qs);
    EXPECT_TRUE(buffer.post(u"d1"_qs).has_value());
    EXPECT_EQ(buffer.post(scheduled->id)->status, u"scheduled"_qs);
    EXPECT_EQ(lastInput(Operation::create).value(u"text"), u"Reel text"_qs);
    EXPECT_EQ(lastInput(Operation::create).value(u"mode"), u"customScheduled"_qs);
    EXPECT_EQ(buffer.count(Operation::remove), 2);
    EXPECT_EQ(URLSessionPublisherTransport::lastBufferMessage(), u"Delete failed"_qs);

    // One refusal only: the second try removes the old draft.
    buffer.addPost({.id = u"d2"_qs, .channelId = u"c1"_qs});
    buffer.refuse(Operation::edit, u"Cannot schedule a draft"_qs);
    buffer.refuse(Operation::remove, u"Busy"_qs);
    const auto retried = transport().scheduleDraft(u"d2"_qs, u"Reel text"_qs, u"c1"_qs, due, video, std::nullopt);
    ASSERT_TRUE(retried.ok());
    EXPECT_EQ(retried->leftoverDraftID, std::nullopt);
    EXPECT_FALSE(buffer.post(u"d2"_qs).has_value());
}

TEST_F(BufferWrites, AnEditWithoutAnswerFailsWithoutFallback)
{
    probe.dropNext();
    EXPECT_EQ(transport().scheduleDraft(u"d1"_qs, u"t"_qs, u"c1"_qs, due, video, std::nullopt).error(),
              PublishErrorCode::network);
    EXPECT_EQ(probe.timeouts(), QList<double>{60});
    EXPECT_EQ(buffer.requestCount(), 0);
}

namespace {

// What a write whose answer was lost ends as.
enum class Settled { adopted, notMade, mayExist };

struct LostRow
{
    const char *name;
    std::function<void(BufferFake &, ClientProbe &)> arrange;
    Settled settled;
    const char *why = ""; // for one that may exist: why it can't be told
};

void PrintTo(const LostRow &row, std::ostream *os)
{
    *os << row.name;
}

HttpsTestServer::Reply late(int delayMs)
{
    HttpsTestServer::Reply reply = HttpsTestServer::reply(200, R"({"data":{"createPost":{"post":{"id":"late"}}}})");
    reply.delayMs = delayMs;
    return reply;
}

const QByteArray numberID = R"({"data":{"createPost":{"post":{"id":7,"status":"draft"}}}})";
const QString unkeepableID = u"p"_qs + QChar(0xD800) + u"x"_qs; // a lone surrogate

class LostDraftAnswers : public BufferWrites, public testing::WithParamInterface<LostRow>
{
};

class LostScheduleAnswers : public BufferWrites, public testing::WithParamInterface<LostRow>
{
};

} // namespace

TEST_P(LostDraftAnswers, AreSettledFromTheQueueAndNeverSentTwice)
{
    GetParam().arrange(buffer, probe);
    const auto draft = transport().createDraft(u"Reel  text"_qs, u"c1"_qs, std::nullopt, std::nullopt);
    EXPECT_EQ(buffer.count(Operation::create), 1);
    QList<BufferFake::Post> made;
    for (const BufferFake::Post &post : buffer.posts())
        if (post.input.value(u"text") == u"Reel  text"_qs)
            made.append(post);
    switch (GetParam().settled) {
    case Settled::adopted:
        ASSERT_TRUE(draft.ok());
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(*draft, made[0].id);
        break;
    case Settled::notMade:
        ASSERT_FALSE(draft.ok());
        EXPECT_EQ(draft.error().code, PublishErrorCode::network);
        EXPECT_FALSE(draft.error().mayExist);
        EXPECT_TRUE(made.isEmpty());
        break;
    case Settled::mayExist:
        ASSERT_FALSE(draft.ok());
        EXPECT_TRUE(draft.error().mayExist);
        EXPECT_EQ(draft.error().reason(), QString::fromUtf8(GetParam().why));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LostDraftAnswers,
    testing::Values(LostRow{"ServerErrorAfterMakingIt",
                            [](BufferFake &b, ClientProbe &) {
                                b.answerAfterApplying(Operation::create, HttpsTestServer::reply(500, "oops"));
                            },
                            Settled::adopted},
                    LostRow{"UnreadableSuccessAfterMakingIt",
                            [](BufferFake &b, ClientProbe &) {
                                b.answerAfterApplying(Operation::create, HttpsTestServer::reply(200, numberID));
                            },
                            Settled::adopted},
                    LostRow{"AnswerAfterTheTimeOut",
                            [](BufferFake &b, ClientProbe &p) {
                                p.capTimeouts(1);
                                b.answerAfterApplying(Operation::create, late(3000));
                            },
                            Settled::adopted},
                    LostRow{"ServerErrorWithoutMakingIt",
                            [](BufferFake &b, ClientProbe &) {
                                b.script(Operation::create, HttpsTestServer::reply(503, ""));
                            },
                            Settled::notMade},
                    LostRow{"QueueUnreadableToo",
                            [](BufferFake &b, ClientProbe &) {
                                b.answerAfterApplying(Operation::create, HttpsTestServer::reply(500, "oops"));
                                b.script(Operation::lookup, HttpsTestServer::reply(500, "oops"));
                            },
                            Settled::mayExist, "the answer was lost and Buffer could not be read"},
                    LostRow{"TwoLookalikesInTheQueue",
                            [](BufferFake &b, ClientProbe &) {
                                b.addPost({.id = u"older"_qs,
                                           .channelId = u"c1"_qs,
                                           .input = QJsonObject{{u"text"_qs, u"Reel text"_qs}}});
                                b.answerAfterApplying(Operation::create, HttpsTestServer::reply(500, "oops"));
                            },
                            Settled::mayExist,
                            "the answer was lost and Buffer holds more than one post that could be it"},
                    LostRow{"IdThatCannotBeKeptExactly",
                            [](BufferFake &b, ClientProbe &) { b.setNextPostIDs({unkeepableID}); }, Settled::mayExist,
                            "Buffer's id for it can't be kept exactly"}),
    [](const testing::TestParamInfo<LostRow> &info) { return info.param.name; });

TEST_P(LostScheduleAnswers, LeaveOnePostOnTheChannel)
{
    buffer.addPost({.id = u"d1"_qs, .channelId = u"c1"_qs, .input = QJsonObject{{u"text"_qs, u"Reel text"_qs}}});
    GetParam().arrange(buffer, probe);
    const auto scheduled = transport().scheduleDraft(u"d1"_qs, u"Reel text"_qs, u"c1"_qs, due, video, std::nullopt);
    EXPECT_LE(buffer.count(Operation::create), 1);
    EXPECT_EQ(buffer.posts().size(), 1);
    switch (GetParam().settled) {
    case Settled::adopted:
        ASSERT_TRUE(scheduled.ok());
        EXPECT_EQ(buffer.post(scheduled->id)->status, u"scheduled"_qs);
        EXPECT_EQ(scheduled->dueAt, QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC));
        break;
    case Settled::notMade:
        ASSERT_FALSE(scheduled.ok());
        EXPECT_FALSE(scheduled.error().mayExist);
        // Said as what happened, not as a network failure.
        EXPECT_EQ(scheduled.error().reason(), u"Buffer answered with server error 502"_qs);
        EXPECT_EQ(buffer.post(u"d1"_qs)->status, u"draft"_qs);
        EXPECT_EQ(buffer.count(Operation::create), 0);
        break;
    case Settled::mayExist:
        ASSERT_FALSE(scheduled.ok());
        EXPECT_TRUE(scheduled.error().mayExist);
        EXPECT_EQ(buffer.count(Operation::create), 0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LostScheduleAnswers,
    testing::Values(LostRow{"EditServerErrorAfterScheduling",
                            [](BufferFake &b, ClientProbe &) {
                                b.answerAfterApplying(Operation::edit, HttpsTestServer::reply(500, "oops"));
                            },
                            Settled::adopted},
                    LostRow{"EditServerErrorWithoutScheduling",
                            [](BufferFake &b, ClientProbe &) {
                                b.script(Operation::edit, HttpsTestServer::reply(502, ""));
                            },
                            Settled::notMade},
                    LostRow{"ReplacementMadeButItsIdUnreadable",
                            [](BufferFake &b, ClientProbe &) {
                                b.refuse(Operation::edit, u"Cannot schedule a draft"_qs);
                                b.answerAfterApplying(Operation::create, HttpsTestServer::reply(200, numberID));
                            },
                            Settled::adopted},
                    LostRow{"EditLostAndQueueUnreadable",
                            [](BufferFake &b, ClientProbe &) {
                                b.answerAfterApplying(Operation::edit, HttpsTestServer::reply(500, "oops"));
                                b.script(Operation::lookup, HttpsTestServer::reply(500, "oops"));
                            },
                            Settled::mayExist}),
    [](const testing::TestParamInfo<LostRow> &info) { return info.param.name; });

TEST_F(BufferWrites, ADirectPostAnsweredLateIsTheOneBufferMade)
{
    probe.capTimeouts(1);
    buffer.answerAfterApplying(Operation::create, late(3000));
    const auto post = transport().createPost(u"Go"_qs, u"c1"_qs, due, video, PublisherTransport::PostKind::scheduled);
    ASSERT_TRUE(post.ok());
    EXPECT_EQ(buffer.count(Operation::create), 1);
    ASSERT_EQ(buffer.posts().size(), 1);
    EXPECT_EQ(*post, buffer.posts()[0].id);
}

TEST_F(BufferWrites, DirectPostsScheduleOrDraftAndLeaveTheMessageAlone)
{
    URLSessionPublisherTransport live = transport();
    const auto post = live.createPost(u"Go"_qs, u"c1"_qs, due, video, PublisherTransport::PostKind::scheduled);
    ASSERT_TRUE(post.ok());
    EXPECT_FALSE(lastInput(Operation::create).contains(u"saveToDraft"));
    EXPECT_EQ(buffer.post(*post)->status, u"scheduled"_qs);
    const auto draft = live.createPost(u"Go"_qs, u"c1"_qs, due, video, PublisherTransport::PostKind::draft);
    ASSERT_TRUE(draft.ok());
    EXPECT_EQ(lastInput(Operation::create).value(u"saveToDraft"), true);
    EXPECT_EQ(lastInput(Operation::create).value(u"mode"), u"customScheduled"_qs);

    buffer.refuse(Operation::create, u"nope"_qs);
    EXPECT_EQ(live.createPost(u"Go"_qs, u"c1"_qs, due, video, PublisherTransport::PostKind::scheduled).error(),
              PublishErrorCode::bufferRejected);
    EXPECT_EQ(URLSessionPublisherTransport::lastBufferMessage(), std::nullopt);
    buffer.script(Operation::create, HttpsTestServer::reply(401, "{}"));
    EXPECT_EQ(live.createPost(u"Go"_qs, u"c1"_qs, due, video, PublisherTransport::PostKind::scheduled).error(),
              PublishErrorCode::notConnected);
}

TEST(LastBufferMessage, ConcurrentReadersSeeWholeValues)
{
    URLSessionPublisherTransport::resetLastBufferMessage();
    std::atomic<bool> torn{false};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back(QThread::create([t, &torn] {
            const QString mine(300, QChar(u'a' + t));
            for (int i = 0; i < 2000; ++i) {
                URLSessionPublisherTransport::setLastBufferMessage(i % 7 == 0 ? std::nullopt
                                                                              : std::optional<QString>(mine));
                const std::optional<QString> seen = URLSessionPublisherTransport::lastBufferMessage();
                if (seen && (seen->size() != 300 || seen->count(seen->front()) != 300))
                    torn = true;
            }
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();
    EXPECT_FALSE(torn);
    URLSessionPublisherTransport::resetLastBufferMessage();
}

namespace {

struct TextRow
{
    QString in;
    QString out;
};

void PrintTo(const TextRow &row, std::ostream *os)
{
    *os << row.in.toStdString();
}

class PublicTitle : public testing::TestWithParam<TextRow>
{
};

} // namespace

TEST_P(PublicTitle, DropsTheClipLabel)
{
    EXPECT_EQ(URLSessionPublisherTransport::publicTitle(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Table, PublicTitle,
                         testing::Values(TextRow{u"A1 · Why hiring is broken"_qs, u"Why hiring is broken"_qs},
                                         TextRow{u"B_pricing-mistakes"_qs, u"Pricing mistakes"_qs},
                                         TextRow{u"C12 hiring-tips"_qs, u"Hiring tips"_qs},
                                         TextRow{u"Q&A with founders"_qs, u"Q&A with founders"_qs},
                                         TextRow{u" \tD4: the pitch \t"_qs, u"The pitch"_qs},
                                         TextRow{u"E2 – growth"_qs, u"Growth"_qs},
                                         // a no-break space is white space to the label pattern
                                         TextRow{u"F3\u00A0scaling-up"_qs, u"Scaling up"_qs},
                                         TextRow{u"A123 numbers"_qs, u"A123 numbers"_qs},
                                         TextRow{u"Go big-or-home now"_qs, u"Go big-or-home now"_qs},
                                         TextRow{u"éclair"_qs, u"Éclair"_qs}, TextRow{QString(), QString()}));

TEST(TransportMetadata, PerServiceObjects)
{
    const QString longTitle = u"A1 · "_qs + QString(150, u'w');
    EXPECT_EQ(URLSessionPublisherTransport::metadata(u"YOUTUBE"_qs, longTitle),
              QJsonObject({{u"youtube"_qs,
                            QJsonObject{{u"title"_qs, u"W"_qs + QString(99, u'w')}, {u"categoryId"_qs, u"22"_qs}}}}));
    EXPECT_EQ(URLSessionPublisherTransport::metadata(u"youtube"_qs, QString()),
              QJsonObject({{u"youtube"_qs, QJsonObject{{u"title"_qs, QString()}, {u"categoryId"_qs, u"22"_qs}}}}));
    EXPECT_EQ(URLSessionPublisherTransport::metadata(u"Instagram"_qs, u"x"_qs),
              QJsonObject({{u"instagram"_qs, QJsonObject{{u"type"_qs, u"reel"_qs}, {u"shouldShareToFeed"_qs, true}}}}));
    EXPECT_EQ(URLSessionPublisherTransport::metadata(u"linkedin"_qs, u"x"_qs), std::nullopt);
    EXPECT_EQ(URLSessionPublisherTransport::postMetadata(u"INSTAGRAM"_qs),
              QJsonObject({{u"instagram"_qs, QJsonObject{{u"type"_qs, u"post"_qs}, {u"shouldShareToFeed"_qs, true}}}}));
    EXPECT_EQ(URLSessionPublisherTransport::postMetadata(u"youtube"_qs), std::nullopt);
}
