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

namespace {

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

    ASSERT_GE(catalog.cameras().size(), 3);
    EXPECT_EQ(catalog.cameras().mid(0, 3), StandInDevices::cameras());
    EXPECT_EQ(catalog.microphones(), StandInDevices::microphones()); // no sound server here
    EXPECT_EQ(catalog.systemDefaultCamera(), StandInDevices::cameras().constFirst());
    EXPECT_EQ(catalog.systemDefaultMicrophone(), StandInDevices::microphones().constFirst());

    QSignalSpy cameras(&catalog, &DeviceCatalog::camerasChanged);
    QSignalSpy microphones(&catalog, &DeviceCatalog::microphonesChanged);
    QSignalSpy defaultCamera(&catalog, &DeviceCatalog::systemDefaultCameraChanged);
    QSignalSpy defaultMicrophone(&catalog, &DeviceCatalog::systemDefaultMicrophoneChanged);
    catalog.refresh();
    EXPECT_EQ(cameras.count() + microphones.count() + defaultCamera.count() + defaultMicrophone.count(), 0);

    qunsetenv("KESTOVA_STANDIN_DEVICES");
    catalog.refresh();
    EXPECT_EQ(microphones.count(), 1);
    EXPECT_TRUE(catalog.microphones().isEmpty());
    EXPECT_EQ(defaultMicrophone.count(), 1);
    EXPECT_EQ(catalog.systemDefaultMicrophone(), std::nullopt);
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
    // The server may still be loading its modules when it starts listening.
    ASSERT_TRUE(waitFor(
        [&] {
            catalog.refresh();
            return catalog.systemDefaultMicrophone().has_value();
        },
        30000));
    EXPECT_EQ(idsOf(catalog.microphones()), QStringList{QStringLiteral("mic1")});
    EXPECT_EQ(catalog.systemDefaultMicrophone()->uniqueID, u"mic1");
    EXPECT_FALSE(catalog.systemDefaultMicrophone()->isBuiltIn);

    // A new source is noticed without a refresh from the owner.
    QSignalSpy microphones(&catalog, &DeviceCatalog::microphonesChanged);
    ASSERT_TRUE(pactl(
        {QStringLiteral("load-module"), QStringLiteral("module-null-source"), QStringLiteral("source_name=mic2")}));
    ASSERT_TRUE(waitFor([&] { return catalog.microphones().size() == 2; }, 30000));
    EXPECT_EQ(idsOf(catalog.microphones()), (QStringList{QStringLiteral("mic1"), QStringLiteral("mic2")}));
    EXPECT_GE(microphones.count(), 1);
}

TEST_F(DeviceCatalogWithSoundServer, RecordsSoundFromASource)
{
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
