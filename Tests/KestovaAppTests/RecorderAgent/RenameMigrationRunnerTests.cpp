#include "RecorderAgent/RenameMigrationRunner.h"

#include "PrivateSessionBus.h"
#include "QtPrinters.h"
#include "RecorderAgent/RecorderTestEnvironment.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

#include <gmock/gmock.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Started again with KESTOVA_TEST_ROLE set, this test program stands in for
// the earlier recorder: it holds that recorder's name on the session bus
// until it is ended (or, as "hold-bus-name-ignore-term", until it is killed).
int holdBusNameWhenAsked()
{
    const QByteArray role = qgetenv("KESTOVA_TEST_ROLE");
    if (role != "hold-bus-name" && role != "hold-bus-name-ignore-term")
        return 0;
    if (role == "hold-bus-name-ignore-term")
        std::signal(SIGTERM, SIG_IGN);
    static int argc = 1;
    static char name[] = "legacy-recorder";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().registerService(RecorderEnvironment::legacyRecorderId))
        ::_exit(3);
    for (;;)
        ::pause();
}
[[maybe_unused]] const int holder = holdBusNameWhenAsked();

QStringList logLines(const RecorderEnvironment &environment)
{
    QStringList lines;
    const QStringList raw = QString::fromUtf8(readFile(environment.stateRoot + QStringLiteral("/migration.log")))
                                .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : raw)
        lines.append(line.section(u' ', 1)); // without the time
    return lines;
}

class RenameMigrationRunnerTest : public ::testing::Test
{
protected:
    RenameMigrationRunnerTest() : environment(recorderTestEnvironment(home, systemctl, apps)) {}

    RenameMigrationRunner makeRunner()
    {
        return RenameMigrationRunner(environment, [this] { ++loginItemMigrations; });
    }
    void addOldRecording(const QString &stem, const QDateTime &modified)
    {
        writeFile(environment.legacyRecordingsDir + u'/' + stem + QStringLiteral(".mp4"), "video", modified);
        writeFile(environment.legacyRecordingsDir + u'/' + stem + QStringLiteral(".json"), "{\"endedAt\": null}",
                  modified);
    }
    QString legacyUnit() const
    {
        return home.configHome() + QStringLiteral("/systemd/user/com.veltrano.tarvelrecorder.agent.service");
    }

    TempHome home;
    SystemctlStandIn systemctl;
    std::shared_ptr<FakeRunningApplications> apps = std::make_shared<FakeRunningApplications>();
    RecorderEnvironment environment;
    int loginItemMigrations = 0;
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-1);
};

