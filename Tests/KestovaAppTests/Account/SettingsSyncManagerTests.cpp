#include "Account/SettingsSyncManager.h"

#include "Account/AccountRig.h"
#include "CapturedLog.h"
#include "Ledger/AutoScheduleSettings.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Operation = AccountServiceFake::Operation;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QString workspaceFile(const QString &name)
{
    return Workspace::root() + u'/' + name;
}

QJsonObject jsonFile(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// A computer whose manager checks every 40 ms.
class Computer : public AccountRig
{
public:
    explicit Computer(AccountServiceFake &fake, const QString &apiURL = {}) : AccountRig(fake, apiURL)
    {
        manager = std::make_unique<SettingsSyncManager>(service(), std::chrono::milliseconds(40));
        manager->setHasSetup([this] { return setUp; });
    }

    // Starts the manager and waits for the launch pass to end.
    void launch()
    {
        QSignalSpy idle(manager.get(), &SettingsSyncManager::idle);
        manager->start();
        EXPECT_TRUE(waitFor([&] { return idle.count() > 0; }));
    }

    std::optional<QString> lastHash() const { return defaults.stringValue(SettingsSyncManager::lastHashKey); }
    std::optional<QString> lastSyncedAt() const { return defaults.stringValue(SettingsSyncManager::lastSyncedAtKey); }

    bool setUp = true;
    std::unique_ptr<SettingsSyncManager> manager;
};

QJsonObject payload(const SettingsSync::Files &files)
{
    return SettingsSync::payload(files);
}

const QString remoteTime = QStringLiteral("2026-04-01T08:00:00.000Z");

// Every PUT the fake took: no secret-named key and no secret value.
void expectNoSecretsSent(const AccountServiceFake &fake, const QStringList &secretValues)
{
    for (const HttpsTestServer::Request &put : fake.requests(Operation::putSettings)) {
        for (const QString &secret : secretValues)
            EXPECT_FALSE(put.body.contains(secret.toUtf8())) << put.body.toStdString();
        const QJsonObject files = QJsonDocument::fromJson(put.body).object()[u"data"][u"files"].toObject();
        for (const QJsonValue &text : files) {
            std::function<void(const QJsonValue &)> walk = [&](const QJsonValue &value) {
                const QJsonObject object = value.toObject();
                for (auto it = object.begin(); it != object.end(); ++it) {
                    EXPECT_FALSE(SettingsSync::isSecretKey(it.key())) << it.key().toStdString();
                    walk(it.value());
                }
                for (const QJsonValue &element : value.toArray())
                    walk(element);
            };
            walk(QJsonDocument::fromJson(text.toString().toUtf8()).isObject()
                     ? QJsonValue(QJsonDocument::fromJson(text.toString().toUtf8()).object())
                     : QJsonValue(QJsonDocument::fromJson(text.toString().toUtf8()).array()));
        }
    }
}

TEST(SettingsSyncManager, ANewComputerPullsTheCopyKeepsItsSecretsAndTrashesStrayTemplates)
{
    AccountServiceFake fake;
    Computer computer(fake);
    computer.setUp = false;
    fake.setSettings(
        payload({{s("brand.md"), s("# Brand\nWarm.")},
                 {s("settings.json"), s(R"({"channels":[{"id":"c1"}],"theme":"light","hooks":[{"url":"h2"}]})")},
                 {s("brand.json"), s(R"({"voice":"dry","audience":{"tone":"dry"}})")},
                 {s("templates/custom-1.json"), s(R"({"name":"Bold"})")},
                 {s("state/autoschedule.json"), s(R"({"enabled":false,"queueLimit":4,"horizonDays":7})")}}),
        remoteTime);
    writeFile(workspaceFile(s("settings.json")),
              R"({"theme":"dark","bufferToken":"tok-local-1","hooks":[{"url":"h1","webhookToken":"wh-local-3"}]})");
    writeFile(workspaceFile(s("brand.json")),
              R"({"voice":{"licenseKey":"lic-local-4","tone":"warm"},"audience":{"apiKey":"k-local-2","tone":"x"}})");
    writeFile(AppState::shared().root + s("/autoschedule.json"), R"({"enabled":false,"queueLimit":)");
    writeFile(workspaceFile(s("templates/custom-2.json")), R"({"name":"Mine"})");
    writeFile(workspaceFile(s("templates/custom-1.json")), "{ broken");

    QSignalSpy pulled(computer.manager.get(), &SettingsSyncManager::settingsPulled);
    computer.launch();
    ASSERT_EQ(pulled.count(), 1);

    EXPECT_EQ(readFile(workspaceFile(s("brand.md"))), QByteArray("# Brand\nWarm."));
    const QJsonObject settings = jsonFile(workspaceFile(s("settings.json")));
    EXPECT_EQ(settings.value(u"theme").toString(), s("light"));
    EXPECT_EQ(settings.value(u"bufferToken").toString(), s("tok-local-1")) << "a secret kept only here survives";
    EXPECT_EQ(settings[u"hooks"][0][u"url"].toString(), s("h2"));
    EXPECT_EQ(settings[u"hooks"][0][u"webhookToken"].toString(), s("wh-local-3")) << "inside a list too";
    const QJsonObject brand = jsonFile(workspaceFile(s("brand.json")));
    EXPECT_EQ(brand[u"audience"][u"tone"].toString(), s("dry"));
    EXPECT_EQ(brand[u"audience"][u"apiKey"].toString(), s("k-local-2"));
    EXPECT_EQ(brand[u"voice"][u"licenseKey"].toString(), s("lic-local-4"))
        << "a text on the server in place of the object that holds it";
    EXPECT_EQ(AutoScheduleSettings::load(AppState::shared().root).queueLimit, 4);
    const QStringList stateAside = QDir(AppState::shared().root).entryList({s("autoschedule.json.damaged-*")});
    ASSERT_EQ(stateAside.size(), 1) << "the damaged local autoschedule.json was set aside before the pull";
    EXPECT_EQ(readFile(AppState::shared().root + u'/' + stateAside.first()),
              QByteArray(R"({"enabled":false,"queueLimit":)"));
    EXPECT_EQ(QFile::permissions(AppState::shared().root + s("/autoschedule.json")) & 0x0077, 0);

    EXPECT_FALSE(QFile::exists(workspaceFile(s("templates/custom-2.json"))));
    EXPECT_EQ(readFile(computer.home.dataHome() + s("/Trash/files/custom-2.json")), QByteArray(R"({"name":"Mine"})"));
    const QStringList aside = QDir(Workspace::root() + s("/templates")).entryList({s("custom-1.json.damaged-*")});
    EXPECT_EQ(aside.size(), 1) << "the damaged local template was set aside before the pull";

    EXPECT_EQ(computer.lastHash(), SettingsSync::fingerprint(SettingsSyncManager::readLocal().files));
    EXPECT_EQ(computer.lastSyncedAt(), remoteTime);

    // No tick pushes anything until set-up is complete.
    writeFile(workspaceFile(s("editing.md")), "Short cuts.");
    QTest::qWait(300);
    EXPECT_TRUE(fake.requests(Operation::putSettings).isEmpty());
    computer.setUp = true;
    EXPECT_TRUE(waitFor([&] { return fake.requests(Operation::putSettings).size() == 1; }));
    expectNoSecretsSent(fake, {s("tok-local-1"), s("k-local-2"), s("wh-local-3"), s("lic-local-4")});
}

TEST(SettingsSyncManager, ASetUpComputerPushesOn404WithoutSecretsThenStaysQuiet)
{
    AccountServiceFake fake;
    Computer computer(fake);
    writeFile(workspaceFile(s("settings.json")),
              R"({"channels":[{"id":"c/1","sessionToken":"tok-3"}],"apiKey":"sk-secret-1","tokenizer":"bpe"})");
    writeFile(workspaceFile(s("writing-style.md")), "Plain words.");
    writeFile(workspaceFile(s("history.md")), "never synced");

    computer.launch();
    const QList<HttpsTestServer::Request> puts = fake.requests(Operation::putSettings);
    ASSERT_EQ(puts.size(), 1);
    const QJsonObject files = fake.settingsData()->value(u"files").toObject();
    EXPECT_EQ(files.keys(), (QStringList{s("settings.json"), s("writing-style.md")}));
    EXPECT_EQ(files.value(u"settings.json").toString(),
              s("{\n  \"channels\" : [\n    {\n      \"id\" : \"c\\/1\"\n    }\n  ],\n"
                "  \"tokenizer\" : \"bpe\"\n}"));
    expectNoSecretsSent(fake, {s("sk-secret-1"), s("tok-3")});
    EXPECT_EQ(computer.lastSyncedAt(), s("2026-04-02T10:00:00.000Z"));

    // Quiet while nothing changes.
    QTest::qWait(300);
    EXPECT_EQ(fake.requests(Operation::putSettings).size(), 1);

    // An edit goes out once it has settled; an edit back to the synced
    // text is never sent.
    writeFile(workspaceFile(s("writing-style.md")), "Plainer words.");
    EXPECT_TRUE(waitFor([&] { return fake.requests(Operation::putSettings).size() == 2; }));
    EXPECT_EQ(fake.settingsData()->value(u"files")[u"writing-style.md"].toString(), s("Plainer words."));
}

TEST(SettingsSyncManager, AnAnswerThatDoesNotReadIsAFailedPullAndNothingIsPushed)
{
    const char *bodies[] = {R"({"data": null})", R"({"data":{"schema":1,"files":{"brand.md":"Th)", "[]",
                            R"({"data":{"schema":1}})"};
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        AccountServiceFake fake;
        Computer computer(fake);
        writeFile(workspaceFile(s("brand.md")), "Older here");
        fake.script(Operation::getSettings, HttpsTestServer::reply(200, body));
        CapturedLog log;

        computer.launch();
        EXPECT_TRUE(fake.requests(Operation::putSettings).isEmpty());
        EXPECT_FALSE(computer.lastHash());
        EXPECT_FALSE(
            log.captured().filter(s("kestova.settingssync SettingsSync: pull failed (unreadable answer)")).isEmpty());
    }
}

