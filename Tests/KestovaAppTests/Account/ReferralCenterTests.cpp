#include "Account/ReferralCenter.h"

#include "Account/AccountRig.h"
#include "Account/SettingsSyncManager.h"
#include "CapturedLog.h"
#include "QtPrinters.h"
#include "SettingsSync.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Operation = AccountServiceFake::Operation;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A centre on a computer whose user finished the wizard and first signed
// in four days ago.
class Centre : public AccountRig
{
public:
    explicit Centre(AccountServiceFake &fake, const QString &apiURL = {}) : AccountRig(fake, apiURL)
    {
        defaults.setValue(ReferralCenter::firstSignInKey, SettingsSync::formatDate(now.addDays(-4)));
        centre = std::make_unique<ReferralCenter>(service());
        centre->setIsOnboarded([this] { return onboarded; });
    }

    // One success moment and the end of its check.
    void success()
    {
        QSignalSpy checked(centre.get(), &ReferralCenter::checked);
        centre->successMoment();
        EXPECT_TRUE(waitFor([&] { return checked.count() == 1; }));
    }

    std::optional<QString> load()
    {
        std::optional<std::optional<QString>> outcome;
        centre->load([&](const std::optional<QString> &error) { outcome = error; });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        return outcome.value_or(s("no answer"));
    }

    ReferralCenter::InviteOutcome invite(const QStringList &emails, const QString &note, const QString &name)
    {
        std::optional<ReferralCenter::InviteOutcome> outcome;
        centre->invite(emails, note, name, [&](const ReferralCenter::InviteOutcome &o) { outcome = o; });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        return outcome.value_or(ReferralCenter::InviteOutcome{});
    }

    bool onboarded = true;
    std::unique_ptr<ReferralCenter> centre;
};

TEST(ReferralCenter, ASuccessBringsTheBannerOnceAndRecordsThePromptFirst)
{
    AccountServiceFake fake;
    Centre centre(fake);
    HttpsTestServer::Reply held = HttpsTestServer::reply(200, "{}");
    held.delayMs = 600;
    fake.script(Operation::prompted, held);

    QSignalSpy checked(centre.centre.get(), &ReferralCenter::checked);
    centre.centre->successMoment();
    centre.centre->successMoment(); // while the check runs: dropped
    ASSERT_TRUE(waitFor([&] { return fake.requests(Operation::prompted).size() == 1; }));
    EXPECT_TRUE(centre.centre->showBanner());
    EXPECT_EQ(centre.defaults.stringValue(ReferralCenter::promptedKey), s("2026-04-02T10:00:00.000Z"))
        << "stored before the service answered";
    EXPECT_EQ(checked.count(), 0);
    EXPECT_TRUE(waitFor([&] { return checked.count() == 1; }));
    EXPECT_EQ(fake.requests(Operation::getReferrals).size(), 1);

    // Shown this session, dismissed or not: nothing more happens.
    centre.centre->dismissBanner();
    EXPECT_FALSE(centre.centre->showBanner());
    ASSERT_TRUE(waitFor([&] { return fake.requests(Operation::prompted).size() == 2; }));
    const int before = fake.requestCount();
    centre.centre->successMoment();
    QTest::qWait(200);
    EXPECT_EQ(fake.requestCount(), before);
    EXPECT_FALSE(centre.centre->showBanner());
}

