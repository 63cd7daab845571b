// The real `kestova` on an X server (Xvfb), as a user sees it: run by the
// "ProgramWindowOnXvfb" test; skipped elsewhere.

#include "App/OfflineProgram.h"
#include "App/X11Windows.h"
#include "PrivateSessionBus.h"
#include "QtPrinters.h"
#include "State/Workspace.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

constexpr int generousWaitMs = 30000;
const QString title = QStringLiteral("Kestova Content System");

class ProgramWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb") || !x11.connected())
            GTEST_SKIP() << "needs an X server";
        ASSERT_FALSE(bus.address().isEmpty());
        // The Python environment is in place: the first-run check only
        // refreshes the workspace.
        writeFile(Workspace::root() + QStringLiteral("/pipeline/venv/.kestova-ready-2"), {});
    }
    void TearDown() override
    {
        for (QProcess *process : {&first, &second}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(generousWaitMs);
            }
        }
    }

    void start(QProcess &process, const QStringList &arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestova.shell.info=true"));
        process.setProcessEnvironment(environment);
        const QString executable = offlineProgram(home.path(QStringLiteral("program")));
        ASSERT_FALSE(executable.isEmpty());
        process.start(executable, arguments);
        ASSERT_TRUE(process.waitForStarted(generousWaitMs));
    }
    bool waitForLog(QProcess &process, const QString &text)
    {
        return waitFor([&] {
            log += QString::fromUtf8(process.readAllStandardError());
            return log.contains(text);
        });
    }
    void activate()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("com.veltrano.kestovacontent"), QStringLiteral("/com/veltrano/kestovacontent"),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
        call.setArguments({QVariantMap()});
        ASSERT_EQ(bus.connect().call(call, QDBus::Block, generousWaitMs).type(), QDBusMessage::ReplyMessage);
    }
    QString savePng(xcb_window_t window, const QString &name)
    {
        const QString folder = qEnvironmentVariable("KESTOVA_TEST_OUTPUT", QDir::tempPath());
        QDir().mkpath(folder);
        const QString path = folder + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(window).save(path));
        return path;
    }

    TempHome home;
    PrivateSessionBus bus;
    X11Windows x11;
    QProcess first;
    QProcess second;
    QString log;
};

TEST_F(ProgramWindow, TheWindowMapsAtItsSizeAndAReopenBringsBackTheSameOne)
{
    start(first);
    ASSERT_TRUE(waitFor([&] { return x11.mapped(title).size() == 1; }));
    const X11Windows::Window window = x11.mapped(title).constFirst();
    EXPECT_EQ(window.geometry.size(), QSize(1440, 900));
    // The picture once the first frame is drawn: more than one colour.
    ASSERT_TRUE(waitForLog(first, QStringLiteral("main window shown")));
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.id).toImage();
        return shot.pixel(0, 0) != shot.pixel(shot.width() / 2, shot.height() / 2);
    }));
    std::cout << "window picture: " << savePng(window.id, QStringLiteral("kestova-main-window")).toStdString() << '\n';

    // The user makes it smaller, then uses the title bar's close button:
    // the window goes, the program stays.
    x11.resize(window.id, 1000, 800);
    ASSERT_TRUE(waitFor([&] { return x11.mapped(title).constFirst().geometry.size() == QSize(1000, 800); }));
    // The program gets the new size before the close: X delivers in order.
    x11.requestClose(window.id);
    ASSERT_TRUE(waitFor([&] { return x11.mapped(title).isEmpty(); }));
    EXPECT_EQ(first.state(), QProcess::Running);

    // Starting it again brings back that same window (at the size the user
    // left it), not a new one.
    start(second);
    ASSERT_TRUE(second.waitForFinished(generousWaitMs));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return x11.mapped(title).size() == 1; }));
    EXPECT_EQ(x11.mapped(title).constFirst().geometry.size(), QSize(1000, 800));
}

TEST_F(ProgramWindow, ABackgroundStartShowsNothingUntilItIsActivated)
{
    start(first, {QStringLiteral("--background")});
    ASSERT_TRUE(waitForLog(first, QStringLiteral("started in the background")));
    // The start-up task runs without a frame drawn: the update check (there
    // is no network here) among it.
    EXPECT_TRUE(waitForLog(first, QStringLiteral("update check failed:")));
    EXPECT_TRUE(x11.mapped(title).isEmpty());

    activate();
    ASSERT_TRUE(waitFor([&] { return x11.mapped(title).size() == 1; }));
    EXPECT_EQ(x11.mapped(title).constFirst().geometry.size(), QSize(1440, 900));
}

} // namespace
