#include "App/AppShell.h"

#include "App/AppContext.h"
#include "App/AppLaunch.h"
#include "App/ApplicationService.h"
#include "BackgroundLaunch.h"
#include "State/AppSupport.h"
#include "State/Updates.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace {
Q_LOGGING_CATEGORY(lcShell, "kestova.shell")
}

namespace AppShell {

int run(int &argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kestova"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kestova Content System"));
    QGuiApplication::setApplicationVersion(Updates::currentVersion());
    QGuiApplication::setDesktopFileName(QString::fromUtf16(ApplicationService::applicationId));
    // The program keeps working (and its timers running) without a window.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    const bool background = BackgroundLaunch::isBackground(QCoreApplication::arguments());
    ApplicationService service(QDBusConnection::sessionBus(),
                               QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (service.claim() == ApplicationService::Claim::alreadyRunning) {
        if (!background && !service.activateRunning())
            qCInfo(lcShell) << "Kestova is already running.";
        return 0;
    }

    AppSupport::migrateIfNeeded();
    AppContext context(background, QGuiApplication::applicationVersion(), QCoreApplication::applicationDirPath());
    QObject::connect(&service, &ApplicationService::activated, &context, [] { qCInfo(lcShell) << "activated"; });
    context.launch().launchFinished();
    qCInfo(lcShell) << (background ? "started in the background" : "started");
    return application.exec();
}

} // namespace AppShell
