#include "Views/Setup/BufferStepModel.h"

#include "BufferFake.h"
#include "MemorySecretBackend.h"
#include "Net/Keychain.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"
#include "State/Workspace.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "Views/Setup/Onboarding.h"
#include "WaitFor.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Channel = BufferAPI::Channel;

QSet<QString> ids(std::initializer_list<const char *> list)
{
    QSet<QString> set;
    for (const char *id : list)
        set.insert(QString::fromUtf8(id));
    return set;
}

class BufferStep : public testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(state.root);
        QDir().mkpath(Workspace::root());
        buffer.addChannel(
            {.id = QStringLiteral("li"), .service = QStringLiteral("linkedin"), .name = QStringLiteral("Ada")});
        buffer.addChannel(
            {.id = QStringLiteral("x1"), .service = QStringLiteral("twitter"), .name = QStringLiteral("@ada")});
    }

    std::unique_ptr<BufferStepModel> step(bool inSettings = false)
    {
        auto model = std::make_unique<BufferStepModel>(
            BufferStepModel::Services{.keychain = &keychain,
                                      .client = &client,
                                      .endpoints = PublishingEndpoints{.buffer = buffer.endpoint()},
                                      .state = state,
                                      .workspaceRoot = Workspace::root(),
                                      .temporaryHosting = false,
                                      .onboarding = &onboarding},
            inSettings);
        model->appear();
        return model;
    }

    static bool connectAndWait(BufferStepModel &model)
    {
        model.connect();
        return waitFor([&] { return !model.busy(); });
    }

    void saveChannels(const QStringList &channelIds)
    {
        QList<PublishChannel> channels;
        for (const QString &id : channelIds)
            channels.append({.id = id, .service = QStringLiteral("linkedin"), .name = id});
        ASSERT_FALSE(state.saveChannels(channels));
    }

    TempHome home;
    AppState state{AppState::shared()};
    BufferFake buffer;
    QtHttpClient client{buffer.server().clientConfiguration()};
    MemorySecretBackend secrets;
    Keychain keychain{secrets};
    UserDefaults defaults{home.path(QStringLiteral("defaults.ini"))};
    Onboarding onboarding{defaults};
};

TEST_F(BufferStep, ConnectSendsAndKeepsTheTrimmedKeyAndTicksTheConnectedChannels)
{
    const auto model = step();
    EXPECT_EQ(model->connectLabel(), QStringLiteral("Connect"));
    model->setKey(QStringLiteral("  ") + buffer.key() + QStringLiteral("\n"));
    ASSERT_TRUE(connectAndWait(*model));
    EXPECT_EQ(model->error(), QString());
    EXPECT_EQ(keychain.get(BufferStepModel::keyName()), buffer.key());
    EXPECT_EQ(model->selected(), ids({"li", "x1"}));
    EXPECT_EQ(model->connectLabel(), QStringLiteral("Reconnect"));
    EXPECT_FALSE(model->ready()); // nothing saved yet

    const QVariantMap row = model->channelRows().at(1).toMap();
    EXPECT_EQ(row.value(QStringLiteral("symbol")), QStringLiteral("at"));
    EXPECT_EQ(row.value(QStringLiteral("detail")), QStringLiteral("Twitter"));

    model->save();
    EXPECT_TRUE(model->ready());
    EXPECT_EQ(model->savedText(), QStringLiteral("Saved 2 channel(s)."));
    EXPECT_EQ(state.loadChannels().size(), 2);

    model->setChecked(QStringLiteral("x1"), false); // a changed choice must be saved again
    EXPECT_FALSE(model->ready());
    EXPECT_EQ(model->savedText(), QString());
    model->setChecked(QStringLiteral("li"), false);
    EXPECT_FALSE(model->canSave());

    // A new page over a saved choice may go on at once.
    EXPECT_TRUE(step()->ready());
}

TEST_F(BufferStep, ABlankKeyDoesNothingAndAWrongKeyKeepsTheStoredOneAndTheList)
{
    ASSERT_TRUE(keychain.set(buffer.key(), BufferStepModel::keyName()));
    const auto model = step();
    EXPECT_EQ(model->key(), buffer.key());
    ASSERT_TRUE(connectAndWait(*model));
    ASSERT_EQ(model->channels().size(), 2);

    model->setKey(QStringLiteral("   "));
    EXPECT_TRUE(model->canConnect());
    model->connect();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(buffer.requestCount(), 2); // the first connect's two requests only

    model->setKey(QStringLiteral("wrong"));
    ASSERT_TRUE(connectAndWait(*model));
    EXPECT_EQ(model->error(), QStringLiteral("Buffer rejected this key."));
    EXPECT_EQ(keychain.get(BufferStepModel::keyName()), buffer.key());
    EXPECT_EQ(model->channels().size(), 2);
}

