// Self-update as a user sees it, on an X server (Xvfb): the main window's
// banner through a whole update from the test server, and the helper
// reopening a real installed `kestova`. Run by the "UpdateOnXvfb" test;
// skipped elsewhere.

#include "App/AppContext.h"
#include "App/FinishedWizard.h"
#include "App/X11Windows.h"
#include "PrivateSessionBus.h"
#include "ProgramFolder.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "ScopedVariable.h"
#include "State/WorkspaceSetupRunner.h"
#include "Updates/ReleaseFixture.h"
#include "WaitFor.h"
#include "WaitForFrame.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QMutex>
#include <QPixmap>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>
#include <signal.h>

namespace {

constexpr int generousWaitMs = 60000;

class UpdateWindow : public ReleaseFixture::Fixture
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb") || !x11.connected())
            GTEST_SKIP() << "needs an X server";
        finishWizard();
        standIn.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        ASSERT_TRUE(standIn.waitForStarted());
    }
    void TearDown() override
    {
        standIn.kill();
        standIn.waitForFinished();
        ReleaseFixture::Fixture::TearDown();
    }

    // The manifest of `made` at /version.json, its archive at its address
    // (or `archiveReply` when set).
    void publish(const AppUpdate::Release &made)
    {
        const QByteArray manifest = QJsonDocument(made.toJson()).toJson();
        const HttpsTestServer::Reply file = archive(made);
        const QByteArray path = QUrl(made.url).path().toUtf8();
        server.setHandler([manifest, file, path, this](const HttpsTestServer::Request &request) {
            if (request.path() == "/version.json")
                return HttpsTestServer::reply(200, manifest);
            if (request.path() == path) {
                QMutexLocker lock(&answers);
                return archiveReplies.isEmpty() ? file : archiveReplies.takeFirst();
            }
            return HttpsTestServer::reply(404);
        });
    }
    // The engine of this machine, but for the test's hosts, key and
    // folders; the program it replaces is the stand-in.
    std::shared_ptr<LiveUpdateEngine> engine()
    {
        LiveUpdateEngine::Config made = config();
        made.pid = standIn.processId();
        return std::make_shared<LiveUpdateEngine>(made);
    }
    static QString savePng(const QImage &image, const QString &name)
    {
        const QString folder = qEnvironmentVariable("KESTOVA_TEST_OUTPUT", QDir::tempPath());
        QDir().mkpath(folder);
        const QString path = folder + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
        std::cout << "window picture: " << path.toStdString() << '\n';
        return path;
    }

    X11Windows x11;
    QProcess standIn; // the program that is being replaced
    QMutex answers;
    QList<HttpsTestServer::Reply> archiveReplies;
};

