#include "RecorderAgent/Recorder.h"

#include "CapturedLog.h"
#include "FullDisk.h"
#include "PrivateSessionBus.h"
#include "QtPrinters.h"
#include "RecorderAgent/RecorderInstall.h"
#include "RecorderAgent/RecorderTestEnvironment.h"
#include "RecorderAgent/RecorderUnit.h"
#include "RecorderBus.h"
#include "RecorderLoginItem.h"
#include "ScopedVariable.h"
#include "SmallFileSystem.h"
#include "UserDefaults.h"
#include "Views/Setup/RecorderStepModel.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gmock/gmock.h>

#include <csignal>

namespace {

using ::testing::Contains;
using ::testing::Not;

const QString unit = QStringLiteral("com.veltrano.kestovarecorder.service");
const QString enableCall = QStringLiteral("enable --now ") + unit;
const QString disableCall = QStringLiteral("disable --now ") + unit;
const QString restartCall = QStringLiteral("restart ") + unit;

class RecorderTest : public ::testing::Test
{
protected:
    RecorderTest()
    {
        embedded = home.path(QStringLiteral("build/recorder-src/kestova-recorder"));
        writeFile(embedded, "#!/bin/sh\nexit 0\n# build 1\n");
        QFile::setPermissions(embedded, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = recorderTestEnvironment(home, systemctl, apps);
        environment.embeddedExecutable = embedded;
    }

    std::unique_ptr<Recorder> makeRecorder()
    {
        auto recorder = std::make_unique<Recorder>(environment);
        // The refresh that creation starts.
        QSignalSpy refreshed(recorder.get(), &Recorder::refreshed);
        EXPECT_TRUE(refreshed.wait(30000));
        return recorder;
    }

    static void ensure(Recorder &recorder)
    {
        QSignalSpy ensured(&recorder, &Recorder::agentEnsured);
        recorder.ensureAgent();
        ASSERT_TRUE(ensured.wait(30000));
    }

    QString unitPath() const { return home.configHome() + QStringLiteral("/systemd/user/") + unit; }
    QString recorderFolder() const { return environment.recorderFolder(); }

    TempHome home;
    SystemctlStandIn systemctl;
    std::shared_ptr<FakeRunningApplications> apps = std::make_shared<FakeRunningApplications>();
    QString embedded;
    RecorderEnvironment environment;
};

TEST_F(RecorderTest, FirstEnsureInstallsTheStableCopyWritesTheUnitAndEnablesIt)
{
    writeFile(home.configHome() + QStringLiteral("/systemd/user/com.veltrano.kestovarecorder.agent.service"),
              "[Service]\nExecStart=/old\n");
    auto recorder = makeRecorder();
    ensure(*recorder);

    EXPECT_EQ(readFile(environment.stableExecutable()), readFile(embedded));
    EXPECT_TRUE(QFileInfo(environment.stableExecutable()).isExecutable());
    EXPECT_THAT(QDir(recorderFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                ::testing::ElementsAre(QStringLiteral("Kestova Recorder")));

    const QString unitText = QString::fromUtf8(readFile(unitPath()));
    EXPECT_THAT(unitText.toStdString(),
                ::testing::HasSubstr("ExecStart=\"" + environment.stableExecutable().toStdString() + "\"\n"));
    EXPECT_THAT(unitText.toStdString(), ::testing::HasSubstr("Restart=on-failure\nRestartSec=10\n"));
    // Room for a recorder that is stopped mid-call to keep the recording.
    EXPECT_EQ(UnitFile::parse(unitText).value(QStringLiteral("Service.TimeoutStopSec")),
              QStringList{QStringLiteral("90")});

    const QStringList calls = systemctl.calls();
    const qsizetype reload = calls.indexOf(QStringLiteral("daemon-reload"));
    ASSERT_GE(reload, 0);
    EXPECT_GT(calls.indexOf(enableCall), reload);
    EXPECT_EQ(recorder->loginState(), Recorder::LoginState::enabled);
    EXPECT_EQ(recorder->status(), Recorder::Status::off);
    EXPECT_TRUE(recorder->error().isEmpty());

    // The former unit went, once and for all.
    EXPECT_FALSE(QFileInfo::exists(home.configHome() +
                                   QStringLiteral("/systemd/user/com.veltrano.kestovarecorder.agent.service")));
    EXPECT_TRUE(environment.contentDefaults().isTrue(QStringLiteral("recorder.smAppServiceAgentRemoved")));
    EXPECT_TRUE(recorder->agentWasRegistered());
}

TEST_F(RecorderTest, SecondEnsureWithNothingChangedNeitherRewritesNorRestarts)
{
    auto recorder = makeRecorder();
    ensure(*recorder);
    const QDateTime unitWritten = QFileInfo(unitPath()).lastModified();
    const QDateTime copyWritten = QFileInfo(environment.stableExecutable()).lastModified();
    systemctl.clearCalls();

    ensure(*recorder);
    for (const QString &call : systemctl.calls())
        EXPECT_TRUE(call.startsWith(QStringLiteral("show "))) << call.toStdString();
    EXPECT_EQ(QFileInfo(unitPath()).lastModified(), unitWritten);
    EXPECT_EQ(QFileInfo(environment.stableExecutable()).lastModified(), copyWritten);
}

TEST_F(RecorderTest, RecorderTheUserQuitIsNotStartedAgain)
{
    // The recorder's own login item: it starts the recorder on desktops that
    // never reach graphical-session.target. The control leaves it alone.
    const QString autostart = home.configHome() + QStringLiteral("/autostart/com.veltrano.kestovarecorder.desktop");
    const QByteArray entry = "[Desktop Entry]\nType=Application\nExec=kestova-recorder\n";
    writeFile(autostart, entry);

    auto recorder = makeRecorder();
    ensure(*recorder);
    ASSERT_EQ(systemctl.count(enableCall), 1);
    systemctl.setActive(unit, false); // the user chose Quit: it exited cleanly
    systemctl.clearCalls();

    ensure(*recorder);
    EXPECT_EQ(recorder->loginState(), Recorder::LoginState::enabled);
    EXPECT_EQ(recorder->status(), Recorder::Status::off);

    // An update of the recorder that is not running installs it and still
    // leaves it off.
    writeFile(embedded, "#!/bin/sh\nexit 0\n# build 2\n");
    ensure(*recorder);
    EXPECT_EQ(readFile(environment.stableExecutable()), readFile(embedded));
    for (const QString &call : systemctl.calls()) {
        EXPECT_FALSE(call.startsWith(QStringLiteral("enable")) || call.startsWith(QStringLiteral("start")) ||
                     call.startsWith(QStringLiteral("restart")) || call.startsWith(QStringLiteral("disable")))
            << call.toStdString();
    }
    EXPECT_EQ(readFile(autostart), entry);
}

TEST_F(RecorderTest, RecorderStartedFromItsLoginItemRunsTheNewBuildAfterAnUpdate)
{
    auto recorder = makeRecorder();
    ensure(*recorder);
    systemctl.setActive(unit, false);
    apps->set(RecorderEnvironment::recorderId,
              {{.pid = 992, .executable = environment.stableExecutable(), .terminated = false}});
    writeFile(embedded, "#!/bin/sh\nexit 0\n# build 2\n");
    systemctl.clearCalls();

    ensure(*recorder);
    EXPECT_THAT(apps->terminated(), ::testing::ElementsAre(992));
    EXPECT_EQ(readFile(environment.stableExecutable()), readFile(embedded));
    EXPECT_THAT(systemctl.calls(), Contains(QStringLiteral("start ") + unit));
    EXPECT_THAT(systemctl.calls(), Not(Contains(disableCall)));
}

TEST_F(RecorderTest, UnitComparedBySettingsNotBytes)
{
    auto recorder = makeRecorder();
    ensure(*recorder);
    // Same settings in another order, with a comment: still current.
    writeFile(unitPath(), QByteArray("# edited by hand\n[Install]\nWantedBy=graphical-session.target\n\n") +
                              RecorderUnit::text(environment.stableExecutable())
                                  .toUtf8()
                                  .replace("[Install]\nWantedBy=graphical-session.target\n", ""));
    const QByteArray shuffled = readFile(unitPath());
    EXPECT_FALSE(RecorderUnit::writeIfNeeded(unitPath(), environment.stableExecutable()));
    EXPECT_EQ(readFile(unitPath()), shuffled);
    // Another value is a change.
    writeFile(unitPath(),
              RecorderUnit::text(environment.stableExecutable()).toUtf8().replace("RestartSec=10", "RestartSec=5"));
    EXPECT_TRUE(RecorderUnit::writeIfNeeded(unitPath(), environment.stableExecutable()));
    EXPECT_EQ(UnitFile::parse(QString::fromUtf8(readFile(unitPath()))),
              RecorderUnit::contents(environment.stableExecutable()));
}

TEST(RecorderUnitTest, CommandWordsAreQuotedAsSystemdReadsThem)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/home/a/Kestova Content System/x"), QStringLiteral("\"/home/a/Kestova Content System/x\"")},
        {QStringLiteral("/p/100%/$HOME"), QStringLiteral("\"/p/100%%/$HOME\"")},
        {QStringLiteral("/p/\"q\"\\b"), QStringLiteral("\"/p/\\\"q\\\"\\\\b\"")},
        {QStringLiteral("/p/a\nb"), QStringLiteral("\"/p/a\\x0ab\"")},
    };
    for (const auto &[word, expected] : cases)
        EXPECT_EQ(UnitFile::quoted(word), expected) << word.toStdString();
}