TEST_F(BufferStep, AReconnectIsSavedOnlyWhenTheTickedChannelsAreTheSavedOnes)
{
    saveChannels({QStringLiteral("li")});
    buffer.addChannel({.id = QStringLiteral("tt"), .service = QStringLiteral("tiktok"), .name = QStringLiteral("Ada")});
    const auto model = step();
    EXPECT_TRUE(model->ready());
    model->setKey(buffer.key());
    ASSERT_TRUE(connectAndWait(*model));
    EXPECT_EQ(model->selected(), ids({"li"}));
    EXPECT_TRUE(model->ready());
    EXPECT_EQ(model->savedText(), QStringLiteral("Saved 1 channel(s)."));

    // Saved ids Buffer no longer lists are dropped: the tick differs from
    // the file, so the step must be saved again.
    saveChannels({QStringLiteral("li"), QStringLiteral("gone")});
    ASSERT_TRUE(connectAndWait(*model));
    EXPECT_EQ(model->selected(), ids({"li"}));
    EXPECT_FALSE(model->saved());
    EXPECT_FALSE(model->ready());
    EXPECT_EQ(model->savedText(), QString());
}

TEST_F(BufferStep, ALockedKeyringIsSaidAndTheStepIsNotReady)
{
    saveChannels({QStringLiteral("li"), QStringLiteral("x1")});
    secrets.setLocked(true);
    const auto model = step();
    model->setKey(buffer.key());
    ASSERT_TRUE(connectAndWait(*model));
    EXPECT_EQ(model->error(), BufferStepModel::keyNotKeptText());
    EXPECT_EQ(model->channels().size(), 2);
    EXPECT_FALSE(model->ready());
}

TEST_F(BufferStep, AnAccountWithoutChannelsIsSaid)
{
    BufferFake empty;
    QtHttpClient emptyClient{empty.server().clientConfiguration()};
    BufferStepModel model({.keychain = &keychain,
                           .client = &emptyClient,
                           .endpoints = PublishingEndpoints{.buffer = empty.endpoint()},
                           .state = state,
                           .workspaceRoot = Workspace::root()},
                          false);
    model.setKey(empty.key());
    ASSERT_TRUE(connectAndWait(model));
    EXPECT_EQ(model.error(), BufferStepModel::noChannelsText());
    EXPECT_EQ(model.connectLabel(), QStringLiteral("Connect"));
    EXPECT_EQ(keychain.get(BufferStepModel::keyName()), empty.key());
}

TEST_F(BufferStep, SkipAdvancesTheWizardOnlyInTheWizard)
{
    onboarding.jump(QStringLiteral("buffer"));
    step(true)->skip();
    EXPECT_EQ(onboarding.current(), QStringLiteral("buffer"));
    EXPECT_FALSE(onboarding.completed().contains(QStringLiteral("buffer")));
    step(false)->skip();
    EXPECT_EQ(onboarding.current(), QStringLiteral("consent"));
    EXPECT_TRUE(onboarding.completed().contains(QStringLiteral("buffer")));
}

TEST(BufferStepRules, PreselectionFollowsSavedChannelsElseEnabledPlatforms)
{
    const QList<Channel> fetched = {
        {.id = QStringLiteral("A"), .service = QStringLiteral("linkedin"), .name = {}, .isDisconnected = false},
        {.id = QStringLiteral("B"), .service = QStringLiteral("x"), .name = {}, .isDisconnected = true},
        {.id = QStringLiteral("C"), .service = QStringLiteral("x"), .name = {}, .isDisconnected = false},
        {.id = QStringLiteral("D"), .service = QStringLiteral("youtube"), .name = {}, .isDisconnected = false},
    };
    const auto settings = [](const char *platforms) {
        return QJsonObject{{QStringLiteral("platforms"), QJsonDocument::fromJson(platforms).object()}};
    };
    const struct
    {
        const char *name;
        QSet<QString> saved;
        QJsonObject settings;
        QSet<QString> expected;
    } cases[] = {
        {"saved ones still listed, disconnected too", ids({"B", "E"}), {}, ids({"B"})},
        {"twitter enabled, linkedin off",
         {},
         settings(R"({"twitter":{"enabled":true},"linkedin":{"enabled":false}})"),
         ids({"C"})},
        {"only a disabled platform", {}, settings(R"({"linkedin":{"enabled":false}})"), ids({"A", "C", "D"})},
        {"no settings", {}, {}, ids({"A", "C", "D"})},
        {"a non-flag counts as enabled", {}, settings(R"({"YouTube":{"enabled":"no"}})"), ids({"D"})},
        {"an empty object counts as enabled", {}, settings(R"({"linkedin":{}})"), ids({"A"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BufferStepModel::preselection(fetched, c.saved, c.settings), c.expected);
    }
}

TEST(BufferStepRules, RowIcons)
{
    const struct
    {
        const char *service;
        const char *symbol;
    } cases[] = {{"LinkedIn", "briefcase.fill"},
                 {"tiktok", "music.note"},
                 {"instagram", "camera.fill"},
                 {"youtube", "play.rectangle.fill"},
                 {"facebook", "person.2.fill"},
                 {"twitter", "at"},
                 {"X", "at"},
                 {"threads", "at"},
                 {"mastodon", "globe"}};
    for (const auto &c : cases)
        EXPECT_EQ(BufferStepModel::symbol(QString::fromUtf8(c.service)), QString::fromUtf8(c.symbol)) << c.service;
}

} // namespace