TEST(SettingsSyncManager, AFileThatDoesNotReadHoldsThePushBackAndTheOtherComputersKeepTheirCopy)
{
    AccountServiceFake fake;
    const QByteArray look = R"({"name":"Bold"})";
    {
        Computer first(fake);
        writeFile(workspaceFile(s("templates/custom-1.json")), look);
        writeFile(workspaceFile(s("brand.md")), "First");
        first.launch();
        ASSERT_EQ(fake.requests(Operation::putSettings).size(), 1);
    }
    const QJsonObject shared = *fake.settingsData();
    {
        Computer damaged(fake);
        writeFile(workspaceFile(s("templates/custom-1.json")), R"({"name":"Bo)");
        writeFile(workspaceFile(s("brand.md")), "Newer here");
        CapturedLog log;
        damaged.launch();
        EXPECT_EQ(fake.requests(Operation::putSettings).size(), 1);
        EXPECT_EQ(*fake.settingsData(), shared);
        EXPECT_EQ(log.captured()
                      .filter(s("SettingsSync: not pushing while templates/custom-1.json doesn't read"))
                      .size(),
                  1);

        // Mended, the edit goes out with the look.
        writeFile(workspaceFile(s("templates/custom-1.json")), R"({"name":"Bolder"})");
        EXPECT_TRUE(waitFor([&] { return fake.requests(Operation::putSettings).size() == 2; }));
        EXPECT_EQ(fake.settingsData()->value(u"files")[u"templates/custom-1.json"].toString(),
                  *SettingsSync::scrubJson(s(R"({"name":"Bolder"})")));
        EXPECT_EQ(log.captured().filter(s("not pushing")).size(), 1) << "said once, not at every check";
    }
    Computer third(fake);
    third.setUp = false;
    writeFile(workspaceFile(s("templates/custom-1.json")), look);
    third.launch();
    EXPECT_TRUE(QFile::exists(workspaceFile(s("templates/custom-1.json"))));
    EXPECT_FALSE(QDir(third.home.dataHome() + s("/Trash/files")).exists());
}

