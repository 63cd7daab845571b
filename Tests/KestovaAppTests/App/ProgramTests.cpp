// The real `kestova` executable, started as a user or the system would.

#include "App/OfflineProgram.h"
#include "App/OnboardedDefaults.h"
#include "BufferFake.h"
#include "CertificateMountNamespace.h"
#include "HeldSchedulerLock.h"
#include "Ledger/LedgerFile.h"
#include "Library/MediaFixtures.h"
#include "Library/VideoMetadata.h"
#include "Net/Keychain.h"
#include "Net/LibsecretBackend.h"
#include "PrivateSessionBus.h"
#include "QtPrinters.h"
#include "RenderQueueState.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "TestWorkspace.h"
#include "UnlockedKeyring.h"
#include "WaitFor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int generousWaitMs = 30000;
const QString applicationId = QStringLiteral("com.veltrano.kestovacontent");

// A started `kestova`, killed with the object unless it ended.
class Program
{
public:
    explicit Program(const QProcessEnvironment &environment) { m_process.setProcessEnvironment(environment); }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(generousWaitMs);
        }
    }

    void start(const QStringList &arguments = {})
    {
        // In the test home (made before the program): see OfflineProgram.h.
        const QString executable = offlineProgram(QDir::homePath() + QStringLiteral("/program"));
        ASSERT_FALSE(executable.isEmpty());
        m_process.start(executable, arguments);
        ASSERT_TRUE(m_process.waitForStarted(generousWaitMs));
    }
    // The exit status, or -1 when it did not end in time.
    int finish()
    {
        if (!m_process.waitForFinished(generousWaitMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    // Standard error so far (the shell's log lines).
    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }
    bool waitForLog(const QString &text)
    {
        return waitFor([&] { return log().contains(text); });
    }

private:
    QProcess m_process;
    QString m_log;
};

// The test's own home; no display, no bus unless a test adds one.
QProcessEnvironment bareEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QString::fromUtf8(name));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("kestova.shell.info=true;kestova.render.info=true"));
    return environment;
}

QProcessEnvironment windowedEnvironment(const QString &busAddress)
{
    QProcessEnvironment environment = bareEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    return environment;
}

// A workspace whose Python environment is in place, so that the first-run
// system check only refreshes the workspace instead of installing Python.
void makeWorkspaceReady()
{
    writeFile(Workspace::root() + QStringLiteral("/pipeline/venv/.kestova-ready-2"), {});
}

QString stateFolder(const TempHome &home)
{
    return home.dataHome() + QStringLiteral("/Kestova Content System/state");
}

TEST(Program, TheHeadlessModesNeedNoDisplayAndNoBus)
{
    TempHome home;
    const QString log = stateFolder(home) + QStringLiteral("/scheduler.log");
    {
        Program selfTest(bareEnvironment());
        selfTest.start({QStringLiteral("--scheduler-selftest")});
        EXPECT_EQ(selfTest.finish(), 0);
    }
    HeldSchedulerLock held(stateFolder(home));
    {
        // Both flags: only the self-test runs, so the user's log stays empty.
        Program both(bareEnvironment());
        both.start({QStringLiteral("--run-scheduler"), QStringLiteral("--scheduler-selftest")});
        EXPECT_EQ(both.finish(), 0);
        EXPECT_TRUE(readFile(log).isEmpty());
    }
    {
        Program pass(bareEnvironment());
        pass.start({QStringLiteral("--run-scheduler"), QStringLiteral("--background")});
        EXPECT_EQ(pass.finish(), 0); // skipped, still 0
        EXPECT_TRUE(readFile(log).contains("[background] skip: another pass is running"));
    }
}