TEST(ReferralCenter, ThePromptRuleDecides)
{
    struct Case
    {
        const char *name;
        std::function<void(Centre &, AccountServiceFake &)> arrange;
        bool banner;
    };
    const Case cases[] = {
        {"ready", [](Centre &, AccountServiceFake &) {}, true},
        {"wizard reopened", [](Centre &c, AccountServiceFake &) { c.onboarded = false; }, false},
        {"signed in two days ago",
         [](Centre &c, AccountServiceFake &) {
             c.defaults.setValue(ReferralCenter::firstSignInKey, SettingsSync::formatDate(c.now.addDays(-2)));
         },
         false},
        {"first sign-in not a date",
         [](Centre &c, AccountServiceFake &) { c.defaults.setValue(ReferralCenter::firstSignInKey, 12); }, false},
        {"prompted on the server two days ago",
         [](Centre &c, AccountServiceFake &f) {
             f.setReferrals({{s("link"), s("https://kestova.app/r/x")},
                             {s("promptedAt"), SettingsSync::formatDate(c.now.addDays(-2))}});
         },
         false},
        {"status fails to load, local prompt 31 days ago",
         [](Centre &c, AccountServiceFake &f) {
             f.script(Operation::getReferrals, HttpsTestServer::reply(500));
             c.defaults.setValue(ReferralCenter::promptedKey, SettingsSync::formatDate(c.now.addDays(-31)));
         },
         true},
        {"status fails to load, local prompt 29 days ago",
         [](Centre &c, AccountServiceFake &f) {
             f.script(Operation::getReferrals, HttpsTestServer::reply(500));
             c.defaults.setValue(ReferralCenter::promptedKey, SettingsSync::formatDate(c.now.addDays(-29)));
         },
         false},
    };
    for (const Case &c : cases) {
        AccountServiceFake fake;
        Centre centre(fake);
        c.arrange(centre, fake);
        centre.success();
        EXPECT_EQ(centre.centre->showBanner(), c.banner) << c.name;
        EXPECT_EQ(fake.requests(Operation::prompted).size(), c.banner ? 1 : 0) << c.name;
    }
}

TEST(ReferralCenter, AKnownStatusIsNotFetchedAgain)
{
    AccountServiceFake fake;
    Centre centre(fake);
    fake.setReferrals({{s("link"), s("https://kestova.app/r/x")},
                       {s("promptedAt"), SettingsSync::formatDate(centre.now.addDays(-3))}});
    EXPECT_EQ(centre.load(), std::nullopt);
    centre.success();
    EXPECT_FALSE(centre.centre->showBanner()) << "the server's last prompt came from the known status";
    EXPECT_EQ(fake.requests(Operation::getReferrals).size(), 1);
}

TEST(ReferralCenter, WithoutAConfiguredServiceNothingIsSent)
{
    AccountServiceFake fake;
    Centre centre(fake, s(""));
    centre.centre->successMoment();
    EXPECT_EQ(centre.load(), ReferralCenter::unavailable);
    EXPECT_EQ(centre.invite({s("a@b.co")}, {}, s("Ana")).error, ReferralCenter::unavailable);
    EXPECT_FALSE(centre.centre->showBanner());
    EXPECT_EQ(fake.requestCount(), 0);
}

TEST(ReferralCenter, StatusReplies)
{
    const auto decode = [](const char *json) {
        return ReferralCenter::decodeStatus(QJsonDocument::fromJson(json).object());
    };
    EXPECT_EQ(decode(R"({"link":"L"})"), (ReferralCenter::Status{.link = s("L")}));
    EXPECT_EQ(decode(R"({"link":"L","name":"Ana","remainingThisMonth":28,"joined":3,"monthsEarned":2,
                         "promptedAt":"2026-03-01T09:30:00Z"})"),
              (ReferralCenter::Status{.link = s("L"),
                                      .name = s("Ana"),
                                      .remainingThisMonth = 28,
                                      .joined = 3,
                                      .monthsEarned = 2,
                                      .promptedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC)}));
    EXPECT_EQ(decode(R"({"link":"L","joined":2.5,"monthsEarned":"2","promptedAt":"March"})"),
              (ReferralCenter::Status{.link = s("L")}));
    EXPECT_FALSE(decode(R"({"link":7})"));

    AccountServiceFake fake;
    Centre centre(fake);
    fake.script(Operation::getReferrals, HttpsTestServer::reply(404));
    EXPECT_EQ(centre.load(), s("Couldn't load your invite link (404)."));
    fake.script(Operation::getReferrals, HttpsTestServer::reply(200, "{\"name\":\"x\"}"));
    EXPECT_EQ(centre.load(), s("Couldn't load your invite link (200)."));
    EXPECT_FALSE(centre.centre->hasStatus());

    Centre away(fake, s("https://127.0.0.1:1/"));
    EXPECT_EQ(away.load(), ReferralCenter::unreachable);
}

