#include "Platform/MicActivityMonitor.h"
#include "Platform/MicrophoneUsers.h"

#include "ChildProcess.h"
#include "QtPrinters.h"
#include "ScopedVariable.h"
#include "SoundServer.h"
#include "TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

QString executableName(qint32 pid)
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
}

const MicUser *userWithPid(const QList<MicUser> &users, qint32 pid)
{
    for (const MicUser &user : users)
        if (user.pid == pid)
            return &user;
    return nullptr;
}

// A private sound server with a null sink; parecord on its monitor source
// stands in for a call application recording from the microphone.
class PulseServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!SoundServer::installed() || QStandardPaths::findExecutable(QStringLiteral("parecord")).isEmpty())
            GTEST_SKIP() << "pulseaudio is not installed";
        ASSERT_TRUE(server.start(home.path(QString()))) << server.errors().constData();
        pulseServer = std::make_unique<ScopedVariable>("PULSE_SERVER", server.address().toUtf8());
    }

    bool startRecording(ChildProcess &recorder)
    {
        return recorder.start(QStringLiteral("parecord"),
                              {QStringLiteral("--device=kestova_test.monitor"), QStringLiteral("/dev/null")});
    }

    TempHome home;
    SoundServer server;
    std::unique_ptr<ScopedVariable> pulseServer;
};

TEST_F(PulseServerTest, ListsARecordingProcessAndReportsTheChange)
{
    MicActivityMonitor monitor;
    int changes = 0;
    monitor.onChange = [&] { ++changes; };
    monitor.start();
    monitor.start(); // a second start changes nothing
    EXPECT_TRUE(monitor.snapshot().isEmpty());
    // A second monitor that keeps running shows when the server has told
    // of a change.
    MicActivityMonitor witness;
    int witnessed = 0;
    witness.onChange = [&] { ++witnessed; };
    witness.start();
    // Both subscribed before the recording starts: a start whose request the
    // busy server did not answer in time is renewed by the monitor's next
    // look, and the server answers that look after the renewal.
    for (MicActivityMonitor *subscribed : {&monitor, &witness})
        ASSERT_TRUE(QTest::qWaitFor([&] { return subscribed->answeredSnapshot().has_value(); }, 30000));

    ChildProcess recorder;
    ASSERT_TRUE(startRecording(recorder));
    const qint32 pid = recorder.pid();
    ASSERT_TRUE(QTest::qWaitFor([&] { return userWithPid(monitor.snapshot(), pid) != nullptr; }, 30000))
        << recorder.process().readAllStandardError().constData();
    const MicUser user = *userWithPid(monitor.snapshot(), pid);
    EXPECT_EQ(user.bundleID, executableName(pid)); // parecord is pacat under another name
    EXPECT_FALSE(user.bundleID.isEmpty());
    EXPECT_EQ(user.windowTitles, std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes > 0 && witnessed > 0; }, 30000));
    EXPECT_EQ(userWithPid(monitor.snapshot(), qint32(QCoreApplication::applicationPid())), nullptr);

    // The recorder's own process never counts.
    monitor.ownPID = pid;
    EXPECT_EQ(userWithPid(monitor.snapshot(), pid), nullptr);
    monitor.ownPID = qint32(QCoreApplication::applicationPid());

    // Stopped: no more change calls; the snapshot still answers.
    monitor.stop();
    const int before = changes;
    const int witnessedBefore = witnessed;
    recorder.stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return witnessed > witnessedBefore && userWithPid(monitor.snapshot(), pid) == nullptr; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, before);
}

// A server that stopped answering gives no answer, not an empty list.
TEST_F(PulseServerTest, AStoppedServerGivesNoAnswerInBoundedTime)
{
    MicActivityMonitor monitor;
    ASSERT_EQ(monitor.answeredSnapshot(), QList<MicUser>());
    ASSERT_EQ(::kill(pid_t(server.pid()), SIGSTOP), 0);
    EXPECT_EQ(monitor.answeredSnapshot(), std::nullopt);
    ::kill(pid_t(server.pid()), SIGCONT);
    EXPECT_EQ(monitor.answeredSnapshot(), QList<MicUser>()) << "answers again once the server runs";
}