TEST(Program, ASecondStartActivatesTheFirstAndEnds)
{
    TempHome home;
    makeWorkspaceReady();
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection observer = bus.connect();

    Program first(windowedEnvironment(bus.address()));
    first.start();
    ASSERT_TRUE(waitFor([&] { return observer.interface()->isServiceRegistered(applicationId).value(); }));
    ASSERT_TRUE(first.waitForLog(QStringLiteral("started")));

    Program quiet(windowedEnvironment(bus.address()));
    quiet.start({QStringLiteral("--background")});
    EXPECT_EQ(quiet.finish(), 0);
    EXPECT_FALSE(first.log().contains(QStringLiteral("activated")));

    Program second(windowedEnvironment(bus.address()));
    second.start();
    EXPECT_EQ(second.finish(), 0);
    EXPECT_TRUE(first.waitForLog(QStringLiteral("activated")));
    EXPECT_TRUE(first.running());

    // The recorder's way in: Activate with empty platform data.
    QDBusMessage activate =
        QDBusMessage::createMethodCall(applicationId, QStringLiteral("/com/veltrano/kestovacontent"),
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate.setArguments({QVariantMap()});
    EXPECT_EQ(observer.call(activate, QDBus::Block, generousWaitMs).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(waitFor([&] { return first.log().count(QStringLiteral("activated")) == 2; }));
}

TEST(Program, ActivateOverTheBusStartsTheProgramFromItsServiceFile)
{
    TempHome home;
    makeWorkspaceReady();
    // A session bus that knows the program's service file, as installed
    // (its executable's folder in place of the installed one).
    const QString services = home.path(QStringLiteral("services"));
    QString service = QString::fromUtf8(readFile(QStringLiteral(KESTOVA_SERVICE_TEMPLATE)));
    service.replace(QStringLiteral("@CMAKE_INSTALL_FULL_BINDIR@"),
                    QFileInfo(QStringLiteral(KESTOVA_APP_EXECUTABLE)).absolutePath());
    writeFile(services + u'/' + applicationId + QStringLiteral(".service"), service.toUtf8());
    const QString config = home.path(QStringLiteral("session.conf"));
    writeFile(config, QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%1</listen>
  <servicedir>%2</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                          .arg(home.path(QString()), services)
                          .toUtf8());
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    ASSERT_TRUE(daemon.waitForStarted(generousWaitMs));
    ASSERT_TRUE(waitFor([&] { return daemon.canReadLine(); }));
    const QString address = QString::fromUtf8(daemon.readLine().trimmed());
    {
        QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("activation-client"));
        ASSERT_TRUE(client.isConnected());
        QDBusMessage activate =
            QDBusMessage::createMethodCall(applicationId, QStringLiteral("/com/veltrano/kestovacontent"),
                                           QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
        activate.setArguments({QVariantMap()});
        EXPECT_EQ(client.call(activate, QDBus::Block, generousWaitMs).type(), QDBusMessage::ReplyMessage);
        const QDBusReply<uint> pid = client.interface()->servicePid(applicationId);
        ASSERT_TRUE(pid.isValid());
        EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid.value())).canonicalFilePath(),
                  QFileInfo(QStringLiteral(KESTOVA_APP_EXECUTABLE)).canonicalFilePath());
        ::kill(pid_t(pid.value()), SIGTERM);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("activation-client"));
    daemon.kill();
    daemon.waitForFinished(generousWaitMs);
}

TEST(Program, WithoutABusTheLockFileKeepsOneInstance)
{
    TempHome home;
    makeWorkspaceReady();
    QProcessEnvironment environment = bareEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Program first(environment);
    first.start();
    ASSERT_TRUE(first.waitForLog(QStringLiteral("started")));

    Program second(environment);
    second.start();
    EXPECT_EQ(second.finish(), 0);
    EXPECT_TRUE(first.running());
}

// The windowed program's start-up update check waits on a name look-up
// that never answers: a SIGTERM (its Quit) still ends it within two seconds.
// With the look-up blocked for good (a resolver stand-in in front of the
// program), and where namespaces are allowed, behind a DNS server that
// takes every query and answers none.
class QuitWhileLookingUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makeWorkspaceReady();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    // Starts the program (through `launcher` and its arguments when given),
    // waits for `mark` (a look-up under way), signals and times its end.
    void quitWhileLookingUp(const QString &launcher = {}, const QStringList &arguments = {})
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        if (launcher.isEmpty())
            process.start(QStringLiteral(KESTOVA_APP_EXECUTABLE), {});
        else
            process.start(launcher, arguments + QStringList{QStringLiteral(KESTOVA_APP_EXECUTABLE)});
        ASSERT_TRUE(process.waitForStarted(generousWaitMs));
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(mark); })) << "no look-up began";
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(process.processId()), SIGTERM);
        const bool ended = process.waitForFinished(generousWaitMs);
        const qint64 took = clock.elapsed();
        if (!ended)
            process.kill();
        EXPECT_TRUE(ended);
        EXPECT_LT(took, 2000);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    TempHome home;
    QProcessEnvironment environment = bareEnvironment();
    const QString mark = home.path(QStringLiteral("lookup-under-way"));
};

