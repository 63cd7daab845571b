// A whole call through the model with the real FFmpeg engine and remux:
// stand-in camera and microphone, a scripted microphone user and clock.

#include "AppModel.h"

#include "CaptureEngine.h"
#include "MediaFiles.h"
#include "MicrophoneUsers.h"
#include "Settings.h"
#include "SidecarStore.h"
#include "UserDefaults.h"
#include "UserNotifications.h"

#include "QtPrinters.h"
#include "TempHome.h"
#include "WaitFor.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ScriptedClock final : public DateProvider
{
public:
    QDateTime now() const override { return current; }
    QDateTime current{QDate(2024, 5, 14), QTime(14, 5, 0)};
};

class ScriptedMicrophoneUsers final : public MicrophoneUsers
{
public:
    QList<MicUser> snapshot() override { return users; }
    std::optional<QStringList> windowTitles(const QString &) override { return std::nullopt; }
    void start() override {}
    void stop() override {}
    QList<MicUser> users;
};

class SilentNotifications final : public UserNotifications
{
public:
    void requestAuthorization() override {}
    void post(const QString &, const QString &) override {}
    void postAsk(const QString &, const QString &) override {}
    void withdrawAsk(const QString &) override {}
};

} // namespace

TEST(AppModelLiveCapture, ZoomCallIsRecordedFromTheStandInDevicesAndKeptAsMp4)
{
    TempHome home;
    qputenv("KESTOVA_STANDIN_DEVICES", "1");
    RecordingsFolder folder;
    folder.root = home.videos() + QStringLiteral("/Kestova");
    Settings settings{UserDefaults(home.path(QStringLiteral("defaults.ini")))};
    auto clock = std::make_shared<ScriptedClock>();
    auto micOwned = std::make_unique<ScriptedMicrophoneUsers>();
    ScriptedMicrophoneUsers *mic = micOwned.get();
    AppModel::Services services;
    services.microphoneUsers = std::move(micOwned);
    services.notifications = std::make_unique<SilentNotifications>();
    services.permissionProbes = PermissionProbes{
        .camera = [] { return true; }, .microphone = [] { return true; }, .windowTitles = [] { return false; }};
    services.launchAtLoginExecutable = home.path(QStringLiteral("kestova-recorder"));
    AppModel model(folder, &settings, clock, std::move(services));

    mic->users = {MicUser{.bundleID = QStringLiteral("us.zoom.Zoom"), .pid = 4242, .windowTitles = std::nullopt}};
    model.evaluateCalls(true);
    clock->current = clock->current.addSecs(5);
    model.evaluateCalls(true);
    ASSERT_TRUE(model.sessionState().isRecording());
    ASSERT_TRUE(waitFor([&] { return model.jobsIdle() && model.currentBaseName().has_value(); }, 30000));
    const QString baseName = *model.currentBaseName();
    EXPECT_EQ(baseName, QStringLiteral("2024-05-14_1405"));

    // Let the devices deliver a few real seconds.
    QTest::qWait(4000);
    mic->users.clear();
    model.evaluateCalls(true);
    clock->current = clock->current.addSecs(20);
    model.evaluateCalls(true);
    ASSERT_TRUE(waitFor([&] { return model.jobsIdle() && !model.currentBaseName().has_value(); }, 60000));

    EXPECT_FALSE(QFile::exists(folder.movURL(baseName)));
    const auto media = readMedia(folder.mp4URL(baseName));
    ASSERT_TRUE(media);
    EXPECT_GE(media->durationSeconds, 2.0);
    EXPECT_FALSE(media->videoCodec.isEmpty());
    const auto sidecar = SidecarStore::read(folder.sidecarURL(baseName));
    ASSERT_TRUE(std::holds_alternative<Sidecar>(sidecar));
    EXPECT_EQ(std::get<Sidecar>(sidecar).endedAt, clock->now());
    EXPECT_EQ(std::get<Sidecar>(sidecar).callName, QStringLiteral("Zoom \u00b7 Tue 14:05"));
    EXPECT_EQ(std::get<Sidecar>(sidecar).videoDevice, QStringLiteral("Stand-in Camera"));
    qunsetenv("KESTOVA_STANDIN_DEVICES");
}
