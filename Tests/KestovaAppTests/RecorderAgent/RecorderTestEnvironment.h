#pragma once

#include "RecorderAgent/FakeRunningApplications.h"
#include "RecorderAgent/RecorderEnvironment.h"
#include "RecorderAgent/SystemctlStandIn.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <memory>

// The recorder control's world inside a temporary home: the stand-in for
// systemctl, the given process lookup, short waits.
inline RecorderEnvironment recorderTestEnvironment(const TempHome &home, const SystemctlStandIn &systemctl,
                                                   std::shared_ptr<const RunningApplications> apps)
{
    RecorderEnvironment environment;
    environment.version = QStringLiteral("1.0");
    environment.systemctl = systemctl.path();
    environment.dataBase = home.dataHome();
    environment.configHome = home.configHome();
    environment.recordingsDir = home.videos() + QStringLiteral("/Kestova");
    environment.legacyRecordingsDir = home.videos() + QStringLiteral("/TarvelRecorder");
    environment.workspaceRoot = home.dataHome() + QStringLiteral("/Kestova Content System/workspace");
    environment.stateRoot = home.dataHome() + QStringLiteral("/Kestova Content System/state");
    environment.apps = std::move(apps);
    environment.timings.bootstrapRetryPause = std::chrono::milliseconds(5);
    environment.timings.stopPollPause = std::chrono::milliseconds(5);
    environment.timings.quitWait = std::chrono::milliseconds(300);
    environment.timings.kickstartSettle = std::chrono::milliseconds(10);
    return environment;
}