TEST_F(RecorderTest, ChangedRecorderBuildIsReinstalledAndRestarted)
{
    auto recorder = makeRecorder();
    ensure(*recorder);
    apps->set(RecorderEnvironment::recorderId,
              {{.pid = 991, .executable = environment.stableExecutable(), .terminated = false}});
    writeFile(embedded, "#!/bin/sh\nexit 0\n# build 2\n"); // same version, other executable
    systemctl.clearCalls();

    ensure(*recorder);
    EXPECT_EQ(readFile(environment.stableExecutable()), readFile(embedded));
    const QStringList calls = systemctl.calls();
    ASSERT_THAT(calls, Contains(disableCall));
    EXPECT_GT(calls.lastIndexOf(enableCall), calls.indexOf(disableCall));
    EXPECT_THAT(apps->terminated(), ::testing::ElementsAre(991));
    EXPECT_FALSE(RecorderInstall::needsCopy({embedded, environment.version}, environment.stableCopy()));
}

TEST(RecorderInstallTest, CopyDecision)
{
    TempHome home;
    const QString source = home.path(QStringLiteral("src/kestova-recorder"));
    const QString stable = home.path(QStringLiteral("Recorder/Kestova Recorder"));
    writeFile(source, "v1");
    EXPECT_TRUE(RecorderInstall::needsCopy({source, QStringLiteral("1.0")}, stable)); // no copy yet
    EXPECT_FALSE(RecorderInstall::installCopy({source, QStringLiteral("1.0")}, stable).has_value());
    EXPECT_FALSE(RecorderInstall::needsCopy({source, QStringLiteral("1.0")}, stable));
    EXPECT_TRUE(RecorderInstall::needsCopy({source, QStringLiteral("1.1")}, stable)); // other version
    EXPECT_FALSE(RecorderInstall::needsCopy({home.path(QStringLiteral("missing")), QStringLiteral("1.0")}, stable));
    EXPECT_EQ(RecorderInstall::buildIdentity({source, QString()}),
              QStringLiteral("?|") +
                  QString::fromLatin1(QCryptographicHash::hash("v1", QCryptographicHash::Sha256).toHex()));
}