TEST(SettingsSyncManager, AnAgreeingCopyIsNeitherSentNorWritten)
{
    AccountServiceFake fake;
    Computer computer(fake);
    writeFile(workspaceFile(s("brand.md")), "Hi");
    fake.setSettings(payload({{s("brand.md"), s("Hi")}}), s("2026-03-30T09:00:00Z"));
    computer.defaults.setValue(SettingsSyncManager::lastSyncedAtKey, s("not a date"));
    const QDateTime before = QFileInfo(workspaceFile(s("brand.md"))).lastModified();

    computer.launch();
    EXPECT_TRUE(fake.requests(Operation::putSettings).isEmpty());
    EXPECT_EQ(QFileInfo(workspaceFile(s("brand.md"))).lastModified(), before);
    EXPECT_EQ(computer.lastHash(), s("575d8dfc514a9caa6db1e498d2dc7bf6eba79cd393bca70e33ed60ae06136ef8"));
    EXPECT_EQ(computer.lastSyncedAt(), s("2026-03-30T09:00:00.000Z"));
}

TEST(SettingsSyncManager, AConflictTakesTheServersCopy)
{
    AccountServiceFake fake;
    Computer computer(fake);
    writeFile(workspaceFile(s("brand.md")), "Mine");
    fake.setSettings(payload({{s("brand.md"), s("Theirs")}}), std::nullopt); // no time: the launch pass pushes
    fake.setKeepsItsCopy(true);
    QSignalSpy pulled(computer.manager.get(), &SettingsSyncManager::settingsPulled);

    computer.launch();
    EXPECT_EQ(fake.requests(Operation::putSettings).size(), 1);
    EXPECT_EQ(pulled.count(), 1);
    EXPECT_EQ(readFile(workspaceFile(s("brand.md"))), QByteArray("Theirs"));

    // A 409 without a usable copy changes nothing.
    fake.setKeepsItsCopy(false);
    HttpsTestServer::Reply bare = HttpsTestServer::reply(409, "{\"data\":[]}");
    fake.script(Operation::putSettings, bare);
    writeFile(workspaceFile(s("brand.md")), "Mine again");
    EXPECT_TRUE(waitFor([&] { return fake.requests(Operation::putSettings).size() == 2; }));
    QTest::qWait(100);
    EXPECT_EQ(pulled.count(), 1);
    EXPECT_EQ(readFile(workspaceFile(s("brand.md"))), QByteArray("Mine again"));
}

