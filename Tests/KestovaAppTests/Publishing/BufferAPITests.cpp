#include "Publishing/BufferAPI.h"

#include "BufferFake.h"
#include "ClientProbe.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"
#include "State/Workspace.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Operation = BufferFake::Operation;

class BufferConnection : public testing::Test
{
protected:
    Outcome<QList<BufferAPI::Channel>, BufferAPI::Failure> channels(const QString &key)
    {
        return BufferAPI::channels(key, client, endpoints());
    }
    PublishingEndpoints endpoints() const { return PublishingEndpoints{.buffer = buffer.endpoint()}; }

    BufferFake buffer;
    QtHttpClient client{buffer.server().clientConfiguration()};
};

struct FailureRow
{
    const char *name;
    int status;
    QByteArray body;
    QString message;
};

void PrintTo(const FailureRow &row, std::ostream *os)
{
    *os << row.name;
}

class BufferConnectionFailures : public BufferConnection, public testing::WithParamInterface<FailureRow>
{
};

} // namespace

TEST_P(BufferConnectionFailures, WordsTheReplyForTheUser)
{
    buffer.script(Operation::account, HttpsTestServer::reply(GetParam().status, GetParam().body));
    const auto listed = channels(buffer.key());
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().message, GetParam().message);
    EXPECT_EQ(buffer.requestCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BufferConnectionFailures,
    testing::Values(
        FailureRow{"Status401WithData", 401, R"({"data":{"account":{"organizations":[{"id":"o"}]}}})",
                   QStringLiteral("Buffer rejected this key.")},
        FailureRow{"Status403WithData", 403, R"({"data":{"account":{"organizations":[{"id":"o"}]}}})",
                   QStringLiteral("Buffer rejected this key.")},
        FailureRow{"TokenInAMessage", 200, R"({"errors":[{"message":"Invalid Token given"}],"data":{}})",
                   QStringLiteral("Buffer rejected this key.")},
        FailureRow{"UnauthCode", 200, R"({"errors":[{"message":"nope","extensions":{"code":"UNAUTHENTICATED"}}]})",
                   QStringLiteral("Buffer rejected this key.")},
        FailureRow{"Status400WithToken", 400, R"({"errors":[{"message":"token expired"}]})",
                   QStringLiteral("Buffer rejected this key.")},
        FailureRow{"Status400WithAuth", 400, R"({"errors":[{"message":"Not AUTHORIZED"}]})",
                   QStringLiteral("Buffer rejected this key.")},
        FailureRow{"OtherErrorsJoinedByBlanks", 200,
                   R"({"errors":[{"message":"Rate limited"},{"code":1},{"message":"try later"}],"data":{}})",
                   QStringLiteral("Buffer error: Rate limited try later")},
        FailureRow{"ErrorsWithoutMessages", 200, R"({"errors":[{},{"message":3}]})", QStringLiteral("Buffer error: ")},
        FailureRow{"Status500NotJson", 500, "<html>oops</html>",
                   QStringLiteral("Buffer returned an unexpected response (HTTP 500).")},
        FailureRow{"Status200WithoutData", 200, "{}",
                   QStringLiteral("Buffer returned an unexpected response (HTTP 200).")},
        FailureRow{"ErrorsNotObjectsCountAsAbsent", 503, R"({"errors":["down"]})",
                   QStringLiteral("Buffer returned an unexpected response (HTTP 503).")},
        FailureRow{"NoOrganizations", 200, R"({"data":{"account":{"organizations":[]}}})",
                   QStringLiteral("Your Buffer account has no organization.")},
        FailureRow{"OrganizationWithoutId", 200, R"({"data":{"account":{"organizations":[{"id":7}]}}})",
                   QStringLiteral("Your Buffer account has no organization.")}),
    [](const testing::TestParamInfo<FailureRow> &info) { return info.param.name; });

TEST_F(BufferConnection, KeyAndTransportFailures)
{
    auto listed = channels(QStringLiteral("not-the-key"));
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().message, QStringLiteral("Buffer rejected this key."));

    listed = BufferAPI::channels(buffer.key(), client, PublishingEndpoints{.buffer = unreachableURL()});
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().message,
              QStringLiteral("Couldn't reach Buffer. Check your internet connection and try again."));

    QUrl plain = buffer.endpoint();
    plain.setScheme(QStringLiteral("http"));
    const int before = buffer.requestCount();
    listed = BufferAPI::channels(buffer.key(), client, PublishingEndpoints{.buffer = plain});
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().message, QStringLiteral("Refusing a non-HTTPS Buffer endpoint."));
    EXPECT_EQ(buffer.requestCount(), before);
}