// What the sidebar shows after "Couldn't install the recorder: ".
TEST(RecorderInstallTest, ACopyOnAFullDiskSaysTheDiskIsFull)
{
    TempHome home;
    const QString source = home.path(QStringLiteral("src/kestova-recorder"));
    writeFile(source, QByteArray(256 * 1024, 'r'));
    const QString data = home.path(QStringLiteral("data"));
    QDir().mkpath(data);
    const SmallFileSystem disk(data, 64 * 1024);
    if (disk.unavailable())
        GTEST_SKIP() << disk.unavailable()->toStdString();
    const QString folder = data + QStringLiteral("/Kestova Content System/Recorder");

    const auto failure =
        RecorderInstall::installCopy({source, QStringLiteral("1.0")}, folder + QStringLiteral("/Kestova Recorder"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description, QStringLiteral("copy failed: ") + KVSupport::FullDisk::sentence(folder));
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)); // no staging left
}

// A call under way is seen by its fresh capture, or, while it is paused
// until the disk has room (nothing written for minutes), by the recorder's
// own word: the install waits until it has ended either way.
TEST_F(RecorderTest, ACallUnderWayDefersTheInstallUntilItHasEnded)
{
    const struct
    {
        const char *name;
        qint64 writtenSecondsAgo;
        RunningApplications::Writing said;
    } cases[] = {
        {"being written", 5, {}},
        {"paused for room", 600, {.baseNames = {}, .pausedAfter = QStringLiteral("2026-03-05_1400")}},
    };
    auto recorder = makeRecorder();
    ensure(*recorder);
    int build = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        apps->set(RecorderEnvironment::recorderId,
                  {{.pid = 991, .executable = environment.stableExecutable(), .terminated = false}});
        apps->setWriting(c.said);
        const QByteArray installed = readFile(environment.stableExecutable());
        const qsizetype terminated = apps->terminated().size();
        writeFile(embedded, "#!/bin/sh\nexit 0\n# build " + QByteArray::number(++build) + '\n');
        const QString movie = environment.recordingsDir + QStringLiteral("/2026-03-05_1400.mov");
        writeFile(movie, "frames", QDateTime::currentDateTime().addSecs(-c.writtenSecondsAgo));
        systemctl.clearCalls();

        ensure(*recorder);
        EXPECT_EQ(readFile(environment.stableExecutable()), installed);
        EXPECT_THAT(systemctl.calls(), Not(Contains(disableCall)));
        EXPECT_EQ(apps->terminated().size(), terminated);

        // The call ends: the next refresh resumes the install.
        writeFile(movie, "frames", QDateTime::currentDateTime().addSecs(-600));
        apps->setWriting(RunningApplications::Writing{});
        QSignalSpy ensured(recorder.get(), &Recorder::agentEnsured);
        recorder->refresh();
        ASSERT_TRUE(ensured.wait(30000));
        EXPECT_EQ(readFile(environment.stableExecutable()), readFile(embedded));
        EXPECT_THAT(systemctl.calls(), Contains(disableCall));
    }
}

