#include "Scheduler/SchedulerAgent.h"

#include "Ledger/SchedulerLog.h"
#include "RecorderAgent/RecorderEnvironment.h"
#include "RecorderAgent/UnitFile.h"
#include "RecorderAgent/UserSystemctl.h"
#include "State/AppState.h"
#include "State/Workspace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>

namespace SchedulerAgent {

QString label()
{
    return RecorderEnvironment::contentId + QStringLiteral(".scheduler");
}

QString serviceName()
{
    return label() + QStringLiteral(".service");
}

QString timerName()
{
    return label() + QStringLiteral(".timer");
}

QString serviceText(const QString &executable)
{
    return QStringLiteral("[Unit]\n"
                          "Description=Kestova scheduler pass\n"
                          "\n"
                          "[Service]\n"
                          "Type=oneshot\n"
                          "ExecStart=%1 --run-scheduler\n"
                          "Nice=10\n"
                          "IOSchedulingClass=idle\n")
        .arg(UnitFile::quoted(executable));
}

QString timerText()
{
    // No run when the timer is loaded: the first pass comes 8 hours later.
    return QStringLiteral("[Unit]\n"
                          "Description=Kestova scheduler, 3 times a day\n"
                          "\n"
                          "[Timer]\n"
                          "OnActiveSec=28800\n"
                          "OnUnitActiveSec=28800\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=default.target\n");
}

Environment standard()
{
    Environment environment;
    if (Workspace::resourceBundle())
        environment.executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    environment.unitFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
    environment.stateRoot = AppState::shared().root;
    return environment;
}

void ensure(const Environment &environment)
{
    if (environment.executable.isEmpty())
        return;
    const QString service = environment.unitFolder + u'/' + serviceName();
    const QString timer = environment.unitFolder + u'/' + timerName();
    const QString wantedService = serviceText(environment.executable);
    const QString wantedTimer = timerText();
    bool changed = false;
    for (const auto &[path, text] : {std::pair{service, wantedService}, std::pair{timer, wantedTimer}}) {
        if (UnitFile::isCurrent(path, text))
            continue;
        if (const std::optional<QString> error = UnitFile::write(path, text)) {
            SchedulerLog::append(QStringLiteral("[app] agent plist write failed: ") + *error, environment.stateRoot);
            return;
        }
        changed = true;
    }
    const UserSystemctl systemctl(environment.systemctl);
    const bool loaded = systemctl.isLoaded(timerName());
    if (loaded && !changed)
        return;
    if (loaded)
        systemctl.call({QStringLiteral("disable"), QStringLiteral("--now"), timerName()});
    systemctl.call({QStringLiteral("daemon-reload")});
    const CommandRunner::Result enabled = systemctl.call(
        {QStringLiteral("enable"), QStringLiteral("--now"), timerName()}, CommandRunner::ErrorOutput::Joined);
    if (!enabled.succeeded())
        SchedulerLog::append(QStringLiteral("[app] agent bootstrap failed (%1): %2")
                                 .arg(QString::number(enabled.status), enabled.output),
                             environment.stateRoot);
}

void ensure()
{
    // One at a time: start-up asks twice, and two runs must not interleave
    // their writes and systemctl calls.
    static QThreadPool worker;
    worker.setMaxThreadCount(1);
    const Environment environment = standard();
    worker.start([environment] { ensure(environment); });
}

QString statusText(const Environment &environment)
{
    if (environment.executable.isEmpty())
        return QStringLiteral("Not available in this build");
    return UserSystemctl(environment.systemctl).isLoaded(timerName())
               ? QStringLiteral("On — runs 3 times a day while the app is closed")
               : QStringLiteral("Off");
}

} // namespace SchedulerAgent