TEST_F(QuitWhileLookingUp, WithAResolverThatNeverReturns)
{
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KESTOVA_SILENT_LOOKUP));
    // In a sanitizer build the preloaded stand-in comes before the sanitizer's
    // runtime, which would refuse to start; elsewhere the option is unread.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
    environment.insert(QStringLiteral("KESTOVA_LOOKUP_MARK"), mark);
    quitWhileLookingUp();
}

TEST_F(QuitWhileLookingUp, InANetworkNamespaceWhoseDnsServerStaysSilent)
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("--mount"), QStringLiteral("true")});
    if (!probe.waitForFinished(generousWaitMs) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "network and mount namespaces are not permitted here";
    const QString resolv = home.path(QStringLiteral("resolv.conf"));
    writeFile(resolv, "nameserver 127.0.0.1\n");
    // The stub takes every query on port 53 of the namespace's loopback and
    // answers none; it marks the first one, and ends with the program. It
    // says through a pipe whether it listens, which the shell waits for.
    const QString stub = QStringLiteral(
        "import os, socket, sys\n"
        "parent = os.getppid()\n"
        "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
        "try:\n"
        "    s.bind(('127.0.0.1', 53))\n"
        "    state = 'listening'\n"
        "except OSError:\n"
        "    state = 'failed'\n"
        "with open(sys.argv[2], 'w') as ready:\n"
        "    ready.write(state + '\\n')\n"
        "if state != 'listening':\n"
        "    sys.exit(1)\n"
        "s.settimeout(0.2)\n"
        "while os.getppid() == parent:\n"
        "    try:\n"
        "        s.recvfrom(4096)\n"
        "        open(sys.argv[1], 'w').close()\n"
        "    except socket.timeout:\n"
        "        pass\n");
    const QString script = QStringLiteral(
        "ip link set lo up || exit 1\n"
        "mount --bind \"$0\" /etc/resolv.conf || exit 1\n"
        "mkfifo \"$3\" || exit 1\n"
        "python3 -c \"$1\" \"$2\" \"$3\" &\n"
        "read state < \"$3\"\n"
        "[ \"$state\" = listening ] || exit 1\n"
        "shift 3; exec \"$@\"");
    quitWhileLookingUp(QStringLiteral("unshare"),
                       {QStringLiteral("--net"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
                        QStringLiteral("private"), QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                        script, resolv, stub, mark, home.path(QStringLiteral("stub-listening"))});
}

// `kestova --run-scheduler` as the user's timer starts it, against the
// Buffer fake at Buffer's own address (the program knows no other): in a
// mount namespace whose /etc/hosts names this machine for api.buffer.com and
// whose certificates trust the fake's, with the Buffer key in a real Secret
// Service on a private bus. A SIGTERM (a logout, `systemctl stop`) while
// Buffer answers the first of two drafts stops the pass after it: that
// draft's record is written, the other reel waits for the next pass, and the
// process ends.
TEST(SchedulerProgram, ASigtermWhileBufferAnswersADraftStopsThePassAfterIt)
{
    TempHome home;
    CertificateMountNamespace isolated(HttpsTestServer::certificate());
    if (const std::optional<QString> reason = isolated.unavailable())
        GTEST_SKIP() << reason->toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
        GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    BufferFake buffer(QStringLiteral("buffer-key-7f3a"), 443);
    if (buffer.server().port() != 443)
        GTEST_SKIP() << "port 443 of this machine's loopback is taken or not allowed here";
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QProcessEnvironment environment = bareEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());

    // The keyring, unlocked with a throw-away password, holds the key.
    ASSERT_TRUE(startUnlockedKeyring(environment, bus.connect(), "kestova-test-keyring"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8()); // for this process's libsecret
    LibsecretBackend secrets(applicationId);
    Keychain vault(secrets);
    ASSERT_TRUE(vault.set(buffer.key(), QStringLiteral("buffer.apiKey")));

    // Two approved reels for one channel.
    buffer.addChannel({.id = QStringLiteral("c1"), .service = QStringLiteral("tiktok"), .name = QStringLiteral("One")});
    ASSERT_FALSE(AppState::shared().saveChannels({{QStringLiteral("c1"), QStringLiteral("tiktok"), QStringLiteral("One")}}));
    const QString state = AppState::shared().root;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const char *stem : {"rec/01_a", "rec/02_b"}) {
        writeFile(Workspace::root() + QStringLiteral("/output/") + QString::fromUtf8(stem) + QStringLiteral(".mp4"),
                  "bytes");
        writeFile(Workspace::root() + QStringLiteral("/output/") + QString::fromUtf8(stem) + QStringLiteral(".txt"),
                  stem);
    }
    LedgerFile::mutate(state, [&](ReelLedger &ledger) {
        ledger.approve(QStringLiteral("rec/01_a.mp4"), now.addSecs(-60));
        ledger.approve(QStringLiteral("rec/02_b.mp4"), now.addSecs(-30));
    });

    const QString hosts = home.path(QStringLiteral("hosts"));
    writeFile(hosts, "127.0.0.1 localhost api.buffer.com\n::1 localhost\n");
    isolated.bindOver(hosts, QStringLiteral("/etc/hosts"));
    buffer.holdNextCreate();
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(isolated.program(),
                  isolated.arguments(QStringLiteral(KESTOVA_APP_EXECUTABLE), {QStringLiteral("--run-scheduler")}));
    ASSERT_TRUE(program.waitForStarted(generousWaitMs));
    ASSERT_TRUE(waitFor([&] { return buffer.holding(); }, 60000)) << "no draft reached Buffer";
    ::kill(pid_t(program.processId()), SIGTERM);
    buffer.release();
    const bool ended = program.waitForFinished(generousWaitMs);
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    ASSERT_EQ(buffer.posts().size(), 1);
    const ReelLedger ledger = LedgerFile::load(state);
    const ChannelPost first = ledger.entry(QStringLiteral("rec/01_a.mp4")).posts.value(QStringLiteral("c1"));
    EXPECT_EQ(first.status, ChannelPost::Status::draft);
    EXPECT_EQ(first.postId, buffer.posts()[0].id);
    EXPECT_TRUE(ledger.entry(QStringLiteral("rec/02_b.mp4")).posts.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(readFile(state + QStringLiteral("/scheduler.log")))
                    .contains(QStringLiteral("pass stopped: drafts 1, waiting 1")));
}