TEST_F(BufferConnection, ListsTheFirstOrganizationsChannelsInOrder)
{
    buffer.setOrganizations({QStringLiteral("org-a"), QStringLiteral("org-b")});
    buffer.addChannel({.id = QStringLiteral("c1"),
                       .service = QStringLiteral("Instagram"),
                       .name = QStringLiteral("Gram"),
                       .organizationId = QStringLiteral("org-a")});
    buffer.addChannel({.id = QStringLiteral("c2"),
                       .service = QStringLiteral("linkedin"),
                       .name = QStringLiteral("In"),
                       .organizationId = QStringLiteral("org-b")});
    buffer.addChannel({.id = QStringLiteral("c3"),
                       .service = QStringLiteral("youtube"),
                       .name = QStringLiteral("Tube"),
                       .organizationId = QStringLiteral("org-a"),
                       .isDisconnected = true});

    const auto listed = channels(buffer.key());
    ASSERT_TRUE(listed.ok()) << listed.error().message.toStdString();
    EXPECT_EQ(*listed, (QList<BufferAPI::Channel>{
                           {.id = QStringLiteral("c1"),
                            .service = QStringLiteral("instagram"),
                            .name = QStringLiteral("Gram"),
                            .isDisconnected = false},
                           {.id = QStringLiteral("c3"),
                            .service = QStringLiteral("youtube"),
                            .name = QStringLiteral("Tube"),
                            .isDisconnected = true},
                       }));
    EXPECT_EQ(buffer.variables(Operation::channels).value(0).value(u"i").toObject().value(u"organizationId"),
              QStringLiteral("org-a"));
    EXPECT_EQ(buffer.requestCount(), 2);
}

TEST_F(BufferConnection, MapsLooseChannelElements)
{
    buffer.script(Operation::channels,
                  HttpsTestServer::reply(
                      200, R"({"data":{"channels":[{"service":"x","name":"no id"},{"id":"c1","service":"Instagram"},
                          {"id":"c2","service":5,"name":"Two","isDisconnected":"yes"},"stray"]}})"));
    auto listed = channels(buffer.key());
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(
        *listed,
        (QList<BufferAPI::Channel>{
            {.id = QStringLiteral("c1"),
             .service = QStringLiteral("instagram"),
             .name = QStringLiteral("c1"),
             .isDisconnected = false},
            {.id = QStringLiteral("c2"), .service = QString(), .name = QStringLiteral("Two"), .isDisconnected = false},
        }));

    buffer.script(Operation::channels, HttpsTestServer::reply(200, R"({"data":{}})"));
    listed = channels(buffer.key());
    ASSERT_TRUE(listed.ok());
    EXPECT_TRUE(listed->isEmpty());
}

namespace {

class ChannelSelection : public testing::Test
{
protected:
    QString statePath(const QString &name) const { return AppState::shared().root + u'/' + name; }
    QString settingsPath() const { return Workspace::root() + QStringLiteral("/settings.json"); }

    const QList<BufferAPI::Channel> chosen{
        {.id = QStringLiteral("c1"),
         .service = QStringLiteral("instagram"),
         .name = QStringLiteral("Gram"),
         .isDisconnected = true},
        {.id = QStringLiteral("c2"), .service = QStringLiteral("linkedin"), .name = QStringLiteral("In")},
    };
    const QJsonArray records{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("c1")},
                    {QStringLiteral("name"), QStringLiteral("Gram")},
                    {QStringLiteral("service"), QStringLiteral("instagram")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("c2")},
                    {QStringLiteral("name"), QStringLiteral("In")},
                    {QStringLiteral("service"), QStringLiteral("linkedin")}},
    };
    TempHome home;
};

} // namespace

TEST_F(ChannelSelection, WritesChannelsAndSettingsAndKeepsOtherSettings)
{
    writeFile(settingsPath(), R"({"timezone":"Europe/Berlin"})");
    EXPECT_FALSE(BufferAPI::saveSelection(chosen).has_value());
    EXPECT_EQ(QJsonDocument::fromJson(readFile(statePath(QStringLiteral("channels.json")))).array(), records);
    const QJsonObject settings = QJsonDocument::fromJson(readFile(settingsPath())).object();
    EXPECT_EQ(settings.value(u"channels").toArray(), records);
    EXPECT_EQ(settings.value(u"timezone"), QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(AppState::shared().loadChannels().size(), 2);

    EXPECT_FALSE(BufferAPI::saveSelection({}).has_value());
    EXPECT_EQ(QJsonDocument::fromJson(readFile(statePath(QStringLiteral("channels.json")))).array(), QJsonArray());
    EXPECT_EQ(QJsonDocument::fromJson(readFile(settingsPath())).object().value(u"channels").toArray(), QJsonArray());
}

TEST_F(ChannelSelection, SettingsThatCannotBeWrittenDoNotFailTheChoice)
{
    QDir().mkpath(settingsPath()); // a folder where the file belongs: it can't be read or replaced
    EXPECT_FALSE(BufferAPI::saveSelection(chosen).has_value());
    EXPECT_EQ(QJsonDocument::fromJson(readFile(statePath(QStringLiteral("channels.json")))).array(), records);
}

TEST_F(ChannelSelection, AChannelsFileThatCannotBeWrittenLeavesSettingsAlone)
{
    const QByteArray settings = R"({"channels":[{"id":"old"}]})";
    writeFile(settingsPath(), settings);
    QDir().mkpath(statePath(QStringLiteral("channels.json")));
    EXPECT_TRUE(BufferAPI::saveSelection(chosen).has_value());
    EXPECT_EQ(readFile(settingsPath()), settings);
}