TEST_F(RenameMigrationRunnerTest, NothingOfTheEarlierRecorderLeft)
{
    RenameMigrationRunner runner = makeRunner();
    EXPECT_TRUE(runner.run());
    EXPECT_TRUE(runner.run());
    EXPECT_FALSE(runner.pending());
    EXPECT_TRUE(runner.lastAttempt().has_value());
    EXPECT_THAT(logLines(environment), ElementsAre(QStringLiteral("defaults: no old recorder preferences to copy")));

    // The log is private from its first line, in a private state folder.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(environment.stateRoot + QStringLiteral("/migration.log")).constData(), &info),
              0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(environment.stateRoot).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const QString line = QString::fromUtf8(readFile(environment.stateRoot + QStringLiteral("/migration.log")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ defaults: "))
                    .match(line)
                    .hasMatch())
        << line.toStdString();
}

TEST_F(RenameMigrationRunnerTest, PreferencesAreCopiedOnceKeyByKey)
{
    UserDefaults legacy = environment.legacyRecorderDefaults();
    legacy.setValue(QStringLiteral("askBeforeRecording"), false);
    legacy.setValue(QStringLiteral("preferredAudioDeviceID"), QStringLiteral("old-mic"));
    UserDefaults current = environment.recorderDefaults();
    current.setValue(QStringLiteral("preferredAudioDeviceID"), QStringLiteral("my-mic"));
    current.setValue(QStringLiteral("disabledCallFamilies"), QJsonArray{QStringLiteral("zoom")});

    RenameMigrationRunner runner = makeRunner();
    EXPECT_TRUE(runner.run());
    EXPECT_EQ(current.value(QStringLiteral("askBeforeRecording")), QJsonValue(false));
    EXPECT_EQ(current.value(QStringLiteral("preferredAudioDeviceID")), QJsonValue(QStringLiteral("my-mic")));
    EXPECT_EQ(current.value(QStringLiteral("disabledCallFamilies")), QJsonValue(QJsonArray{QStringLiteral("zoom")}));
    EXPECT_THAT(
        logLines(environment),
        ElementsAre(QStringLiteral(
            "defaults: copied 1 recorder preference(s) [\"askBeforeRecording\"] to com.veltrano.kestovarecorder")));

    legacy.setValue(QStringLiteral("hasShownFirstRunWindow"), true);
    EXPECT_TRUE(runner.run());
    EXPECT_TRUE(current.value(QStringLiteral("hasShownFirstRunWindow")).isUndefined());
    EXPECT_EQ(logLines(environment).size(), 1);
}

TEST_F(RenameMigrationRunnerTest, RegisteredEarlierUnitIsRemovedThenRecordingsMove)
{
    writeFile(legacyUnit(), "[Service]\nExecStart=/opt/tarvel\n");
    addOldRecording(QStringLiteral("2025-01-02_0930"), longAgo);

    RenameMigrationRunner runner = makeRunner();
    EXPECT_TRUE(runner.run());
    EXPECT_FALSE(QFileInfo::exists(legacyUnit()));
    EXPECT_THAT(systemctl.calls(), Contains(QStringLiteral("disable --now com.veltrano.tarvelrecorder.agent.service")));
    EXPECT_EQ(loginItemMigrations, 1);
    EXPECT_TRUE(QFileInfo::exists(environment.recordingsDir + QStringLiteral("/2025-01-02_0930.mp4")));
    EXPECT_FALSE(QFileInfo::exists(environment.legacyRecordingsDir));
    const QStringList lines = logLines(environment);
    EXPECT_THAT(lines, Contains(QStringLiteral("recorder: unregistered old agent com.veltrano.tarvelrecorder.agent")));
    EXPECT_THAT(lines, Contains(QStringLiteral("recorder: old Tarvel Recorder stopped")));
    EXPECT_THAT(lines, Contains(QStringLiteral("recordings: moved 2 item(s) to ") + environment.recordingsDir +
                                QStringLiteral("; 0 failed; old folder removed")));
}

TEST_F(RenameMigrationRunnerTest, EarlierRecorderRecordingDefersTheSwitch)
{
    writeFile(legacyUnit(), "[Service]\nExecStart=/opt/tarvel\n");
    environment.legacyRecorderDefaults().setValue(QStringLiteral("askBeforeRecording"), true);
    addOldRecording(QStringLiteral("2025-01-02_0930"), QDateTime::currentDateTime().addSecs(-30));

    RenameMigrationRunner runner = makeRunner();
    EXPECT_FALSE(runner.run());
    EXPECT_TRUE(runner.pending());
    EXPECT_TRUE(QFileInfo::exists(legacyUnit()));
    EXPECT_TRUE(environment.recorderDefaults().keys().isEmpty());
    EXPECT_THAT(logLines(environment),
                ElementsAre(QStringLiteral("recorder: old Tarvel Recorder is recording; switchover deferred")));
}

// A private session bus with a process that owns the earlier recorder's name.
class LegacyRecorderOnBusTest : public RenameMigrationRunnerTest
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(session.address().isEmpty());
        bus = session.connect();
        ASSERT_TRUE(bus->isConnected());
        environment.apps = std::make_shared<SystemRunningApplications>(*bus, QHash<QString, QStringList>{});
    }
    void TearDown() override
    {
        if (legacy.state() != QProcess::NotRunning) {
            legacy.kill();
            legacy.waitForFinished(10000);
        }
    }
    void startLegacyRecorder(const QByteArray &role)
    {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("KESTOVA_TEST_ROLE"), QString::fromLatin1(role));
        variables.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address());
        legacy.setProcessEnvironment(variables);
        legacy.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(legacy.waitForStarted(10000));
        ASSERT_TRUE(waitFor(
            [&] { return bus->interface()->isServiceRegistered(RecorderEnvironment::legacyRecorderId); }, 20000));
    }

    PrivateSessionBus session;
    QProcess legacy;
    std::optional<QDBusConnection> bus;
};

TEST_F(LegacyRecorderOnBusTest, RunningEarlierRecorderIsStoppedThenRecordingsMove)
{
    startLegacyRecorder("hold-bus-name");
    addOldRecording(QStringLiteral("2025-01-02_0930"), longAgo);
    const qint64 pid = legacy.processId();

    RenameMigrationRunner runner = makeRunner();
    EXPECT_TRUE(runner.run());
    EXPECT_TRUE(legacy.waitForFinished(10000));
    EXPECT_FALSE(runner.pending());
    EXPECT_TRUE(QFileInfo::exists(environment.recordingsDir + QStringLiteral("/2025-01-02_0930.json")));
    const QStringList lines = logLines(environment);
    const qsizetype asked =
        lines.indexOf(QStringLiteral("recorder: asking old Tarvel Recorder (pid %1) to quit").arg(pid));
    ASSERT_GE(asked, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.value(asked + 1), QStringLiteral("recorder: old Tarvel Recorder stopped"));
    EXPECT_THAT(lines.value(asked + 2).toStdString(), HasSubstr("recordings: moved 2 item(s)"));
}

TEST_F(LegacyRecorderOnBusTest, EarlierRecorderThatWillNotQuitHoldsEverythingBack)
{
    environment.timings.quitWait = std::chrono::milliseconds(1500);
    startLegacyRecorder("hold-bus-name-ignore-term");
    addOldRecording(QStringLiteral("2025-01-02_0930"), longAgo);

    RenameMigrationRunner runner = makeRunner();
    EXPECT_FALSE(runner.run());
    EXPECT_TRUE(runner.pending());
    EXPECT_EQ(legacy.state(), QProcess::Running);
    EXPECT_TRUE(QFileInfo::exists(environment.legacyRecordingsDir + QStringLiteral("/2025-01-02_0930.mp4")));
    EXPECT_FALSE(QFileInfo::exists(environment.recordingsDir));
    const QStringList lines = logLines(environment);
    EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("recorder: old Tarvel Recorder still running; will retry"));
    EXPECT_THAT(lines, Not(Contains(QStringLiteral("recorder: old Tarvel Recorder stopped"))));
}

} // namespace
