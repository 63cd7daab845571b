#include "App/AppLaunch.h"

#include "App/FakeTranscriptionQueue.h"
#include "App/Model.h"
#include "Library/RecordingStore.h"
#include "QtPrinters.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "Views/Setup/Onboarding.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Everything the start-up order calls, recorded in order.
class AppLaunchTest : public ::testing::Test
{
protected:
    TempHome home;
    QStringList calls;
    bool legacy = false;
    bool registered = false;
    std::function<bool()> hasSetup;
    std::function<bool()> jobsRunning;
    QHash<QString, ChatRecord> renderedChats;
    int setUps = 0;

    UserDefaults defaults{home.path(QStringLiteral("defaults.ini"))};
    FakeTranscriptionQueue transcription;
    WorkspaceSetupRunner setup{[this](const Workspace::SetupProgress &) {
        ++setUps;
        return std::optional<Workspace::SetupError>{};
    }};
    RecordingStore store{home.path(QStringLiteral("rec")),
                         home.path(QStringLiteral("ws")),
                         home.path(QStringLiteral("thumbs")),
                         home.path(QStringLiteral("state")),
                         nullptr,
                         [](const QString &, const QString &, const QString &, const QDateTime &,
                            const RecorderActivity &) { return QList<Recording>{}; }};
    std::unique_ptr<Model> model;
    std::unique_ptr<Onboarding> onboarding;

    void storeWizard(bool complete)
    {
        defaults.setValue(Onboarding::key(), QJsonObject{{QStringLiteral("current"), QStringLiteral("done")},
                                                         {QStringLiteral("completed"), QJsonArray()},
                                                         {QStringLiteral("complete"), complete}});
    }

    std::unique_ptr<AppLaunch> launch(bool background = false)
    {
        writeChat();
        model = std::make_unique<Model>(store, ChatStore(home.path(QStringLiteral("state/chats"))), transcription,
                                        setup, [] { return QDateTime::currentDateTimeUtc(); });
        onboarding = std::make_unique<Onboarding>(defaults);
        const auto record = [this](const char *name) {
            return [this, name] { calls.append(QString::fromUtf8(name)); };
        };
        AppLaunch::Services services{
            .startTranscription =
                [this] {
                    // The store watches (its folder exists) before transcription starts.
                    calls.append(QFileInfo(store.recordingsDir()).isDir() ? QStringLiteral("transcription")
                                                                          : QStringLiteral("transcription-unwatched"));
                },
            .startDiscovery = record("discovery"),
            .startScheduler = record("scheduler"),
            .startRenderQueue =
                [this](const QHash<QString, ChatRecord> &chats) {
                    calls.append(QStringLiteral("render"));
                    renderedChats = chats;
                },
            .legacyRecorderSeen = [this] { return legacy; },
            .recorderAgentWasRegistered = [this] { return registered; },
            .ensureRecorderAgent = record("recorder-agent"),
            .ensureSchedulerAgent = record("scheduler-agent"),
            .startSettingsSync =
                [this](std::function<bool()> test) {
                    hasSetup = std::move(test);
                    calls.append(QStringLiteral("settings-sync"));
                },
            .startUpdates =
                [this](std::function<bool()> test) {
                    jobsRunning = std::move(test);
                    calls.append(QStringLiteral("updates"));
                },
        };
        return std::make_unique<AppLaunch>(*model, *onboarding, transcription, background, std::move(services));
    }

    void writeChat()
    {
        ChatStore(home.path(QStringLiteral("state/chats")))
            .save({.messages = {{.role = QStringLiteral("user"),
                                 .text = QStringLiteral("RENDER_APPROVED A1"),
                                 .date = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC)}}},
                  QStringLiteral("stem"));
    }

    // Runs the queued checks (zero-time single shots) now.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    const QStringList pipeline = {QStringLiteral("transcription"), QStringLiteral("discovery"),
                                  QStringLiteral("scheduler"), QStringLiteral("render")};
};

TEST_F(AppLaunchTest, AFinishedWizardStartsThePipelineOnceAtLaunch)
{
    storeWizard(true);
    for (const bool background : {false, true}) {
        calls.clear();
        const auto app = launch(background);
        app->launchFinished();
        EXPECT_EQ(calls, pipeline);
        EXPECT_EQ(renderedChats.keys(), QStringList{QStringLiteral("stem")});

        app->startPipeline(); // the main content shown afterwards
        EXPECT_EQ(calls, pipeline);
        EXPECT_TRUE(app->started());
    }
}