// A render in progress when the program ends: the real build.py, ffmpeg
// and a queue saved with one first render.
class ProgramRender : public ::testing::Test
{
protected:
    // The program renders under `nice -n 15`, behind everything else: beside
    // four busy programs a core a reel took over 170 s. Two of these waits,
    // added up, stay under the rendering tests' limit.
    static constexpr int renderWaitMs = 570000;
    const QString stem = QStringLiteral("2026-03-05_1400");

    void SetUp() override
    {
        storeOnboardedDefaults(applicationId);

        const QString recording = Workspace::recordingsDir() + u'/' + stem + QStringLiteral(".mp4");
        ASSERT_TRUE(MediaFixtures::video(recording, 640, 360, 6));
        const QString job = ws.path(QStringLiteral("jobs/")) + stem;
        ASSERT_TRUE(QDir().mkpath(job));
        ASSERT_TRUE(QFile::link(recording, job + QStringLiteral("/src.mp4")));
        writeFile(job + QStringLiteral("/words_all.json"), R"({"words": []})");
        writeFile(job + QStringLiteral("/shortlist.json"),
                  R"({"clips": [{"id": "a", "title": "Whole reel", "spec": {"segs": [[0, 6]]}}]})");
        RenderQueueState queue;
        queue.importedChats = true;
        queue.enqueue(stem, {QStringLiteral("a")}, RenderSpec::Kind::Render, QDateTime::currentDateTimeUtc(),
                      QStringLiteral("batch"));
        ASSERT_FALSE(AppState::writePrivate(queue.encode(), queueFile()));
    }

