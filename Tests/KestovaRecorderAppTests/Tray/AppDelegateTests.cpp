#include "Tray/AppDelegate.h"

#include "Model/PermissionsModel.h"
#include "Platform/AppInfo.h"
#include "SidecarStore.h"

#include "ChildProcess.h"
#include "PrivateSessionBus.h"
#include "QtPrinters.h"
#include "ShellFixture.h"
#include "TestFiles.h"

#include <QDBusConnectionInterface>
#include <QDialog>
#include <QTest>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

constexpr int generousWaitMs = 30000;

class AppDelegateTest : public ::testing::Test, protected ShellFixture
{
protected:
    // A recording an earlier run left without an end time.
    void leaveInterruptedRecording()
    {
        QDir().mkpath(folder());
        Sidecar sidecar;
        sidecar.startedAt = QDateTime(QDate(2024, 5, 14), QTime(13, 0));
        sidecar.videoDevice = QStringLiteral("Stand-in Camera");
        sidecar.audioDevice = QStringLiteral("Stand-in Microphone");
        ASSERT_FALSE(SidecarStore::write(sidecar, sidecarPath(), QTimeZone::systemTimeZone()));
        QFile mov(folder() + QStringLiteral("/2024-05-14_1300.mov"));
        ASSERT_TRUE(mov.open(QIODevice::WriteOnly) && mov.write("movie") == 5);
    }
    QString sidecarPath() const { return folder() + QStringLiteral("/2024-05-14_1300.json"); }
    bool repaired() const
    {
        const auto read = SidecarStore::read(sidecarPath());
        return std::holds_alternative<Sidecar>(read) && std::get<Sidecar>(read).endedAt.has_value();
    }
};

} // namespace

TEST_F(AppDelegateTest, launchShowsTheFirstRunWindowOnceThenPollsListensAndRepairs)
{
    leaveInterruptedRecording();
    std::unique_ptr<AppDelegate> delegate = makeDelegate();
    bool pollingWhenListening = false;
    notifier->onAuthorization = [&] { pollingWhenListening = delegate->model().isPolling(); };

    delegate->applicationDidFinishLaunching();

    EXPECT_TRUE(settings->hasShownFirstRunWindow());
    ASSERT_NE(delegate->firstRunWindow().window(), nullptr);
    EXPECT_TRUE(delegate->firstRunWindow().window()->isVisible());
    EXPECT_TRUE(pollingWhenListening);
    EXPECT_TRUE(QTest::qWaitFor([&] { return repaired(); }, generousWaitMs));
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/2024-05-14_1300.mp4")));

    delegate->applicationWillTerminate();
    EXPECT_FALSE(delegate->model().isPolling());
    delegate->firstRunWindow().window()->close();
    delegate.reset();

    // The next start for the same user reads the stored flag.
    settings = std::make_unique<Settings>(UserDefaults(home.path(QStringLiteral("defaults.ini"))));
    std::unique_ptr<AppDelegate> next = makeDelegate();
    next->applicationDidFinishLaunching();
    EXPECT_EQ(next->firstRunWindow().window(), nullptr);
    EXPECT_TRUE(next->model().isPolling());
    next->applicationWillTerminate();
}

// The real program on a session bus of the test's own.
class SecondInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_session.address().isEmpty());
        m_bus = std::make_unique<QDBusConnection>(m_session.connect());
        ASSERT_TRUE(m_bus->isConnected());
    }
    void TearDown() override { m_bus.reset(); }

    bool startRecorder(ChildProcess &recorder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session.address());
        environment.insert(QStringLiteral("KESTOVA_STANDIN_DEVICES"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return recorder.start(QStringLiteral(KESTOVA_RECORDER_EXECUTABLE), {}, environment);
    }
    QString ownerOf(const QString &name) const { return m_bus->interface()->serviceOwner(name).value(); }

    TempHome m_home;
    PrivateSessionBus m_session;
    std::unique_ptr<QDBusConnection> m_bus;
};

TEST_F(SecondInstanceTest, secondRecorderEndsWithStatusZeroAndTheFirstKeepsRunning)
{
    const QString recorderId = QString::fromUtf16(AppInfo::recorderId);
    ChildProcess first;
    ASSERT_TRUE(startRecorder(first));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ownerOf(recorderId).isEmpty(); }, generousWaitMs));
    const QString firstOwner = ownerOf(recorderId);

    ChildProcess second;
    ASSERT_TRUE(startRecorder(second));
    ASSERT_TRUE(second.process().waitForFinished(generousWaitMs));
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);

    EXPECT_TRUE(first.running());
    EXPECT_EQ(ownerOf(recorderId), firstOwner);
    const QByteArray log = readFile(m_home.stateHome() + QStringLiteral("/Kestova Recorder/recorder.log"));
    EXPECT_TRUE(log.contains(" recorder not started: another recorder is running\n")) << log.constData();
}

TEST_F(SecondInstanceTest, aRunningLegacyRecorderAlsoEndsTheNewOne)
{
    ASSERT_TRUE(m_bus->registerService(QString::fromUtf16(AppInfo::legacyRecorderId)));

    ChildProcess recorder;
    ASSERT_TRUE(startRecorder(recorder));
    ASSERT_TRUE(recorder.process().waitForFinished(generousWaitMs));
    EXPECT_EQ(recorder.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(recorder.process().exitCode(), 0);
    EXPECT_TRUE(ownerOf(QString::fromUtf16(AppInfo::recorderId)).isEmpty());
    // It built nothing: no settings were written.
    EXPECT_FALSE(QFile::exists(m_home.configHome() + QStringLiteral("/com.veltrano.kestovarecorder/defaults.ini")));
}