TEST_F(RecorderTest, UnitChangedDuringACallRestartsTheRecorderAfterTheCall)
{
    auto recorder = makeRecorder();
    ensure(*recorder);
    writeFile(unitPath(), "[Service]\nExecStart=/an/older/place\n");
    const QString movie = environment.recordingsDir + QStringLiteral("/2026-03-05_1400.mov");
    writeFile(movie, "frames", QDateTime::currentDateTime().addSecs(-5));
    systemctl.clearCalls();

    ensure(*recorder);
    // The unit is already rewritten, but the recording recorder keeps running.
    EXPECT_EQ(UnitFile::parse(QString::fromUtf8(readFile(unitPath()))),
              RecorderUnit::contents(environment.stableExecutable()));
    EXPECT_THAT(systemctl.calls(), Not(Contains(disableCall)));

    // A refresh during the call changes nothing.
    QSignalSpy refreshed(recorder.get(), &Recorder::refreshed);
    recorder->refresh();
    ASSERT_TRUE(refreshed.wait(30000));
    EXPECT_THAT(systemctl.calls(), Not(Contains(disableCall)));

    writeFile(movie, "frames", QDateTime::currentDateTime().addSecs(-600));
    QSignalSpy ensured(recorder.get(), &Recorder::agentEnsured);
    recorder->refresh();
    ASSERT_TRUE(ensured.wait(30000));
    const QStringList calls = systemctl.calls();
    ASSERT_THAT(calls, Contains(disableCall));
    EXPECT_GT(calls.lastIndexOf(enableCall), calls.indexOf(disableCall));

    // Owed once: the next pass leaves it alone.
    systemctl.clearCalls();
    ensure(*recorder);
    EXPECT_THAT(systemctl.calls(), Not(Contains(disableCall)));
}