// Check, offer, wait for a recording, fail, try again, download, prepare,
// relaunch: each phase in the real main window; then the stand-in program
// quits and the helper puts the new program in place and reopens it.
TEST_F(UpdateWindow, TheBannerThroughAWholeUpdate)
{
    ReleaseFixture::smallProgram(programFolder, QStringLiteral("1.0"));
    release(programFolder, QStringLiteral("1.0"));
    const QString newer = home.path(QStringLiteral("build/Kestova Content System"));
    // Large enough that checking it takes a moment the picture can catch.
    ReleaseFixture::smallProgram(newer, QStringLiteral("1.4"), 200LL * 1024 * 1024);
    AppUpdate::Release made = release(newer, QStringLiteral("1.4"));
    made.notes = QStringLiteral("Exports are twice as fast, and posts keep their pictures.");
    publish(made);
    const ScopedVariable relaunched("KESTOVA_TEST_RELAUNCHED",
                                    QFile::encodeName(home.path(QStringLiteral("relaunched.txt"))));

    WorkspaceSetupRunner setup{[](const Workspace::SetupProgress &) { return std::optional<Workspace::SetupError>{}; }};
    AppContext context{false, QStringLiteral("1.0"), QCoreApplication::applicationDirPath(), setup, engine()};
    QmlView view;
    QQmlComponent component(&view.engine());
    component.setData("import Kestova\nMain {}\n", QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    window->show();
    UpdateCenter &center = context.updates();
    const auto shot = [&](UpdateCenter::Phase phase, const char *name) {
        ASSERT_TRUE(waitFor([&] { return center.phase() == phase; }, generousWaitMs))
            << name << ": " << int(center.phase());
        ASSERT_TRUE(waitForFrame(*window)) << name; // the frame after the change
        savePng(window->grabWindow(), QStringLiteral("update-window-") + QString::fromUtf8(name));
    };

    context.commands().checkForUpdates();
    shot(UpdateCenter::Phase::Available, "available");

    const QString capture = home.videos() + QStringLiteral("/Kestova/2026-03-05_0900.mov");
    writeFile(capture, "capture");
    center.installNow();
    shot(UpdateCenter::Phase::WaitingForJob, "waiting");
    center.cancelWaiting();
    QFile::remove(capture);

    {
        QMutexLocker lock(&answers);
        archiveReplies.append(HttpsTestServer::reply(503));
        HttpsTestServer::Reply slow = archive(made);
        slow.delayMs = 1500;
        archiveReplies.append(slow);
    }
    center.installNow();
    shot(UpdateCenter::Phase::Failed, "failed");
    EXPECT_EQ(center.message(), QStringLiteral("The download failed (HTTP 503)."));
    center.installNow(); // "Try again"
    shot(UpdateCenter::Phase::Downloading, "downloading");
    shot(UpdateCenter::Phase::Preparing, "preparing");
    shot(UpdateCenter::Phase::Relaunching, "relaunching");

    // The helper waits for the stand-in; the stand-in quits.
    const QString log = config().log;
    ASSERT_TRUE(
        waitFor([&] { return readFile(log).contains("waiting for pid " + QByteArray::number(standIn.processId())); }));
    EXPECT_EQ(ProgramFolder::readInfo(programFolder)->version, QStringLiteral("1.0"));
    ::kill(static_cast<pid_t>(standIn.processId()), SIGTERM);
    ASSERT_TRUE(
        waitFor([&] { return readFile(home.path(QStringLiteral("relaunched.txt"))) == "1.4\n"; }, generousWaitMs));
    EXPECT_EQ(ProgramFolder::readInfo(programFolder)->version, QStringLiteral("1.4"));
    EXPECT_TRUE(readFile(log).endsWith("installed; relaunching " + QFile::encodeName(programFolder) + '\n'));
    // The recorder's start and Qt's sound output need a user service manager
    // and a sound server this test does not run; anything else is a fault.
    view.expectNoWarnings({QStringLiteral("Recorder: "), QStringLiteral("PulseAudioService: ")});
}

// The helper reopens a real installed `kestova`, which shows its window.
TEST_F(UpdateWindow, TheHelperReopensAnInstalledKestova)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QString built = home.path(QStringLiteral("build/Kestova Content System"));
    ReleaseFixture::installBuild(built);
    QDir().mkpath(home.path(QStringLiteral("Programs")));
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), built, programFolder});
    ASSERT_TRUE(copy.waitForFinished(generousWaitMs));
    release(programFolder, QStringLiteral("1.0"));
    const AppUpdate::Release made = release(built, QStringLiteral("1.4"));
    server.enqueue(archive(made));

    std::shared_ptr<LiveUpdateEngine> updates = engine();
    const std::variant<QString, AppUpdate::Failure> staged =
        QtConcurrent::run([&] { return updates->prepare(made, QUrl(made.url), {}); }).result();
    ASSERT_TRUE(std::holds_alternative<QString>(staged))
        << std::get<AppUpdate::Failure>(staged).description().toStdString();

    // What the reopened program inherits from the helper, as from the
    // program that started it.
    const ScopedVariable platform("QT_QPA_PLATFORM", "xcb");
    const ScopedVariable session("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    ASSERT_EQ(updates->launchHelper(std::get<QString>(staged)), std::nullopt);
    ::kill(static_cast<pid_t>(standIn.processId()), SIGTERM);

    const QString title = QStringLiteral("Kestova Content System");
    const bool shown = waitFor([&] { return x11.mapped(title).size() == 1; }, generousWaitMs);
    QDBusConnection client = bus.connect();
    const auto reopened = [&] {
        return client.interface()->servicePid(QStringLiteral("com.veltrano.kestovacontent")).value();
    };
    const auto cleanUp = qScopeGuard([&] {
        if (const uint pid = reopened())
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    });
    ASSERT_TRUE(shown) << readFile(config().log).toStdString();
    EXPECT_EQ(ProgramFolder::readInfo(programFolder)->version, QStringLiteral("1.4"));
    EXPECT_EQ(ProgramFolder::checkSignature(programFolder, signer.publicKey), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return reopened() != 0; }));
    // Its first frame drawn: more than one colour.
    QImage shot;
    ASSERT_TRUE(waitFor([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(x11.mapped(title).constFirst().id).toImage();
        return shot.pixel(0, 0) != shot.pixel(shot.width() / 2, shot.height() / 2);
    }));
    savePng(shot, QStringLiteral("update-reopened-kestova"));
}

} // namespace
