#include "Capture/DeviceCatalog.h"

#include "Capture/Recorder.h"
#include "Capture/StandInDevices.h"
#include "ChildProcess.h"
#include "MediaFiles.h"
#include "QtPrinters.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <functional>

#include <csignal>

namespace {

// Has the catalogue look again and waits until what it found is published.
void lookAgain(DeviceCatalog &catalog)
{
    bool published = false;
    catalog.refresh([&] { published = true; });
    ASSERT_TRUE(waitFor([&] { return published; }, 30000));
}

QStringList idsOf(const QList<CaptureDeviceInfo> &devices)
{
    QStringList ids;
    for (const CaptureDeviceInfo &device : devices)
        ids.append(device.uniqueID);
    return ids;
}

TEST(DeviceCatalog, OffersTheStandInsAsDefaultsAndRepublishesOnlyChanges)
{
    TempHome home;
    qputenv("KESTOVA_STANDIN_DEVICES", "1");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(home.path(QStringLiteral("no-server"))));
    DeviceCatalog catalog;
    ASSERT_TRUE(waitFor([&] { return !catalog.isLooking(); }, 30000));

    const QList<CaptureDeviceInfo> standIns = StandInDevices::cameras();
    ASSERT_GE(catalog.cameras().size(), standIns.size());
    EXPECT_EQ(catalog.cameras().mid(0, standIns.size()), standIns);
    EXPECT_EQ(catalog.microphones(), StandInDevices::microphones()); // no sound server here
    EXPECT_EQ(catalog.systemDefaultCamera(), StandInDevices::cameras().constFirst());
    EXPECT_EQ(catalog.systemDefaultMicrophone(), StandInDevices::microphones().constFirst());
    // A stand-in is a device: it is what access is judged by.
    EXPECT_EQ(catalog.cameraAccess(catalog.systemDefaultCamera()), DeviceAccess::granted);
    EXPECT_EQ(catalog.microphoneAccess(catalog.systemDefaultMicrophone()), DeviceAccess::granted);

    QSignalSpy cameras(&catalog, &DeviceCatalog::camerasChanged);
    QSignalSpy microphones(&catalog, &DeviceCatalog::microphonesChanged);
    QSignalSpy defaultCamera(&catalog, &DeviceCatalog::systemDefaultCameraChanged);
    QSignalSpy defaultMicrophone(&catalog, &DeviceCatalog::systemDefaultMicrophoneChanged);
    QSignalSpy access(&catalog, &DeviceCatalog::accessChanged);
    lookAgain(catalog);
    EXPECT_EQ(
        cameras.count() + microphones.count() + defaultCamera.count() + defaultMicrophone.count() + access.count(), 0);

    qunsetenv("KESTOVA_STANDIN_DEVICES");
    lookAgain(catalog);
    EXPECT_EQ(microphones.count(), 1);
    EXPECT_TRUE(catalog.microphones().isEmpty());
    EXPECT_EQ(defaultMicrophone.count(), 1);
    EXPECT_EQ(catalog.systemDefaultMicrophone(), std::nullopt);
    // No microphone and no server: its own answer, not a refusal.
    EXPECT_EQ(catalog.microphoneAccess(std::nullopt), DeviceAccess::noSoundServer);
}

// Discovery that the test feeds: what a look finds decides access.
TEST(DeviceCatalog, AccessTellsAbsentFromRefusedDevices)
{
    const CaptureDeviceInfo camera{
        .uniqueID = QStringLiteral("/dev/video0"), .localizedName = QStringLiteral("Cam"), .isBuiltIn = true};
    const CaptureDeviceInfo microphone{
        .uniqueID = QStringLiteral("mic"), .localizedName = QStringLiteral("Mic"), .isBuiltIn = false};
    DeviceDiscovery found;
    DeviceCatalog catalog([&found] { return found; });
    EXPECT_EQ(catalog.cameraAccess(std::nullopt), DeviceAccess::unknown) << "nothing published yet";
    ASSERT_TRUE(waitFor([&] { return !catalog.isLooking(); }, 30000));
    EXPECT_EQ(catalog.cameraAccess(std::nullopt), DeviceAccess::notFound);
    EXPECT_EQ(catalog.microphoneAccess(std::nullopt), DeviceAccess::notFound);

    found.cameraNodesRefused = true;
    found.microphones = QList<CaptureDeviceInfo>{microphone};
    found.refusedMicrophoneIDs = {microphone.uniqueID};
    lookAgain(catalog);
    EXPECT_EQ(catalog.cameraAccess(std::nullopt), DeviceAccess::denied);
    EXPECT_EQ(catalog.microphoneAccess(microphone), DeviceAccess::denied);

    // A server without an answer keeps what was known.
    found = DeviceDiscovery{
        .cameras = {camera}, .soundServer = PulseSources::SoundServer::notAnswering, .microphones = std::nullopt};
    lookAgain(catalog);
    EXPECT_EQ(catalog.cameraAccess(camera), DeviceAccess::granted);
    EXPECT_EQ(catalog.microphones(), QList<CaptureDeviceInfo>{microphone});
    EXPECT_EQ(catalog.microphoneAccess(microphone), DeviceAccess::denied);
    EXPECT_EQ(catalog.microphoneAccess(std::nullopt), DeviceAccess::unknown);
}

