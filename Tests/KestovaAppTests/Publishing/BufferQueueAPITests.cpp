#include "Publishing/BufferQueueAPI.h"

#include "BufferFake.h"
#include "ClientProbe.h"
#include "MemorySecretBackend.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using Operation = BufferFake::Operation;

const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

QString utc(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODate);
}

class BufferQueueReads : public testing::Test
{
protected:
    BufferQueueReads()
    {
        vault.set(buffer.key(), QStringLiteral("buffer.apiKey"));
        for (const char *id : {"c1", "c2", "c3"})
            buffer.addChannel({.id = QString::fromLatin1(id), .name = QString::fromLatin1(id)});
    }

    BufferQueueAPI api() { return BufferQueueAPI(probe, vault, PublishingEndpoints{.buffer = buffer.endpoint()}); }

    // `count` posts on `channel` with `status`, the n-th due n minutes before `newest`.
    void addPosts(const QString &channel, const QString &status, int count, const QDateTime &newest = now)
    {
        for (int i = 0; i < count; ++i) {
            buffer.addPost({.id = QStringLiteral("%1-%2-%3").arg(channel, status).arg(i),
                            .channelId = channel,
                            .status = status,
                            .dueAt = utc(newest.addSecs(-60 * i))});
        }
    }

    QList<QJsonObject> reads(bool sent) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &variables : buffer.variables(Operation::posts)) {
            const bool isSent = variables.value(u"input").toObject().contains(u"sort");
            if (isSent == sent)
                found.append(variables);
        }
        return found;
    }

    BufferFake buffer;
    QtHttpClient client{buffer.server().clientConfiguration()};
    ClientProbe probe{client};
    MemorySecretBackend backend;
    Keychain vault{backend};
    const QStringList channels{QStringLiteral("c1"), QStringLiteral("c2")};
};

} // namespace

TEST_F(BufferQueueReads, WithoutAKeyNothingIsAsked)
{
    for (const QString &key : {QString(), QStringLiteral("unset")}) {
        if (key.isEmpty())
            vault.set(key, QStringLiteral("buffer.apiKey"));
        else
            vault.remove(QStringLiteral("buffer.apiKey"));
        const auto snapshot = api().snapshot(channels, {});
        ASSERT_FALSE(snapshot.ok());
        EXPECT_EQ(snapshot.error().message, QStringLiteral("Buffer isn't connected."));
        EXPECT_TRUE(api().postingSchedules(channels).isEmpty());
    }
    EXPECT_EQ(buffer.requestCount(), 0);
}

TEST_F(BufferQueueReads, TheKeyIsSentAsStored)
{
    BufferFake blanks(QStringLiteral(" key with blank"));
    QtHttpClient blanksClient(blanks.server().clientConfiguration());
    vault.set(QStringLiteral(" key with blank"), QStringLiteral("buffer.apiKey"));
    const auto snapshot =
        BufferQueueAPI(blanksClient, vault, PublishingEndpoints{.buffer = blanks.endpoint()}).snapshot(channels, {});
    EXPECT_TRUE(snapshot.ok());
    EXPECT_TRUE(api().postingSchedules({}).isEmpty());
    EXPECT_EQ(buffer.requestCount(), 0);
}