// The model's view: answers at once from the last look, and a look the
// stopped server never answers changes nothing, so a call in progress does
// not seem to end.
TEST_F(PulseServerTest, LiveUsersKeepTheLastAnswerWhileTheServerHangs)
{
    LiveMicrophoneUsers users;
    int changes = 0;
    users.onChange = [&] { ++changes; };
    users.isOwnCaptureRunning = [] { return false; };
    users.start();
    ChildProcess recorder;
    ASSERT_TRUE(startRecording(recorder));
    const qint32 pid = recorder.pid();
    ASSERT_TRUE(QTest::qWaitFor([&] { return userWithPid(users.snapshot(), pid) != nullptr; }, 30000));
    EXPECT_GT(changes, 0);

    ASSERT_EQ(::kill(pid_t(server.pid()), SIGSTOP), 0);
    const int before = changes;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !users.isLooking(); }, 30000));
    // This call starts a look that cannot be answered and still returns the
    // last list; once that look has given up, nothing was announced.
    EXPECT_NE(userWithPid(users.snapshot(), pid), nullptr);
    ASSERT_TRUE(users.isLooking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !users.isLooking(); }, 30000));
    EXPECT_NE(userWithPid(users.snapshot(), pid), nullptr);
    EXPECT_EQ(changes, before);
    ::kill(pid_t(server.pid()), SIGCONT);
    recorder.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return userWithPid(users.snapshot(), pid) == nullptr; }, 30000));
}

TEST(MicActivityMonitorWithoutServer, GivesAnEmptySnapshot)
{
    TempHome home;
    ScopedVariable nowhere("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(home.path(QStringLiteral("none"))));
    MicActivityMonitor monitor;
    monitor.start();
    EXPECT_TRUE(monitor.snapshot().isEmpty());
    EXPECT_EQ(monitor.answeredSnapshot(), QList<MicUser>()) << "no server is an answer: nobody records";
}

// An X server of the test's own, without a window manager.
class X11TitlesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(xserver.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                           QStringLiteral("-nolisten"), QStringLiteral("tcp")}));
        const QByteArray number = xserver.firstLine();
        ASSERT_FALSE(number.isEmpty()) << xserver.process().readAllStandardError().constData();
        display = ':' + number;
        connection = xcb_connect(display.constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(connection));
    }
    void TearDown() override
    {
        if (connection)
            xcb_disconnect(connection);
    }

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    void addWindow(qint32 pid, const QByteArray &title)
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const uint32_t pidValue = uint32_t(pid);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pidValue);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            uint32_t(title.size()), title.constData());
        xcb_map_window(connection, window);
        xcb_flush(connection);
    }

    ChildProcess xserver;
    QByteArray display;
    xcb_connection_t *connection = nullptr;
};

TEST_F(X11TitlesTest, BrowserFamilyWindowTitlesComeFromTheDisplay)
{
    // A process whose executable is called "firefox" stands in for the browser.
    TempHome home;
    const QString browser = home.path(QStringLiteral("firefox"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), browser));
    ASSERT_TRUE(QFile::setPermissions(browser, QFile::ReadOwner | QFile::ExeOwner));
    ChildProcess child;
    ASSERT_TRUE(child.start(browser, {QStringLiteral("600")}));

    addWindow(child.pid(), QByteArray("Meet - abc-defg-hij"));
    addWindow(child.pid(), QByteArray()); // no title: left out
    addWindow(qint32(QCoreApplication::applicationPid()), QByteArray("Some other program"));
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    MicActivityMonitor monitor(display);
    const QStringList expected{QStringLiteral("Meet - abc-defg-hij")};
    EXPECT_EQ(monitor.windowTitles(QStringLiteral("firefox")), expected);
    EXPECT_EQ(monitor.windowTitles(QStringLiteral("org.mozilla.firefox")), expected) << "same family";
    EXPECT_EQ(monitor.windowTitles(QStringLiteral("google-chrome")), QStringList()) << "readable, none match";
    EXPECT_EQ(monitor.windowTitles(QStringLiteral("no.such.app")), std::nullopt);
}

TEST(X11Titles, AbsentWhenNoDisplayAnswers)
{
    MicActivityMonitor unreachable(QByteArray(":65431"));
    EXPECT_EQ(unreachable.windowTitles(QStringLiteral("firefox")), std::nullopt);

    ScopedVariable wayland("XDG_SESSION_TYPE", "wayland");
    MicActivityMonitor onWayland;
    EXPECT_EQ(onWayland.windowTitles(QStringLiteral("firefox")), std::nullopt);
}

} // namespace