TEST(ReferralCenter, InviteReplies)
{
    const auto decode = [](int status, const char *json) {
        const QJsonDocument document = QJsonDocument::fromJson(json);
        return ReferralCenter::decodeInvite(status,
                                            document.isObject() ? std::optional(document.object()) : std::nullopt);
    };
    const ReferralCenter::InviteOutcome two =
        decode(200, R"({"results":[{"email":"a@b.co","status":"sent"},{"status":"sent"},{"email":"c@d.co"}]})");
    EXPECT_EQ(two.results, (QList<ReferralCenter::Result>{{s("a@b.co"), s("sent")}, {s("c@d.co"), QString()}}));
    EXPECT_FALSE(two.error);
    EXPECT_EQ(decode(400, R"({"error":"too_many_emails"})").error, s("Up to 10 addresses at a time."));
    EXPECT_EQ(decode(400, R"({"error":"nope"})").error, s("Couldn't send the invites (400)."));
    EXPECT_EQ(decode(200, R"({"error":"note_has_link"})").error, s("Please leave links out of the note."));
    EXPECT_EQ(decode(200, R"({"error":"name_required"})").error,
              s("Enter your name with letters only, the way your friends know you."));
    EXPECT_EQ(decode(200, R"({"results":[1]})").error, s("Couldn't send the invites (200)."));
    EXPECT_EQ(decode(0, "").error, ReferralCenter::unreachable);

    AccountServiceFake fake;
    Centre centre(fake);
    EXPECT_EQ(centre.load(), std::nullopt);
    fake.setInviteOutcomes({{s("ben@x.io"), s("already_invited")}}, 7);
    const ReferralCenter::InviteOutcome sent = centre.invite({s("Ana@X.io"), s("ben@x.io")}, {}, {});
    EXPECT_EQ(sent.results.size(), 2);
    EXPECT_EQ(centre.centre->status()->remainingThisMonth, 7);
    const QJsonObject body = QJsonDocument::fromJson(fake.requests(Operation::invite).at(0).body).object();
    EXPECT_FALSE(body.contains(u"note"));
    EXPECT_EQ(body.value(u"name"), QJsonValue(QString()));
    EXPECT_EQ(body.value(u"emails").toArray().at(0), QJsonValue(s("Ana@X.io")));
}

TEST(ReferralCenter, TheFirstSignInIsKept)
{
    TempHome home;
    UserDefaults defaults = AccountCredential::contentDefaults();
    const QDateTime first = QDateTime(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
    ReferralCenter::noteSignIn(defaults, first);
    ReferralCenter::noteSignIn(defaults, first.addDays(3));
    EXPECT_EQ(defaults.stringValue(ReferralCenter::firstSignInKey), s("2026-01-05T08:00:00.000Z"));

    // The first time a token is found in the vault counts as the sign-in.
    AccountServiceFake fake;
    AccountRig rig(fake);
    AccountService service = rig.service();
    EXPECT_FALSE(rig.defaults.stringValue(ReferralCenter::firstSignInKey));
    service.send("GET", {s("v1"), s("referrals")}, std::nullopt);
    EXPECT_EQ(rig.defaults.stringValue(ReferralCenter::firstSignInKey), s("2026-04-02T10:00:00.000Z"));
}

TEST(ReferralCenter, AnUnreachableServiceStillMovesTheLocalPrompt)
{
    AccountServiceFake fake;
    Centre centre(fake, s("https://127.0.0.1:1/"));
    centre.success();
    EXPECT_TRUE(centre.centre->showBanner());
    EXPECT_EQ(centre.defaults.stringValue(ReferralCenter::promptedKey), s("2026-04-02T10:00:00.000Z"));
}

TEST(AccountService, TheTokenNeverReachesALogLineOrAFile)
{
    AccountServiceFake fake(QStringLiteral("tok-never-logged-4411"));
    CapturedLog log;
    Centre centre(fake);
    writeFile(Workspace::root() + s("/settings.json"), R"({"theme":"dark"})");
    SettingsSyncManager sync(centre.service());
    sync.setHasSetup([] { return true; });
    QSignalSpy idle(&sync, &SettingsSyncManager::idle);
    sync.syncNow();
    centre.success();
    centre.invite({s("ana@x.io")}, s("hi"), s("Ana"));
    fake.script(Operation::getReferrals, HttpsTestServer::reply(500));
    EXPECT_TRUE(waitFor([&] { return idle.count() == 1; }));
    ASSERT_FALSE(fake.requests(Operation::putSettings).isEmpty());

    const QStringList lines = log.captured();
    EXPECT_FALSE(lines.isEmpty());
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(u"tok-never-logged-4411")) << line.toStdString();
    QDirIterator files(centre.home.home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_FALSE(readFile(path).contains("tok-never-logged-4411")) << path.toStdString();
    }
}

} // namespace
