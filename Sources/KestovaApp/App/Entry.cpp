#include "App/Entry.h"

#include "App/AppShell.h"
#include "App/QuitSignals.h"
#include "Net/HttpClient.h"
#include "Scheduler/HeadlessScheduler.h"
#include "Scheduler/SchedulerSelfTest.h"
#include "State/AppSupport.h"
#include "UserEnvironment.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

QStringList arguments(int argc, char **argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

// QCoreApplication only: no display, no bus name, no Model.
int runHeadless(Entry::LaunchMode mode, int &argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The windowed start's name, so both find the same folders.
    QCoreApplication::setApplicationName(QStringLiteral("kestova"));
    AppSupport::migrateIfNeeded();
    if (mode == Entry::LaunchMode::schedulerSelfTest) {
        QTimer::singleShot(0, &application, [] { QCoreApplication::exit(SchedulerSelfTest::run()); });
        return application.exec();
    }
    // A stop (logout, `systemctl stop`, the timer's own) ends the pass after
    // its current item, and no network wait holds the way out.
    const auto pace = std::make_shared<PassPace>();
    const QuitSignals quitSignals([pace] {
        pace->stop();
        HttpClient::shared().quit();
    });
    QTimer::singleShot(0, &application, [pace] { QCoreApplication::exit(HeadlessScheduler::run(pace)); });
    return application.exec();
}

} // namespace

namespace Entry {

LaunchMode mode(const QStringList &arguments)
{
    if (arguments.contains(QStringLiteral("--scheduler-selftest")))
        return LaunchMode::schedulerSelfTest;
    if (arguments.contains(QStringLiteral("--run-scheduler")))
        return LaunchMode::schedulerPass;
    return LaunchMode::windowed;
}

void chooseQtSettings()
{
    const std::pair<const char *, QByteArray> settings[] = {
        {"QT_MEDIA_BACKEND", QByteArrayLiteral("ffmpeg")},
        {"QSG_ATLAS_WIDTH", QByteArrayLiteral("512")},
        {"QSG_ATLAS_HEIGHT", QByteArrayLiteral("512")},
    };
    for (const auto &[name, value] : settings) {
        if (qEnvironmentVariableIsEmpty(name))
            KVSupport::UserEnvironment::setForThisProgram(name, value);
    }
}

int main(int argc, char **argv)
{
    chooseQtSettings();
    const LaunchMode launchMode = mode(arguments(argc, argv));
    if (launchMode == LaunchMode::windowed)
        return AppShell::run(argc, argv);
    return runHeadless(launchMode, argc, argv);
}

} // namespace Entry