    QString queueFile() const { return AppState::shared().root + QStringLiteral("/renderqueue.json"); }
    QString output() const { return ws.path(QStringLiteral("output/")) + stem; }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = bareEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    // The processes working for this workspace, from the process table:
    // build.py runs in it, its ffmpeg reads the recording's job folder.
    QStringList pipelineProcesses() const
    {
        QStringList found;
        const QByteArray root = ws.root().toUtf8();
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            if (pid.toInt() <= 0)
                continue;
            QByteArray command = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
            command.replace('\0', ' ');
            const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
            if (command.contains(root) || (!command.isEmpty() && cwd == ws.root()))
                found.append(pid + u' ' + QString::fromUtf8(command.trimmed()));
        }
        return found;
    }
    int builds() const
    {
        int count = 0;
        for (const QString &process : pipelineProcesses())
            count += process.contains(QStringLiteral("pipeline/build.py"));
        return count;
    }
    // How many ffmpeg runs are writing a temporary file of the reel.
    int encodings() const
    {
        int count = 0;
        for (const QFileInfo &part :
             QDir(output()).entryInfoList({QStringLiteral(".*.mp4.part")}, QDir::Hidden | QDir::Files))
            count += part.size() > 0;
        return count;
    }
    bool encoding() const { return encodings() > 0; }
    std::optional<RenderQueueState> savedQueue() const { return RenderQueueState::decode(readFile(queueFile())); }

    TestWorkspace ws;
};

TEST_F(ProgramRender, AQuitSignalStopsTheRenderWithTheProgram)
{
    Program program(environment());
    program.start();
    ASSERT_TRUE(waitFor([&] { return encoding(); }, renderWaitMs)) << program.log().toStdString();
    ASSERT_EQ(builds(), 1);

    program.signal(SIGTERM);
    EXPECT_EQ(program.finish(), 0);
    EXPECT_EQ(pipelineProcesses(), QStringList());
    EXPECT_TRUE(program.log().contains(QStringLiteral("quitting on SIGTERM")));
    EXPECT_TRUE(program.log().contains(QStringLiteral("Stopped the render of reel A of ") + stem))
        << program.log().toStdString();
    const auto queue = savedQueue();
    ASSERT_TRUE(queue);
    ASSERT_EQ(queue->jobs.size(), 1);
    EXPECT_EQ(queue->jobs.front().status, RenderQueueState::Status::Rendering); // queued again at the next start
    // The stopped build took its reel's lock file away with it.
    EXPECT_EQ(QDir(output()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(ProgramRender, AProgramKilledMidRenderAndStartedAgainMakesOneWholeReel)
{
    {
        Program killed(environment());
        killed.start();
        ASSERT_TRUE(waitFor([&] { return encoding(); }, renderWaitMs)) << killed.log().toStdString();
        killed.signal(SIGKILL);
        EXPECT_EQ(killed.finish(), -1);
    }
    Program again(environment());
    again.start();
    // The killed program's build may still be ending (its parent's death
    // stops it) while the new one starts: that one then waits for the reel's
    // lock, so at most one of them ever writes.
    int mostWriters = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            mostWriters = std::max(mostWriters, encodings());
            const auto queue = savedQueue();
            return queue && queue->jobs.isEmpty();
        },
        renderWaitMs))
        << again.log().toStdString();
    EXPECT_LE(mostWriters, 1) << "two builds of one reel wrote at once";

    const QString reel = output() + QStringLiteral("/A_whole-reel.mp4");
    // The reel alone: no part, and no lock file once no build holds it.
    EXPECT_EQ(QDir(output()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("A_whole-reel.mp4")});
    const std::optional<VideoProbe> probe = VideoMetadata::probe(reel);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->width, 1080);
    EXPECT_NEAR(probe->duration.value_or(0), 6.0, 0.2);

    again.signal(SIGTERM);
    EXPECT_EQ(again.finish(), 0);
    EXPECT_EQ(pipelineProcesses(), QStringList());
}

} // namespace
