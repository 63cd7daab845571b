#include "App/AppShell.h"

#include "App/AppContext.h"
#include "App/AppLaunch.h"
#include "App/ApplicationService.h"
#include "App/GraphicsDiskCache.h"
#include "App/GraphicsWarmUp.h"
#include "App/LibraryWarmUp.h"
#include "App/MainWindows.h"
#include "App/QuitSignals.h"
#include "BackgroundLaunch.h"
#include "Library/RecordingStore.h"
#include "Net/HttpClient.h"
#include "Rendering/RenderQueueRunner.h"
#include "Scheduler/AutoSchedulerRunner.h"
#include "State/AppSupport.h"
#include "State/AppVersion.h"
#include "State/ProcessRunner.h"
#include "State/Workspace.h"
#include "State/WorkspaceSetupRunner.h"
#include "UserDefaults.h"
#include "Views/Brand/BrandFonts.h"
#include "Views/Brand/KeyboardInput.h"
#include "Views/Brand/ViewImages.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(lcShell, "kestova.shell")

const QUrl mainWindow(QStringLiteral("qrc:/qt-project.org/imports/Kestova/qml/Main.qml"));

// Brings the main window forward, opening a new one when there is none.
void showMainWindow(QQmlApplicationEngine &engine)
{
    if (!MainWindows::reopen()) {
        engine.load(mainWindow);
        if (!MainWindows::reopen()) {
            qCWarning(lcShell) << "the main window could not be opened";
            return;
        }
    }
    qCInfo(lcShell) << "main window shown";
}

} // namespace

namespace AppShell {

int run(int &argc, char **argv)
{
    // Before the application object, which loads the graphics driver.
    GraphicsDiskCache::prepare();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kestova"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kestova Content System"));
    QGuiApplication::setApplicationVersion(AppVersion::current());
    QGuiApplication::setDesktopFileName(QString::fromUtf16(ApplicationService::applicationId));
    // The program keeps working (and its timers running) without a window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const QuitSignals quitSignals;

    const bool background = BackgroundLaunch::isBackground(QCoreApplication::arguments());
    ApplicationService service(QDBusConnection::sessionBus(),
                               QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (service.claim() == ApplicationService::Claim::alreadyRunning) {
        if (!background && !service.activateRunning())
            qCInfo(lcShell) << "Kestova is already running.";
        return 0;
    }
    GraphicsWarmUp graphics;

    AppSupport::migrateIfNeeded();
    registerFonts(QCoreApplication::applicationDirPath());
    AppContext context(background, QGuiApplication::applicationVersion(), QCoreApplication::applicationDirPath(),
                       WorkspaceSetupRunner::shared());
    context.launch().launchFinished();

    // The window is made hidden; a background start leaves it so until the
    // program is activated (a start from the menu, the recorder, a second
    // `kestova`). Nothing hides or reopens it by itself.
    // Every view names its own controls' style; this one is for what Qt
    // draws with its own controls where the desktop offers no dialog (the
    // file chooser on a plain X session): the basic style paints that
    // dialog's path bar white whatever the window's palette says, Fusion
    // takes all of its colours from it.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    // Text drawn from the font's own hinted glyphs, as the desktop's other
    // programs draw it. The window scales no text, so Qt Quick's default
    // (glyph outlines turned into distance fields) bought nothing but its
    // cost: every glyph's field made on the render thread before the first
    // frame.
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    QQmlApplicationEngine engine;
    loadMainWindow(engine, context);
    QObject::connect(&service, &ApplicationService::activated, &context, [&engine] {
        qCInfo(lcShell) << "activated";
        showMainWindow(engine);
    });
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    // The window's own context keeps the driver loaded from its first frame on.
    if (window) {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &context, [&graphics] { graphics.release(); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    if (!BackgroundLaunch::hideWindowAtLaunch(background)) {
        showMainWindow(engine);
        LibraryWarmUp::start(window);
    }
    qCInfo(lcShell) << (background ? "started in the background" : "started");
    const int status = application.exec();
    // A running scheduler pass stops after its current item, and no network
    // wait may hold the way out (only a pass's Buffer write in flight ends
    // at its answer or deadline, so that its outcome is recorded).
    if (AutoSchedulerRunner *runner = AutoSchedulerRunner::shared())
        runner->stop();
    HttpClient::shared().quit();
    // The program's children end with it; a render cut short is queued
    // again at the next start.
    ProcessRunner::stopAll();
    RenderQueueRunner::shared().stop();
    // Choices kept for the session over a preferences folder that could
    // not be written go into it now where it can be (given back meanwhile).
    UserDefaults::writeAllKept();
    return status;
}

void registerFonts(const QString &executableDir)
{
    // Without a bundle the registration logs that it uses the system fonts.
    const std::optional<QString> bundle = Workspace::resourceBundle(executableDir);
    BrandFonts::registerFonts(bundle ? *bundle + QStringLiteral("/fonts") : QString());
}

void loadMainWindow(QQmlApplicationEngine &engine, AppContext &context)
{
    // Watching the input before the window shows: the engine makes it only
    // when a ring is first due, and a click before that went unseen, so that
    // the ring the click's control took stayed on it.
    KeyboardInput::create(&engine, &engine);
    ViewImages::install(
        engine,
        {.recordings = &context.store(), .workspace = Workspace::root(), .posters = context.store().thumbsDir()});
    engine.load(mainWindow);
}

} // namespace AppShell