// A private sound server with a speaker (whose monitor is no microphone)
// and one microphone, reached through PULSE_SERVER.
class DeviceCatalogWithSoundServer : public testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            GTEST_SKIP() << "pulseaudio is not installed";
        qunsetenv("KESTOVA_STANDIN_DEVICES");
        const QString socket = home.path(QStringLiteral("pulse-native"));
        server = QStringLiteral("unix:") + socket;
        qputenv("PULSE_SERVER", server.toUtf8());
        ASSERT_TRUE(
            pulse.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
                         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                         QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=speakers"),
                         QStringLiteral("-L"), QStringLiteral("module-null-source source_name=mic1")}));
        ASSERT_TRUE(waitFor([&] { return QFile::exists(socket); }, 30000));
    }

    // True once `catalog` sees the server's microphone: the server may
    // still be loading its modules when it starts listening.
    static bool waitForTheMicrophone(DeviceCatalog &catalog)
    {
        return waitFor(
            [&] {
                lookAgain(catalog);
                return catalog.systemDefaultMicrophone().has_value();
            },
            30000);
    }

    bool pactl(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), server);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("pactl"), arguments);
        return process.waitForFinished(30000) && process.exitCode() == 0;
    }

    TempHome home;
    QString server;
    ChildProcess pulse;
};

TEST_F(DeviceCatalogWithSoundServer, ListsSourcesWithoutMonitorsAndFollowsChanges)
{
    DeviceCatalog catalog;
    ASSERT_TRUE(waitForTheMicrophone(catalog));
    EXPECT_EQ(idsOf(catalog.microphones()), QStringList{QStringLiteral("mic1")});
    EXPECT_EQ(catalog.systemDefaultMicrophone()->uniqueID, u"mic1");
    EXPECT_FALSE(catalog.systemDefaultMicrophone()->isBuiltIn);
    // The server let this program open a record stream on it.
    EXPECT_EQ(catalog.microphoneAccess(catalog.systemDefaultMicrophone()), DeviceAccess::granted);

    // A new source is noticed without a refresh from the owner.
    QSignalSpy microphones(&catalog, &DeviceCatalog::microphonesChanged);
    ASSERT_TRUE(pactl(
        {QStringLiteral("load-module"), QStringLiteral("module-null-source"), QStringLiteral("source_name=mic2")}));
    ASSERT_TRUE(waitFor([&] { return catalog.microphones().size() == 2; }, 30000));
    EXPECT_EQ(idsOf(catalog.microphones()), (QStringList{QStringLiteral("mic1"), QStringLiteral("mic2")}));
    EXPECT_GE(microphones.count(), 1);
}

// A stopped sound server never stalls the caller: a look runs off the main
// thread, gives up after its bounded wait, and keeps what was known.
TEST_F(DeviceCatalogWithSoundServer, AStoppedServerLeavesTheMainThreadFreeAndKeepsTheMicrophones)
{
    DeviceCatalog catalog;
    ASSERT_TRUE(waitForTheMicrophone(catalog));
    ASSERT_EQ(::kill(pid_t(pulse.pid()), SIGSTOP), 0);
    bool published = false;
    catalog.refresh([&] { published = true; });
    EXPECT_FALSE(published) << "the look does not run on the caller's thread";
    EXPECT_TRUE(waitFor([&] { return published; }, 30000)) << "each question to the server is bounded";
    ::kill(pid_t(pulse.pid()), SIGCONT);
    EXPECT_EQ(idsOf(catalog.microphones()), QStringList{QStringLiteral("mic1")});
    EXPECT_EQ(catalog.microphoneAccess(catalog.systemDefaultMicrophone()), DeviceAccess::granted);
}

TEST_F(DeviceCatalogWithSoundServer, RecordsSoundFromASource)
{
    DeviceCatalog catalog;
    ASSERT_TRUE(waitForTheMicrophone(catalog));
    Recorder recorder;
    const CaptureDeviceInfo microphone{
        .uniqueID = QStringLiteral("mic1"), .localizedName = QStringLiteral("Mic"), .isBuiltIn = false};
    const QString mov = home.path(QStringLiteral("sound.mov"));
    const QString mp4 = home.path(QStringLiteral("sound.mp4"));
    ASSERT_EQ(recorder.start(std::nullopt, microphone, mov), std::nullopt);
    waitFor([] { return false; }, 3000);
    bool done = false;
    std::optional<RecorderError> result;
    recorder.stopAndKeep(mp4, [&](const std::optional<RecorderError> &error) {
        done = true;
        result = error;
    });
    ASSERT_TRUE(waitFor([&] { return done; }, 60000));
    EXPECT_EQ(result, std::nullopt) << (result ? result->userMessage().toStdString() : std::string());
    const auto info = readMedia(mp4);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->videoCodec.isEmpty());
    EXPECT_EQ(info->audioCodec, u"aac");
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->sampleRate, 48000);
    EXPECT_NEAR(info->durationSeconds, 3.0, 1.0);
}

} // namespace