TEST_F(BufferQueueReads, RequestFailuresAreWorded)
{
    const QList<std::pair<HttpsTestServer::Reply, QString>> rows{
        {HttpsTestServer::reply(200, R"({"data":{"account":{"organizations":[]}}})"),
         QStringLiteral("Buffer account has no organization.")},
        {HttpsTestServer::reply(200, R"({"data":{"account":{"organizations":[{"id":1}]}}})"),
         QStringLiteral("Buffer account has no organization.")},
        {HttpsTestServer::reply(200, R"([{"id":"org-1"}])"), QStringLiteral("Buffer returned an unexpected reply.")},
        {HttpsTestServer::reply(201, "{}"), QStringLiteral("Buffer returned HTTP 201.")},
        {HttpsTestServer::reply(403, "{}"), QStringLiteral("Buffer rejected the API key.")},
    };
    for (const auto &[organizations, message] : rows) {
        buffer.script(Operation::organizations, organizations);
        const auto snapshot = api().snapshot(channels, {});
        ASSERT_FALSE(snapshot.ok());
        EXPECT_EQ(snapshot.error().message, message);
    }
    EXPECT_EQ(buffer.count(Operation::posts), 0);

    const auto unreachable =
        BufferQueueAPI(probe, vault, PublishingEndpoints{.buffer = unreachableURL()}).snapshot(channels, {});
    EXPECT_EQ(unreachable.error().message, QStringLiteral("Couldn't reach Buffer."));

    const QList<std::pair<HttpsTestServer::Reply, QString>> pages{
        {HttpsTestServer::reply(200, R"({"errors":[{"message":"a"},{"code":2},{"message":"b"}]})"),
         QStringLiteral("Buffer posts query failed: a b")},
        {HttpsTestServer::reply(200, "not json"), QStringLiteral("Buffer posts query failed: unexpected reply")},
        {HttpsTestServer::reply(200, R"({"data":{}})"), QStringLiteral("Buffer posts query failed: unexpected reply")},
        {HttpsTestServer::reply(200, QByteArray(R"({"errors":[{"message":")") + QByteArray(300, 'x') + R"("}]})"),
         QStringLiteral("Buffer posts query failed: ") + QString(200, u'x')},
        {HttpsTestServer::reply(500, "{}"), QStringLiteral("Buffer returned HTTP 500.")},
    };
    for (const auto &[page, message] : pages) {
        buffer.script(Operation::posts, page);
        const auto snapshot = api().snapshot(channels, {});
        ASSERT_FALSE(snapshot.ok());
        EXPECT_EQ(snapshot.error().message, message);
    }
    EXPECT_EQ(probe.timeouts().value(0), 30);
}

TEST_F(BufferQueueReads, ReadsTheQueueAndTheSentHistoryBackToTheCutOff)
{
    addPosts(QStringLiteral("c1"), QStringLiteral("draft"), 60);
    addPosts(QStringLiteral("c2"), QStringLiteral("scheduled"), 3);
    addPosts(QStringLiteral("c3"), QStringLiteral("draft"), 5);
    addPosts(QStringLiteral("c1"), QStringLiteral("sent"), 250);
    const QMap<QString, QDateTime> cutoffs{{QStringLiteral("c1"), now.addSecs(-60 * 150)}, {QStringLiteral("c3"), now}};
    const auto snapshot = api().snapshot(channels, cutoffs);
    ASSERT_TRUE(snapshot.ok()) << snapshot.error().message.toStdString();

    const QList<QJsonObject> queue = reads(false);
    ASSERT_EQ(queue.size(), 2);
    EXPECT_FALSE(queue[0].contains(u"after"));
    EXPECT_EQ(queue[1].value(u"after"), QStringLiteral("c50"));
    EXPECT_EQ(queue[0].value(u"input").toObject().value(u"filter").toObject().value(u"channelIds").toArray(),
              QJsonArray::fromStringList(channels));
    const QList<QJsonObject> sent = reads(true);
    ASSERT_EQ(sent.size(), 2); // the second page reaches past the cut-off
    EXPECT_EQ(sent[0].value(u"input").toObject().value(u"filter").toObject().value(u"channelIds").toArray(),
              QJsonArray{QStringLiteral("c1")});

    ASSERT_EQ(snapshot->posts.size(), 63 + 200);
    EXPECT_EQ(snapshot->posts.first().id, QStringLiteral("c1-draft-0"));
    EXPECT_EQ(snapshot->posts[63].id, QStringLiteral("c1-sent-0"));
    EXPECT_EQ(snapshot->posts.last().id, QStringLiteral("c1-sent-199"));
    EXPECT_EQ(snapshot->sentComplete, (QSet<QString>{QStringLiteral("c1"), QStringLiteral("c2")}));
}

TEST_F(BufferQueueReads, ASentReadWithoutMorePagesIsComplete)
{
    addPosts(QStringLiteral("c1"), QStringLiteral("sent"), 5, now.addDays(10));
    const auto snapshot = api().snapshot({QStringLiteral("c1")}, {{QStringLiteral("c1"), now}});
    ASSERT_TRUE(snapshot.ok());
    EXPECT_EQ(snapshot->sentComplete, QSet<QString>{QStringLiteral("c1")});
    EXPECT_EQ(snapshot->posts.size(), 5);
}

TEST_F(BufferQueueReads, PageLimitsBoundTheReads)
{
    addPosts(QStringLiteral("c2"), QStringLiteral("sent"), 2100, now.addDays(30));
    const auto sentOnly = api().snapshot(channels, {{QStringLiteral("c2"), now}});
    ASSERT_TRUE(sentOnly.ok());
    EXPECT_EQ(reads(true).size(), 20);
    EXPECT_EQ(sentOnly->posts.size(), 2000);
    EXPECT_EQ(sentOnly->sentComplete, QSet<QString>{QStringLiteral("c1")});

    // A queue longer than ten pages: no channel can count as fully read,
    // not even one whose sent history reached its cut-off.
    addPosts(QStringLiteral("c1"), QStringLiteral("draft"), 600);
    addPosts(QStringLiteral("c1"), QStringLiteral("sent"), 3, now.addDays(-400));
    const int queueBefore = int(reads(false).size());
    const auto longQueue = api().snapshot(channels, {{QStringLiteral("c1"), now}});
    ASSERT_TRUE(longQueue.ok());
    EXPECT_EQ(reads(false).size() - queueBefore, 10);
    EXPECT_EQ(longQueue->posts.size(), 500 + 3);
    EXPECT_TRUE(longQueue->sentComplete.isEmpty());
}

TEST_F(BufferQueueReads, AFailedSentPageKeepsWhatWasRead)
{
    addPosts(QStringLiteral("c1"), QStringLiteral("sent"), 150, now.addDays(30));
    addPosts(QStringLiteral("c2"), QStringLiteral("sent"), 2);
    buffer.script(Operation::posts, HttpsTestServer::reply(502, "{}"), 1,
                  2); // queue page, c1's first sent page, then this
    const auto snapshot = api().snapshot(
        channels, {{QStringLiteral("c1"), now}, {QStringLiteral("c2"), now.addDays(-1)}, {QStringLiteral("c9"), now}});
    ASSERT_TRUE(snapshot.ok());
    EXPECT_EQ(snapshot->posts.size(), 100 + 2);
    EXPECT_EQ(snapshot->sentComplete, QSet<QString>{QStringLiteral("c2")});
    for (const QJsonObject &variables : reads(true)) {
        EXPECT_NE(variables.value(u"input").toObject().value(u"filter").toObject().value(u"channelIds").toArray(),
                  QJsonArray{QStringLiteral("c9")});
    }
}

TEST_F(BufferQueueReads, PostingSchedulesOfTheReadableChannels)
{
    const QJsonValue schedule = QJsonDocument::fromJson(
                                    R"([{"day":"mon","times":["09:00","17:30"],"paused":false},
                                        {"day":"tue","times":["10:00"],"paused":true}])")
                                    .array();
    BufferFake::Channel zoned{.id = QStringLiteral("z1"),
                              .name = QStringLiteral("z1"),
                              .timezone = QStringLiteral("America/New_York"),
                              .postingSchedule = schedule};
    buffer.addChannel(zoned);
    zoned.id = QStringLiteral("z2");
    zoned.timezone = QStringLiteral("Mars/Olympus");
    buffer.addChannel(zoned);
    zoned.id = QStringLiteral("z3");
    zoned.timezone = QStringLiteral("Europe/Berlin");
    zoned.postingSchedule = QJsonValue(QJsonValue::Undefined);
    buffer.addChannel(zoned);
    zoned.id = QStringLiteral("z4");
    zoned.postingSchedule = schedule;
    buffer.addChannel(zoned);
    buffer.script(Operation::channel, HttpsTestServer::reply(500, "{}")); // z4's read fails

    const QMap<QString, PostingSchedule> schedules =
        api().postingSchedules({QStringLiteral("z4"), QStringLiteral("z1"), QStringLiteral("z2"), QStringLiteral("z3"),
                                QStringLiteral("unknown")});
    ASSERT_EQ(schedules.keys(), QStringList{QStringLiteral("z1")});
    EXPECT_EQ(schedules.value(QStringLiteral("z1")).timeZone, QTimeZone("America/New_York"));
    EXPECT_EQ(buffer.count(Operation::channel), 5);
}

// The documents Buffer is sent, checked by the fake byte for byte, have the
// lengths Buffer's schema texts have.
TEST(BufferDocuments, HaveTheirExactLengths)
{
    const QList<std::pair<Operation, qsizetype>> rows{
        {Operation::organizations, 36}, {Operation::posts, 194}, {Operation::channel, 108},
        {Operation::create, 154},       {Operation::edit, 150},  {Operation::remove, 144},
    };
    for (const auto &[operation, length] : rows)
        EXPECT_EQ(BufferFake::document(operation).size(), length) << int(operation);
}