TEST_F(AppLaunchTest, ARecordThatDoesNotReadNeitherSendsASetUpUserThroughTheWizardNorMakesSyncTakeTheServersCopy)
{
    defaults.setEntry(Onboarding::key(), QStringLiteral(R"({"current":"complete","completed":["upd)"));
    defaults.setValue(QStringLiteral("onboarding.consentAcknowledged"), true);
    {
        const auto app = launch();
        app->launchFinished();
        EXPECT_EQ(calls, pipeline);
        EXPECT_TRUE(onboarding->onboardingComplete());
    }

    // Not known to be set up: the wizard shows, yet a sync does not count
    // this computer as new and put the server's copy over its files.
    defaults.remove(QStringLiteral("onboarding.consentAcknowledged"));
    calls.clear();
    const auto app = launch();
    app->launchFinished();
    app->rootShown();
    EXPECT_FALSE(onboarding->onboardingComplete());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("settings-sync"), QStringLiteral("updates")}));
    EXPECT_TRUE(hasSetup());
    EXPECT_EQ(defaults.entry(Onboarding::key()).toString(),
              QStringLiteral(R"({"current":"complete","completed":["upd)"));
}

TEST_F(AppLaunchTest, AnUnfinishedWizardStartsThePipelineWhenTheContentFirstShows)
{
    const auto app = launch();
    app->launchFinished();
    app->rootShown();
    settle();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("settings-sync"), QStringLiteral("updates")}));
    EXPECT_FALSE(hasSetup());
    EXPECT_EQ(setUps, 0);

    onboarding->finish();
    EXPECT_TRUE(hasSetup()); // asked at the time, not fixed at start
    EXPECT_TRUE(Onboarding::storedComplete(defaults));
    // The agents follow at once, yet not inside the click that finished.
    EXPECT_EQ(calls.size(), 2);
    ASSERT_TRUE(waitFor([&] { return calls.size() == 4 && setUps == 1; }));
    EXPECT_EQ(calls.mid(2), (QStringList{QStringLiteral("recorder-agent"), QStringLiteral("scheduler-agent")}));

    onboarding->setReopened(true);
    onboarding->finish(); // finishing again ensures nothing more
    settle();
    EXPECT_EQ(calls.size(), 4);

    app->startPipeline();
    app->startPipeline();
    EXPECT_EQ(calls.mid(4), pipeline);
}

TEST_F(AppLaunchTest, TheRootViewEnsuresAgentsAndSetsUpOnceTheWizardIsFinished)
{
    storeWizard(true);
    const auto app = launch();
    settle();
    EXPECT_TRUE(calls.isEmpty()); // no legacy trace, no earlier registration
    app->rootShown();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("recorder-agent"), QStringLiteral("scheduler-agent"),
                                  QStringLiteral("settings-sync"), QStringLiteral("updates")}));
    ASSERT_TRUE(waitFor([&] { return setUps == 1; }));

    EXPECT_FALSE(jobsRunning());
    transcription.active.insert(QStringLiteral("x"));
    EXPECT_TRUE(jobsRunning());

    onboarding->setReopened(true); // the wizard again; what runs keeps running
    app->rootShown();
    EXPECT_TRUE(onboarding->onboardingComplete());
}

TEST_F(AppLaunchTest, LegacyTracesAndAnEarlierRegistrationEnsureTheAgents)
{
    const struct
    {
        const char *name;
        bool legacy;
        bool registered;
        int atConstruction;
        int atRootShown;
    } cases[] = {
        {"legacy folder or recorder, wizard not finished", true, false, 1, 1},
        {"registered before, no legacy trace", false, true, 1, 0},
        {"nothing", false, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        legacy = c.legacy;
        registered = c.registered;
        const auto app = launch();
        settle();
        EXPECT_EQ(calls.count(QStringLiteral("recorder-agent")), c.atConstruction);
        EXPECT_EQ(calls.count(QStringLiteral("scheduler-agent")), c.atConstruction);
        calls.clear();
        app->rootShown();
        EXPECT_EQ(calls.count(QStringLiteral("recorder-agent")), c.atRootShown);
    }
}

} // namespace