TEST(SettingsSyncManager, FailuresAreLoggedAndChangeNothing)
{
    AccountServiceFake fake;
    Computer computer(fake);
    writeFile(workspaceFile(s("brand.md")), "Hi");
    fake.script(Operation::getSettings, HttpsTestServer::reply(500));
    CapturedLog log;

    computer.launch();
    EXPECT_FALSE(computer.lastHash());
    EXPECT_FALSE(log.captured().filter(s("kestova.settingssync SettingsSync: pull failed (500)")).isEmpty());

    // The failing push is retried while the files differ from the last sync.
    fake.script(Operation::putSettings, HttpsTestServer::reply(503));
    EXPECT_TRUE(waitFor([&] { return fake.requests(Operation::putSettings).size() == 2; }));
    EXPECT_FALSE(log.captured().filter(s("SettingsSync: push failed (503)")).isEmpty());
    EXPECT_TRUE(waitFor([&] { return computer.lastHash().has_value(); }));
}

TEST(SettingsSyncManager, WithoutAConfiguredServiceNothingIsSent)
{
    AccountServiceFake fake;
    for (const QString &apiURL : {s(""), s("http://127.0.0.1:1/"), s("  ")}) {
        Computer computer(fake, apiURL);
        writeFile(workspaceFile(s("brand.md")), "Hi");
        computer.manager->start();
        computer.manager->syncNow();
        QTest::qWait(200);
        EXPECT_FALSE(computer.manager->isSyncing());
        EXPECT_FALSE(computer.lastHash());
    }
    EXPECT_EQ(fake.requestCount(), 0);
}

TEST(SettingsSyncManager, TwoComputersShareTheScrubbedTexts)
{
    AccountServiceFake fake;
    SettingsSync::Files sent;
    {
        Computer first(fake);
        writeFile(workspaceFile(s("settings.json")), R"({"platforms":["linkedin"],"bufferKey":"bk-77"})");
        writeFile(workspaceFile(s("editing.md")), "Cut the ums.");
        writeFile(workspaceFile(s("templates/custom-12.json")), R"({"font":"Inter Tight"})");
        AutoScheduleSettings{.enabled = true, .queueLimit = 6, .horizonDays = 9}.save(AppState::shared().root);
        first.launch();
        ASSERT_EQ(fake.requests(Operation::putSettings).size(), 1);
        sent = SettingsSyncManager::readLocal().files;
    }
    Computer second(fake);
    second.setUp = false; // the wizard is not finished here
    second.launch();
    const SettingsSync::Files received = SettingsSyncManager::readLocal().files;
    EXPECT_EQ(received, sent);
    EXPECT_FALSE(readFile(workspaceFile(s("settings.json"))).contains("bk-77"));
    EXPECT_EQ(second.lastHash(), SettingsSync::fingerprint(sent));
}

} // namespace