TEST_F(RecorderTest, RefusedBootstrap)
{
    struct Case
    {
        const char *answer;
        Recorder::LoginState loginState;
        Recorder::Status status;
        const char *error;
        const char *details;
    };
    const Case cases[] = {
        {"Failed to enable unit: the service is disabled by the user.", Recorder::LoginState::requiresApproval,
         Recorder::Status::needsApproval, "", ""},
        {"Operation NOT PERMITTED", Recorder::LoginState::requiresApproval, Recorder::Status::needsApproval, "", ""},
        {"Failed to enable unit: Unit file is masked.", Recorder::LoginState::requiresApproval,
         Recorder::Status::needsApproval, "", ""},
        // The manager answers, the unit fails: a sentence, and the tool's
        // own first line under it.
        {"Job for com.veltrano.kestovarecorder.service failed.\nSee the logs.", Recorder::LoginState::notRegistered,
         Recorder::Status::off,
         "Couldn't start the recorder's service. Try quitting and reopening Kestova Content System.",
         "Job for com.veltrano.kestovarecorder.service failed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        systemctl.answer(QStringLiteral("enable"), 1, QString::fromUtf8(c.answer));
        systemctl.clearCalls();
        auto recorder = makeRecorder();
        ensure(*recorder);
        EXPECT_EQ(systemctl.count(enableCall), 8);
        EXPECT_EQ(recorder->loginState(), c.loginState);
        EXPECT_EQ(recorder->status(), c.status);
        EXPECT_EQ(recorder->error(), QString::fromUtf8(c.error));
        EXPECT_EQ(recorder->errorDetails(), QString::fromUtf8(c.details));
        EXPECT_FALSE(recorder->startsFromAutostart());
    }

    // A repair while the user keeps it switched off tells how to switch it on.
    systemctl.answer(QStringLiteral("enable"), 1, QStringLiteral("disabled by the user"));
    auto recorder = makeRecorder();
    QSignalSpy ensured(recorder.get(), &Recorder::agentEnsured);
    recorder->fix();
    ASSERT_TRUE(ensured.wait(30000));
    ASSERT_TRUE(waitFor([&] { return !recorder->error().isEmpty(); }, 10000));
    EXPECT_THAT(recorder->error().toStdString(), ::testing::HasSubstr("systemctl --user unmask " + unit.toStdString()));
}

TEST_F(RecorderTest, WithoutAUserManagerTheRecordersAutostartEntryStartsIt)
{
    systemctl.setManagerReachable(false);
    // An earlier "enable --now" that failed for want of a manager switched
    // the unit on all the same.
    systemctl.setEnabled(unit, true);
    apps->launchesAs(RecorderEnvironment::recorderId);
    apps->setPresence(QStringLiteral("window"));
    const UserDefaults defaults(home.path(QStringLiteral("content.ini")));
    auto recorder = makeRecorder();
    RecorderStepModel step(recorder.get(), defaults);
    EXPECT_TRUE(recorder->startsFromAutostart());
    ensure(*recorder);

    // The recorder's own login item: the same file, with the text its
    // "Launch at Login" writes, and no other.
    const QString autostart = home.configHome() + QStringLiteral("/autostart");
    EXPECT_THAT(QDir(autostart).entryList(QDir::Files),
                ::testing::ElementsAre(QStringLiteral("com.veltrano.kestovarecorder.desktop")));
    EXPECT_EQ(readFile(KVSupport::RecorderLoginItem::entryPath(home.configHome())),
              KVSupport::RecorderLoginItem::entryText(environment.stableExecutable()));
    EXPECT_THAT(apps->launched(), ::testing::ElementsAre(environment.stableExecutable()));
    EXPECT_FALSE(systemctl.isEnabled(unit)); // a manager later won't start it beside the entry
    EXPECT_EQ(systemctl.count(enableCall), 0);
    EXPECT_EQ(recorder->loginState(), Recorder::LoginState::enabled);
    EXPECT_EQ(recorder->status(), Recorder::Status::running);
    EXPECT_EQ(recorder->presence(), QStringLiteral("window"));
    EXPECT_TRUE(recorder->error().isEmpty());
    EXPECT_TRUE(step.ready());
    EXPECT_FALSE(step.chipAttention());
    // The recorder's set-up comes to need the user (its camera went): the
    // next look says so on the chip, which still says it runs.
    apps->setNeedsAttention(true);
    QSignalSpy refreshed(recorder.get(), &Recorder::refreshed);
    recorder->refresh();
    ASSERT_TRUE(refreshed.wait(30000));
    EXPECT_TRUE(recorder->needsAttention());
    EXPECT_TRUE(step.chipAttention());
    EXPECT_EQ(step.chipText(), QStringLiteral("RECORDER ON"));
    EXPECT_EQ(
        step.chipNote(),
        QStringLiteral("It needs attention: see Permissions and Setup in the Menu of its Kestova Recorder window."));
    apps->setNeedsAttention(false);
    EXPECT_EQ(step.loginText(), QStringLiteral("Starts at login, from your desktop's autostart"));

    // The next start of the program keeps it running the same way: no
    // second recorder, the entry as it was.
    const QByteArray entry = readFile(KVSupport::RecorderLoginItem::entryPath(home.configHome()));
    auto next = makeRecorder();
    EXPECT_TRUE(next->agentWasRegistered()); // what makes the start-up run the keep-alive
    ensure(*next);
    EXPECT_EQ(apps->launched().size(), 1);
    EXPECT_EQ(readFile(KVSupport::RecorderLoginItem::entryPath(home.configHome())), entry);
    EXPECT_EQ(next->status(), Recorder::Status::running);
    EXPECT_TRUE(RecorderStepModel(next.get(), defaults).ready());

    // The user quit it: left alone like a loaded unit, until they ask.
    apps->set(RecorderEnvironment::recorderId, {});
    auto later = makeRecorder();
    ensure(*later);
    EXPECT_EQ(apps->launched().size(), 1);
    EXPECT_EQ(later->status(), Recorder::Status::off);
    EXPECT_EQ(later->loginState(), Recorder::LoginState::enabled);
    later->fix();
    ASSERT_TRUE(waitFor([&] { return later->isRunning() && !later->busy(); }, 30000));
    EXPECT_EQ(apps->launched().size(), 2);
    EXPECT_TRUE(later->error().isEmpty());
    EXPECT_EQ(systemctl.count(restartCall), 0);
}

// The real recorder, started for want of a user manager: it owns its name
// on the session bus, and says it shows its own window (offscreen, there
// is no tray); the next start of the program leaves that one running.
TEST(RecorderWithoutAUserManager, TheRealRecorderRunsFromItsLoginItemAndSaysWhereItIs)
{
    const QString shipped = RecorderEnvironment::shippedRecorder(QCoreApplication::applicationDirPath());
    if (shipped.isEmpty())
        GTEST_SKIP() << "the recorder is not built";
    TempHome home;
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    const ScopedVariable platform("QT_QPA_PLATFORM", "offscreen");
    const ScopedVariable devices("KESTOVA_STANDIN_DEVICES", "1");
    SystemctlStandIn systemctl;
    systemctl.setManagerReachable(false);
    RecorderEnvironment environment = recorderTestEnvironment(home, systemctl, nullptr);
    environment.embeddedExecutable = shipped;
    environment.apps = std::make_shared<SystemRunningApplications>(
        bus.connect(),
        QHash<QString, QStringList>{{RecorderEnvironment::recorderId, {environment.stableExecutable()}}});
    const UserDefaults defaults(home.path(QStringLiteral("content.ini")));

    qint64 pid = 0;
    {
        Recorder recorder(environment);
        QSignalSpy ensured(&recorder, &Recorder::agentEnsured);
        recorder.ensureAgent();
        ASSERT_TRUE(ensured.wait(60000));
        ASSERT_TRUE(waitFor(
            [&] {
                QSignalSpy refreshed(&recorder, &Recorder::refreshed);
                recorder.refresh();
                return refreshed.wait(30000) && recorder.isRunning() && !recorder.presence().isEmpty();
            },
            60000));
        pid = environment.apps->firstLive(RecorderEnvironment::recorderId)->pid;
        EXPECT_EQ(recorder.presence(), KVSupport::RecorderBus::inWindow);
        // It says what it writes: nothing, with no call.
        EXPECT_EQ(recorder.activity().source, RecorderActivity::Source::Told);
        EXPECT_TRUE(recorder.activity().writing.isEmpty());
        EXPECT_EQ(recorder.activity().pausedAfter, std::nullopt);
        EXPECT_TRUE(recorder.startsFromAutostart());
        EXPECT_FALSE(recorder.runningOtherCopy());
        EXPECT_TRUE(RecorderStepModel(&recorder, defaults).ready());
        EXPECT_THAT(RecorderStepModel(&recorder, defaults).runningText().toStdString(),
                    ::testing::HasSubstr("its own Kestova Recorder window"));
        EXPECT_TRUE(QFileInfo::exists(KVSupport::RecorderLoginItem::entryPath(home.configHome())));
    }
    {
        Recorder next(environment);
        QSignalSpy ensured(&next, &Recorder::agentEnsured);
        next.ensureAgent();
        ASSERT_TRUE(ensured.wait(60000));
        EXPECT_TRUE(next.isRunning());
        EXPECT_EQ(environment.apps->firstLive(RecorderEnvironment::recorderId)->pid, pid);
    }
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_TRUE(waitFor([&] { return SystemRunningApplications::describe(pid).terminated; }, 30000));
}

TEST_F(RecorderTest, AUserManagerThatAppearsLaterTakesOverFromTheAutostartEntry)
{
    systemctl.setManagerReachable(false);
    apps->launchesAs(RecorderEnvironment::recorderId);
    auto recorder = makeRecorder();
    ensure(*recorder);
    ASSERT_TRUE(QFileInfo::exists(KVSupport::RecorderLoginItem::entryPath(home.configHome())));

    systemctl.setManagerReachable(true);
    systemctl.clearCalls();
    ensure(*recorder);
    // One of the two, never both: the entry goes, the unit is switched on
    // without a second start of the recorder that runs.
    EXPECT_FALSE(QFileInfo::exists(KVSupport::RecorderLoginItem::entryPath(home.configHome())));
    EXPECT_TRUE(systemctl.isEnabled(unit));
    EXPECT_EQ(systemctl.count(QStringLiteral("enable ") + unit), 1);
    EXPECT_EQ(systemctl.count(enableCall), 0);
    EXPECT_EQ(apps->launched().size(), 1);
    EXPECT_FALSE(recorder->startsFromAutostart());
    EXPECT_EQ(recorder->loginState(), Recorder::LoginState::enabled);
    EXPECT_EQ(recorder->status(), Recorder::Status::running);
}

TEST_F(RecorderTest, RefreshReadsStatus)
{
    auto recorder = makeRecorder();
    EXPECT_EQ(recorder->loginState(), Recorder::LoginState::notRegistered);
    EXPECT_EQ(recorder->status(), Recorder::Status::off);

    systemctl.setEnabled(unit, true);
    systemctl.setActive(unit, true);
    apps->set(RecorderEnvironment::recorderId,
              {{.pid = 5, .executable = QStringLiteral("/gone"), .terminated = true},
               {.pid = 6, .executable = environment.stableExecutable(), .terminated = false}});
    QSignalSpy refreshed(recorder.get(), &Recorder::refreshed);
    recorder->refresh();
    ASSERT_TRUE(refreshed.wait(30000));
    EXPECT_EQ(recorder->loginState(), Recorder::LoginState::enabled);
    EXPECT_EQ(recorder->status(), Recorder::Status::running);
    EXPECT_EQ(recorder->runningURL(), environment.stableExecutable());
    EXPECT_FALSE(recorder->runningOtherCopy());

    // Only the earlier recorder runs: running, but another copy.
    apps->set(RecorderEnvironment::recorderId, {});
    apps->set(RecorderEnvironment::legacyRecorderId,
              {{.pid = 7, .executable = QStringLiteral("/opt/tarvel/tarvel-recorder"), .terminated = false}});
    recorder->refresh();
    ASSERT_TRUE(refreshed.wait(30000));
    EXPECT_EQ(recorder->status(), Recorder::Status::running);
    EXPECT_TRUE(recorder->runningOtherCopy());
}

// Each look asks the running recorder what it writes; a call it paused
// because the disk is full shows on the chip. Where no recorder runs,
// nothing is being recorded; where one runs that doesn't say, or only the
// earlier recorder runs, nobody knows.
TEST_F(RecorderTest, EachLookHearsWhatTheRecorderWrites)
{
    const QDateTime now(QDate(2026, 12, 17), QTime(23, 0, 20), QTimeZone::utc());
    environment.now = [now] { return now; };
    systemctl.setEnabled(unit, true);
    systemctl.setActive(unit, true);
    auto recorder = makeRecorder();
    const UserDefaults defaults(home.path(QStringLiteral("content.ini")));
    const RecorderStepModel step(recorder.get(), defaults);
    const auto look = [&] {
        QSignalSpy refreshed(recorder.get(), &Recorder::refreshed);
        recorder->refresh();
        return refreshed.wait(30000);
    };
    using Source = RecorderActivity::Source;
    EXPECT_EQ(recorder->activity(), (RecorderActivity{.source = Source::NoRecorder, .heardAt = now}));

    apps->set(RecorderEnvironment::recorderId, {{.pid = 6, .executable = environment.stableExecutable()}});
    apps->setPresence(QStringLiteral("tray"));
    ASSERT_TRUE(look());
    EXPECT_EQ(recorder->activity(), RecorderActivity{}) << "an older recorder doesn't say";

    const QString part = QStringLiteral("2026-12-17_2300");
    apps->setWriting(RunningApplications::Writing{.baseNames = {part}});
    ASSERT_TRUE(look());
    EXPECT_EQ(recorder->activity(), (RecorderActivity{.source = Source::Told, .heardAt = now, .writing = {part}}));
    EXPECT_FALSE(recorder->pausedForRoom());
    EXPECT_EQ(step.chipText(), QStringLiteral("RECORDER ON"));

    apps->setWriting(RunningApplications::Writing{.pausedAfter = part});
    ASSERT_TRUE(look());
    EXPECT_EQ(recorder->activity(), (RecorderActivity{.source = Source::Told, .heardAt = now, .pausedAfter = part}));
    EXPECT_TRUE(recorder->pausedForRoom());
    EXPECT_EQ(step.chipText(), QStringLiteral("RECORDER PAUSED"));
    EXPECT_TRUE(step.chipAttention());
    EXPECT_EQ(step.chipNote(), QStringLiteral("The disk is full: the call is paused and goes on being recorded once "
                                              "there is room. Free some space."));
    EXPECT_EQ(step.runningText(), QStringLiteral("Running, but the call is paused: the disk is full. Recording goes "
                                                 "on once there is room."));

    apps->set(RecorderEnvironment::recorderId, {});
    apps->set(RecorderEnvironment::legacyRecorderId, {{.pid = 7, .executable = QStringLiteral("/opt/tarvel/rec")}});
    ASSERT_TRUE(look());
    EXPECT_EQ(recorder->activity(), RecorderActivity{});
    EXPECT_EQ(step.chipText(), QStringLiteral("RECORDER ON"));
}

TEST_F(RecorderTest, NothingToRunIsNotEmbedded)
{
    environment.embeddedExecutable = home.path(QStringLiteral("nowhere/kestova-recorder"));
    auto recorder = makeRecorder();
    EXPECT_EQ(recorder->status(), Recorder::Status::notEmbedded);
    recorder->fix();
    EXPECT_EQ(recorder->error(),
              QStringLiteral("The recorder isn't inside this copy of Kestova Content System. Reinstall Kestova "
                             "Content System."));
}

TEST_F(RecorderTest, FixRestartsALoadedRecorderThatDoesNotRun)
{
    auto recorder = makeRecorder();
    ensure(*recorder);
    systemctl.clearCalls();
    recorder->fix();
    ASSERT_TRUE(waitFor([&] { return systemctl.count(restartCall) == 1; }, 30000));
    ASSERT_TRUE(waitFor([&] { return !recorder->busy(); }, 30000));
    EXPECT_TRUE(recorder->error().isEmpty());

    // A restart that fails and leaves no recorder running is reported.
    systemctl.answer(QStringLiteral("restart"), 1, QStringLiteral("Job failed"));
    recorder->fix();
    ASSERT_TRUE(waitFor([&] { return !recorder->error().isEmpty(); }, 30000));
    EXPECT_EQ(recorder->error(),
              QStringLiteral("Couldn't start the recorder. Try quitting and reopening Kestova Content System."));

    // With the recorder running there is nothing to restart.
    systemctl.clearCalls();
    apps->set(RecorderEnvironment::recorderId,
              {{.pid = 8, .executable = environment.stableExecutable(), .terminated = false}});
    QSignalSpy ensured(recorder.get(), &Recorder::agentEnsured);
    recorder->fix();
    ASSERT_TRUE(ensured.wait(30000));
    // A restart would have been queued on the serial worker by now; a
    // refresh queued after it has run once it is applied.
    EXPECT_FALSE(recorder->busy());
    QSignalSpy refreshed(recorder.get(), &Recorder::refreshed);
    recorder->refresh();
    ASSERT_TRUE(refreshed.wait(30000));
    EXPECT_EQ(systemctl.count(restartCall), 0);
    EXPECT_TRUE(recorder->error().isEmpty());
}

TEST_F(RecorderTest, MonitoringAndEnsuringNeverBlockTheMainThread)
{
    auto recorder = makeRecorder();
    systemctl.setDelaySeconds(3);
    systemctl.clearCalls();
    recorder->startMonitoring();
    // The worker is now inside a slow systemctl call.
    ASSERT_TRUE(waitFor([&] { return !systemctl.calls().isEmpty(); }, 30000));

    QElapsedTimer clock;
    clock.start();
    recorder->startMonitoring();
    recorder->refresh();
    recorder->ensureAgent();
    recorder->ensureAgent(); // a second call while one runs does nothing
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(recorder->findChildren<QTimer *>().size(), 1);

    systemctl.clearDelay();
    QSignalSpy ensured(recorder.get(), &Recorder::agentEnsured);
    ASSERT_TRUE(ensured.wait(60000));
    // A pass asked for now ends after any that the second call could have
    // started: two in all means that call started none.
    recorder->ensureAgent();
    ASSERT_TRUE(waitFor([&] { return ensured.count() >= 2; }, 60000));
    EXPECT_EQ(ensured.count(), 2);
    EXPECT_EQ(systemctl.count(enableCall), 1);
}

TEST(CommandRunnerTest, ErrorOutputIsJoinedOnlyWhenAsked)
{
    const QStringList script{QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")};
    const CommandRunner::Result plain =
        Recorder::run(QStringLiteral("/bin/sh"), script, CommandRunner::ErrorOutput::Discarded);
    EXPECT_EQ(plain.status, 3);
    EXPECT_EQ(plain.output, QStringLiteral("out\n"));
    const CommandRunner::Result joined =
        Recorder::run(QStringLiteral("/bin/sh"), script, CommandRunner::ErrorOutput::Joined);
    EXPECT_EQ(joined.output, QStringLiteral("out\nerr\n"));
    const CommandRunner::Result missing =
        Recorder::run(QStringLiteral("/nonexistent/tool"), {}, CommandRunner::ErrorOutput::Joined);
    EXPECT_EQ(missing.status, -1);
    EXPECT_TRUE(missing.output.isEmpty());
}

TEST_F(RecorderTest, ServicePidAndTheLegacyAutostartEntry)
{
    environment.embeddedExecutable.clear(); // no refresh of its own removes the entry
    auto recorder = makeRecorder();
    const QString label = RecorderEnvironment::legacyRecorderId;
    const std::pair<std::pair<int, const char *>, std::optional<qint64>> cases[] = {
        {{0, "ActiveState=active\nMainPID=321\n"}, 321},
        {{0, "ActiveState=inactive\nMainPID=0\n"}, std::nullopt}, // loaded, not running
        {{1, "MainPID=321\n"}, std::nullopt},                     // the call failed
    };
    for (const auto &[answer, pid] : cases) {
        systemctl.answer(QStringLiteral("show"), answer.first, QString::fromUtf8(answer.second));
        EXPECT_EQ(recorder->launchdPID(label), pid) << answer.second;
    }

    const QString entry = home.configHome() + QStringLiteral("/autostart/com.veltrano.tarvelrecorder.desktop");
    const QString removedKey = QStringLiteral("recorder.legacyLoginItemRemoved");
    writeFile(entry, "[Desktop Entry]\nExec=tarvel-recorder\n");
    systemctl.answer(QStringLiteral("show"), 0, QStringLiteral("ActiveState=active\nMainPID=321\n"));
    recorder->migrateLegacyLoginItem(); // the earlier recorder runs from its unit: later
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_FALSE(environment.contentDefaults().isTrue(removedKey));

    systemctl.clearAnswer(QStringLiteral("show"));
    recorder->migrateLegacyLoginItem();
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_TRUE(environment.contentDefaults().isTrue(removedKey));
}

// Preferences that can't be read: each refresh of the status would note
// again that no earlier autostart entry is left, and the refused save was
// tried and logged every time, about once a second for the whole session.
// It is tried once, until the file changes.
TEST_F(RecorderTest, ARefusedNoteIsNotTriedAgainAtEveryRefresh)
{
    writeFile(environment.contentDefaults().filePath(), "[General]\n\xff\xfe\n");
    const CapturedLog log;
    auto recorder = makeRecorder();
    QSignalSpy refreshed(recorder.get(), &Recorder::refreshed);
    // One worker runs the probes and the notes in turn: each refresh's note
    // is made before the next probe.
    for (int i = 0; i < 4; ++i) {
        recorder->refresh();
        ASSERT_TRUE(refreshed.wait(30000));
    }
    EXPECT_EQ(log.captured().filter(QStringLiteral("Couldn't save recorder.legacyLoginItemRemoved")).size(), 1)
        << log.captured().join(u'\n').toStdString();
}

TEST(RecorderEnvironmentTest, ShippedRecorderBesideTheApplicationOrInTheBuildTree)
{
    TempHome home;
    const QString installed = home.path(QStringLiteral("usr/bin"));
    const QString built = home.path(QStringLiteral("build/Sources/KestovaApp"));
    const QString builtRecorder =
        home.path(QStringLiteral("build/recorder-src/Sources/KestovaRecorderApp/kestova-recorder"));
    for (const QString &path : {installed + QStringLiteral("/kestova-recorder"), builtRecorder}) {
        writeFile(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    }
    QDir().mkpath(built);
    EXPECT_EQ(RecorderEnvironment::shippedRecorder(installed), installed + QStringLiteral("/kestova-recorder"));
    EXPECT_EQ(RecorderEnvironment::shippedRecorder(built), builtRecorder);
    EXPECT_EQ(RecorderEnvironment::shippedRecorder(home.path(QStringLiteral("elsewhere"))), QString());
}

} // namespace
