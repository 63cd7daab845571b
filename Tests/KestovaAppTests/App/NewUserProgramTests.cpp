// A new user, end to end, in the real, installed `kestova` on an X server:
// a fresh home, a session bus of the test's own, the AI service faked over
// HTTPS (trusted through a mount namespace whose /etc/ssl/certs holds the
// fake's certificate) and, in the same namespace, the systemctl stand-in
// over /usr/bin/systemctl, which starts the real recorder on its stand-in
// devices as the user manager would. Run by the "NewUserOnXvfb" test;
// skipped elsewhere.

#include "App/InstalledProgram.h"
#include "Brand/BrandWorld.h"
#include "RecorderAgent/RecorderEnvironment.h"
#include "RecorderAgent/SystemctlStandIn.h"

#include <QDBusConnectionInterface>

#include <csignal>

#include <gtest/gtest.h>

namespace {

const QString systemctlPath = QStringLiteral("/usr/bin/systemctl");
const QString recorderUnit = RecorderEnvironment::recorderId + QStringLiteral(".service");

// The AI service's brand interview: a question for the opener, another for
// the first answer, and the finished profile for the second.
HttpsTestServer::Reply interviewer(const HttpsTestServer::Request &request)
{
    if (!request.path().endsWith("/v1/ai/brand"))
        return HttpsTestServer::reply(404);
    const qsizetype turns =
        QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray().size();
    if (turns <= 1)
        return BrandWorld::answer(QStringLiteral("Hi! Who do you help, and with what?"));
    if (turns <= 3)
        return BrandWorld::answer(QStringLiteral("And how do you sound when you explain it?"));
    return BrandWorld::answer(
        QStringLiteral("Done \u2014 your profile is saved."), true,
        {{QStringLiteral("brandMd"), QStringLiteral("# Brand profile\n\nI help small clinics look trustworthy.\n")},
         {QStringLiteral("brandJson"), QStringLiteral(R"({"primary":"#1F3A5F","accent":"#D4AF5F"})")},
         {QStringLiteral("settingsJson"), QStringLiteral(R"({"tone":"warm"})")}});
}

class NewUserProgram : public InstalledProgram
{
protected:
    void SetUp() override
    {
        InstalledProgram::SetUp();
        if (IsSkipped())
            return;
        if (!QFileInfo::exists(systemctlPath))
            GTEST_SKIP() << "no " << systemctlPath.toStdString() << " to stand in for";
        // The recorder runs headless on generated devices; a real session
        // would show its tray icon.
        systemctl.runUnits({QStringLiteral("KESTOVA_STANDIN_DEVICES=1"), QStringLiteral("QT_QPA_PLATFORM=offscreen")});
        certificates.bindOver(systemctl.path(), systemctlPath);
        server.setHandler(interviewer);
        ASSERT_NO_FATAL_FAILURE(install(server.url(QStringLiteral("/api")).toString()));
    }

    QString current() const { return onboardingRecord().value(QStringLiteral("current")).toString(); }

    // Waits until the page makes Continue gold (ready), saves the page's
    // picture as `png`, then clicks Continue: the wizard is on `next`.
    bool continueTo(const QString &next, const QString &png)
    {
        const std::optional<QRect> button = readyContinue();
        if (!button)
            return false;
        savePng(png);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                 QString::number(button->center().x()), QString::number(button->center().y()), QStringLiteral("click"),
                 QStringLiteral("1")});
        // Off the buttons: the next page's Continue shows its own colour.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                 QStringLiteral("600"), QStringLiteral("20")});
        return waitFor([&] { return current() == next; });
    }

    bool recorderOwnsItsName()
    {
        return recorderBus.interface()->isServiceRegistered(RecorderEnvironment::recorderId).value();
    }

    // Clicks the settings window's row `index` (from 0, in the order of the
    // sidebar) and waits for it to be the stored section.
    bool chooseSection(xcb_window_t settings, int index, const QString &section)
    {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(settings),
                 QStringLiteral("60"), QString::number(115 + 36 * index), QStringLiteral("click"),
                 QStringLiteral("1")});
        return waitFor([&] {
            return UserDefaults::standard(contentId).stringValue(QStringLiteral("settings.section")) == section;
        });
    }

    SystemctlStandIn systemctl;
    HttpsTestServer server;
    QDBusConnection recorderBus = bus.connect();
};

