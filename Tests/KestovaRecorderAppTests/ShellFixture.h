#pragma once

// A recorder model over fakes in a private home, for the tests of the
// program's shell (delegate, tray scene): no camera, sound server or
// notification server is touched; devices are the stand-ins.

#include "Capture/CaptureEngine.h"
#include "Capture/DeviceCatalog.h"
#include "DateProvider.h"
#include "Model/AppModel.h"
#include "Model/Settings.h"
#include "Platform/MicrophoneUsers.h"
#include "Platform/UserNotifications.h"
#include "Tray/AppDelegate.h"
#include "UserDefaults.h"

#include "TempHome.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <memory>
#include <utility>

class ShellClock final : public DateProvider
{
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 5, 14), QTime(14, 5, 0)); }
};

class ShellMicrophoneUsers final : public MicrophoneUsers
{
public:
    QList<MicUser> snapshot() override { return {}; }
    std::optional<QStringList> windowTitles(const QString &) override { return std::nullopt; }
    void start() override {}
    void stop() override {}
};

class ShellNotifications final : public UserNotifications
{
public:
    void requestAuthorization() override { onAuthorization(); }
    void post(const QString &, const QString &body) override { posts.append(body); }
    void postAsk(const QString &, const QString &) override {}
    void withdrawAsk(const QString &) override {}

    std::function<void()> onAuthorization = [] {};
    QStringList posts;
};

// Writes a few bytes as the .mov; a kept stop renames it to the .mp4.
class ShellEngine final : public CaptureEngine
{
public:
    std::optional<RecorderError> start(const std::optional<CaptureDeviceInfo> &,
                                       const std::optional<CaptureDeviceInfo> &, const QString &movPath) override
    {
        QFile file(movPath);
        if (!file.open(QIODevice::WriteOnly) || file.write("movie") != 5)
            return RecorderError::cannotAddOutput();
        m_mov = movPath;
        return std::nullopt;
    }
    void stopAndKeep(const QString &mp4Path, std::function<void(std::optional<RecorderError>)> done) override
    {
        const bool renamed = QFile::rename(std::exchange(m_mov, QString()), mp4Path);
        QTimer::singleShot(
            0, [done, renamed] { done(renamed ? std::nullopt : std::optional(RecorderError::notRecording())); });
    }
    void stopAndDiscard(std::function<void()> done) override
    {
        QFile::remove(std::exchange(m_mov, QString()));
        QTimer::singleShot(0, done);
    }
    void whenFileEnded(std::function<void(bool)> done) override
    {
        QTimer::singleShot(0, [done] { done(true); });
    }
    std::optional<PlatformError> lastRecordingFinishError() const override { return std::nullopt; }

private:
    QString m_mov;
};

// The model's parts a test looks at after the delegate has taken the model.
struct ShellFixture
{
    ShellFixture() { qputenv("KESTOVA_STANDIN_DEVICES", "1"); }
    ~ShellFixture() { qunsetenv("KESTOVA_STANDIN_DEVICES"); }

    // A delegate over a model with fakes; settings kept in the private home.
    // `liveCapture`: the real engine and remux on the stand-in devices.
    std::unique_ptr<AppDelegate> makeDelegate(bool liveCapture = false)
    {
        auto notifications = std::make_unique<ShellNotifications>();
        notifier = notifications.get();
        AppModel::Services services;
        if (!liveCapture)
            services.engine = std::make_unique<ShellEngine>();
        services.microphoneUsers = std::make_unique<ShellMicrophoneUsers>();
        services.notifications = std::move(notifications);
        services.permissionProbes =
            PermissionProbes{.camera = [this] { return cameraAllowed ? DeviceAccess::granted : DeviceAccess::denied; },
                             .microphone = [] { return DeviceAccess::granted; },
                             .windowTitles = [] { return false; }};
        if (!liveCapture)
            services.remux = [](const QString &mov, const QString &mp4) -> std::optional<RecorderError> {
                return QFile::rename(mov, mp4) ? std::nullopt
                                               : std::optional(RecorderError::remuxFailed(QStringLiteral("rename")));
            };
        services.launchAtLoginExecutable = QStringLiteral("/usr/bin/kestova-recorder");
        settings = std::make_unique<Settings>(UserDefaults(home.path(QStringLiteral("defaults.ini"))));
        auto clock = std::make_shared<const ShellClock>();
        auto model =
            std::make_unique<AppModel>(RecordingsFolder{.root = folder()}, settings.get(), clock, std::move(services));
        // The devices are looked at off the main thread: let the first look
        // arrive, as it does long before a user opens the menu.
        waitFor([&] { return !model->devices().isLooking(); }, 30000);
        return std::make_unique<AppDelegate>(std::move(model), clock);
    }

    QString folder() const { return home.path(QStringLiteral("Videos/Kestova")); }
    QStringList recordings() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }

    TempHome home;
    bool cameraAllowed = true;
    std::unique_ptr<Settings> settings;
    ShellNotifications *notifier = nullptr;
};