TEST_F(NewUserProgram, FromUpdatesToTheMainWindowThenTheSettings)
{
    startInstalled(standInUv());

    // 1. Updates: there is no network here, so the check fails; Continue.
    // The check at start may end before the window shows: the whole log.
    consumed = 0;
    ASSERT_TRUE(waitForLog(QStringLiteral("update check failed:")));
    savePng(QStringLiteral("new-user-1-updates"));
    ASSERT_TRUE(returnUntil(QStringLiteral("systemCheck")));

    // 2. The system check passes (it notes the version it passed for).
    ASSERT_TRUE(waitFor([&] {
        return UserDefaults::standard(contentId).stringValue(QStringLiteral("systemCheck.passedVersion")).has_value();
    }));
    savePng(QStringLiteral("new-user-2-system-check"));
    ASSERT_TRUE(returnUntil(QStringLiteral("recorder")));

    // 3. "Install recorder" has the first Tab: the recorder is copied, its
    // unit written and enabled, and the user manager starts it.
    savePng(QStringLiteral("new-user-3-recorder-before"));
    keys({QStringLiteral("Tab"), QStringLiteral("space")});
    ASSERT_TRUE(waitFor([&] { return recorderOwnsItsName(); }, 60000))
        << systemctl.calls().join(u'\n').toStdString() << '\n'
        << systemctl.unitOutput(recorderUnit).toStdString();
    EXPECT_GE(systemctl.count(QStringLiteral("enable --now ") + recorderUnit), 1);
    // Once the page is ready, Return continues, though "Install recorder"
    // has the focus.
    savePng(QStringLiteral("new-user-3-recorder-running"));
    ASSERT_TRUE(returnUntil(QStringLiteral("brandInterview")));

    // 4. The interview: the answer field has the first Tab; Return sends.
    const QString history = AppState::shared().root + QStringLiteral("/brand-interview.json");
    ASSERT_TRUE(waitFor([&] { return readFile(history).contains("Who do you help"); }));
    keys({QStringLiteral("Tab")});
    type(QStringLiteral("Small clinics, with their websites."));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return readFile(history).contains("how do you sound"); }));
    savePng(QStringLiteral("new-user-4-brand-interview"));
    type(QStringLiteral("Warm and plain."));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return readFile(Workspace::root() + QStringLiteral("/brand.md")).contains("clinics"); }));
    ASSERT_TRUE(continueTo(QStringLiteral("videoStyle"), QStringLiteral("new-user-4-brand-interview-done")));

    // 5. The video style asks nothing: Return, with the focus on the page.
    savePng(QStringLiteral("new-user-5-video-style"));
    keys({QStringLiteral("Tab")});
    ASSERT_TRUE(returnUntil(QStringLiteral("buffer")));

    // 6. Buffer: past the key field, "Skip — I'll post manually".
    savePng(QStringLiteral("new-user-6-buffer"));
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return current() == QStringLiteral("consent"); }));

    // 7. Consent: past "Copy line", the box ticked; Return continues.
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")});
    ASSERT_TRUE(waitFor(
        [&] { return UserDefaults::standard(contentId).isTrue(QStringLiteral("onboarding.consentAcknowledged")); }));
    savePng(QStringLiteral("new-user-7-consent"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return current() == QStringLiteral("complete"); }));

    // 8. Return presses "Open Kestova", the page's default button: the main
    // window.
    savePng(QStringLiteral("new-user-8-complete"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("main content shown")));
    savePng(QStringLiteral("new-user-9-main-window"));
    const QJsonObject record = onboardingRecord();
    EXPECT_TRUE(record.value(QStringLiteral("complete")).toBool());
    QStringList done;
    for (const QJsonValue &step : record.value(QStringLiteral("completed")).toArray())
        done.append(step.toString());
    done.sort();
    EXPECT_EQ(done, QStringList({QStringLiteral("brandInterview"), QStringLiteral("buffer"), QStringLiteral("complete"),
                                 QStringLiteral("consent"), QStringLiteral("recorder"), QStringLiteral("systemCheck"),
                                 QStringLiteral("updates"), QStringLiteral("videoStyle")}));

    // The rail's settings menu, "Setup steps", "Recorder": the wizard
    // again, as the settings.
    ASSERT_NO_FATAL_FAILURE(openSettingsMenu());
    savePng(QStringLiteral("new-user-10-settings-menu"));
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
          QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
          QStringLiteral("Right")});
    savePng(QStringLiteral("new-user-10-setup-steps"));
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return current() == QStringLiteral("recorder"); }));
    savePng(QStringLiteral("new-user-11-reopened-recorder"));
    const QJsonObject reopened = onboardingRecord();
    EXPECT_TRUE(reopened.value(QStringLiteral("complete")).toBool());

    // "Close settings", at the rail's foot, has the first Tab (Space presses
    // it: Return is Continue's); the record stays as it was.
    keys({QStringLiteral("Tab"), QStringLiteral("space")});
    ASSERT_TRUE(waitForLog(QStringLiteral("main content shown")));
    EXPECT_EQ(onboardingRecord(), reopened);
    savePng(QStringLiteral("new-user-12-closed-settings"));

    // Ctrl+, opens the settings window on "Recorder"; each section in turn.
    keys({QStringLiteral("ctrl+comma")});
    ASSERT_TRUE(waitFor([&] { return x11.mapped(QStringLiteral("Settings")).size() == 1; }));
    xcb_window_t settings = x11.mapped(QStringLiteral("Settings")).constFirst().id;
    savePng(QStringLiteral("new-user-13-settings-recorder"), settings);
    const QStringList sections = {QStringLiteral("brand"),   QStringLiteral("videoStyle"),  QStringLiteral("buffer"),
                                  QStringLiteral("consent"), QStringLiteral("systemCheck"), QStringLiteral("updates")};
    for (int index = 0; index < sections.size(); ++index) {
        ASSERT_TRUE(chooseSection(settings, index + 1, sections.at(index))) << sections.at(index).toStdString();
        savePng(QStringLiteral("new-user-13-settings-") + sections.at(index), settings);
    }

    // Closed and opened again: on the last section chosen.
    x11.requestClose(settings);
    ASSERT_TRUE(waitFor([&] { return x11.mapped(QStringLiteral("Settings")).isEmpty(); }));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    keys({QStringLiteral("ctrl+comma")});
    ASSERT_TRUE(waitFor([&] { return x11.mapped(QStringLiteral("Settings")).size() == 1; }));
    settings = x11.mapped(QStringLiteral("Settings")).constFirst().id;
    EXPECT_EQ(UserDefaults::standard(contentId).stringValue(QStringLiteral("settings.section")),
              QStringLiteral("updates"));
    savePng(QStringLiteral("new-user-14-settings-reopened"), settings);

    keys({QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(generousWaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// The same new user with the program as it ships: installed with its own
// config.json (no service address), nothing faked, no namespace, so it
// runs wherever there is an X server. Only the update address is one on
// this machine (see OfflineProgram.h): the shipped one names the maker's
// host, whose name a test may not even look up. The walk runs under a
// resolver that never answers and marks any look-up, so that a look-up of
// any name would show. Each page is left by Return, with the keyboard
// focus where a user leaves it; the recorder step runs the machine's own
// systemctl, which has no user manager in a test's home.
class ShippedNewUser : public MainWindowProgram
{
protected:
    void TearDown() override
    {
        // The recorder was started for the user; it goes with the test.
        if (const auto pid = recorderBus.interface()->servicePid(RecorderEnvironment::recorderId); pid.isValid())
            ::kill(pid.value(), SIGTERM);
        MainWindowProgram::TearDown();
    }

    QString prefix() const { return home.path(QStringLiteral("installed")); }
    QString current() const { return onboardingRecord().value(QStringLiteral("current")).toString(); }
    bool settingsShown() { return x11.mapped(QStringLiteral("Settings")).size() == 1; }

    QDBusConnection recorderBus = bus.connect();
};

TEST_F(ShippedNewUser, FromUpdatesToTheMainWindowByKeys)
{
    ASSERT_NO_FATAL_FAILURE(ReleaseFixture::installBuild(prefix()));
    const QString config = prefix() + QStringLiteral("/share/kestova/Kestova_KestovaApp.bundle/config.json");
    QJsonObject shipped = QJsonDocument::fromJson(readFile(config)).object();
    ASSERT_EQ(shipped.value(QStringLiteral("apiURL")).toString(), QString());
    shipped.insert(QStringLiteral("updateURL"), offlineUpdateURL);
    writeFile(config, QJsonDocument(shipped).toJson());
    const QString lookedUp = home.path(QStringLiteral("looked-up"));
    start(standInUv(),
          {{QStringLiteral("LD_PRELOAD"), QStringLiteral(KESTOVA_SILENT_LOOKUP)},
           // In a sanitizer build the preloaded stand-in comes before the
           // sanitizer's runtime, which would refuse to start.
           {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0")},
           {QStringLiteral("KESTOVA_LOOKUP_MARK"), lookedUp}},
          prefix() + QStringLiteral("/bin/kestova"));

    // 1. Updates: the check fails offline and says so; Return continues.
    consumed = 0;
    ASSERT_TRUE(waitForLog(QStringLiteral("update check failed:")));
    savePng(QStringLiteral("shipped-1-updates"));
    ASSERT_TRUE(returnUntil(QStringLiteral("systemCheck")));

    // 2. The system check passes on the stand-in uv.
    ASSERT_TRUE(waitFor([&] {
        return UserDefaults::standard(contentId).stringValue(QStringLiteral("systemCheck.passedVersion")).has_value();
    }));
    savePng(QStringLiteral("shipped-2-system-check"));
    ASSERT_TRUE(returnUntil(QStringLiteral("recorder")));

    // 3. "Install recorder" has the first Tab; once the recorder runs,
    // Return with the focus still on that button continues.
    keys({QStringLiteral("Tab"), QStringLiteral("space")});
    const bool running = waitFor(
        [&] { return recorderBus.interface()->isServiceRegistered(RecorderEnvironment::recorderId).value(); }, 60000);
    ASSERT_TRUE(running) << "the recorder didn't start:\n" << log.toStdString();
    // The recorder opens its own window over the wizard (this desktop has no
    // tray), and takes the keyboard when it does; the user comes back to the
    // wizard with a click on it, and presses Return once the page is ready.
    ASSERT_TRUE(waitFor([&] { return x11.mapped(QStringLiteral("Kestova Recorder")).size() >= 1; }));
    xdotool({QStringLiteral("windowraise"), QString::number(window)});
    ASSERT_TRUE(returnUntil(QStringLiteral("brandInterview"), /*focusFirst=*/true));
    savePng(QStringLiteral("shipped-3-recorder"));

    // 4. No service: the step says so and Return passes it, focus on "Edit
    // brand.md"; the profile stays not set up.
    savePng(QStringLiteral("shipped-4-brand"));
    keys({QStringLiteral("Tab")});
    ASSERT_TRUE(returnUntil(QStringLiteral("videoStyle")));
    EXPECT_FALSE(QJsonDocument::fromJson(readFile(Workspace::root() + QStringLiteral("/settings.json")))
                     .object()
                     .value(QStringLiteral("interviewComplete"))
                     .toBool());
    EXPECT_FALSE(QFileInfo::exists(AppState::shared().root + QStringLiteral("/brand-interview.json")));

    // 5. The video style asks nothing: Return with the focus on the page.
    savePng(QStringLiteral("shipped-5-video-style"));
    keys({QStringLiteral("Tab")});
    ASSERT_TRUE(returnUntil(QStringLiteral("buffer")));

    // 6. Buffer: Continue waits for a key, so Return presses the focused
    // "Skip — I'll post manually" (past the key field).
    savePng(QStringLiteral("shipped-6-buffer"));
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return current() == QStringLiteral("consent"); }));

    // 7. Consent: the box ticked; Return continues with the focus on it.
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")});
    ASSERT_TRUE(waitFor(
        [&] { return UserDefaults::standard(contentId).isTrue(QStringLiteral("onboarding.consentAcknowledged")); }));
    savePng(QStringLiteral("shipped-7-consent"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return current() == QStringLiteral("complete"); }));

    // 8. Return presses "Open Kestova", the page's default button: the main
    // window.
    savePng(QStringLiteral("shipped-8-complete"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("main content shown")));
    savePng(QStringLiteral("shipped-9-main-window"));
    const QJsonObject record = onboardingRecord();
    EXPECT_TRUE(record.value(QStringLiteral("complete")).toBool());
    EXPECT_EQ(record.value(QStringLiteral("completed")).toArray().size(), 8);

    // The settings: the interview waits on the Brand page. Escape closes the
    // window, and so does Ctrl+W.
    keys({QStringLiteral("ctrl+comma")});
    ASSERT_TRUE(waitFor([&] { return settingsShown(); }));
    const xcb_window_t settings = x11.mapped(QStringLiteral("Settings")).constFirst().id;
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(settings), QStringLiteral("60"),
             QStringLiteral("151"), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitFor([&] {
        return UserDefaults::standard(contentId).stringValue(QStringLiteral("settings.section")) ==
               QStringLiteral("brand");
    }));
    savePng(QStringLiteral("shipped-10-settings-brand"), settings);
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(settings)});
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitFor([&] { return !settingsShown(); }));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    keys({QStringLiteral("ctrl+comma")});
    ASSERT_TRUE(waitFor([&] { return settingsShown(); }));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(x11.mapped(QStringLiteral("Settings")).constFirst().id)});
    keys({QStringLiteral("ctrl+w")});
    ASSERT_TRUE(waitFor([&] { return !settingsShown(); }));

    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    keys({QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(generousWaitMs));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(lookedUp)) << "a name was looked up";
    // The start's check and the updates step's failed alike: logged once.
    log += QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(log.count(QStringLiteral("update check failed:")), 1) << log.toStdString();
}

} // namespace
