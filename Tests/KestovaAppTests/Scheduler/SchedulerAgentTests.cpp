#include "Scheduler/SchedulerAgent.h"

#include "QtPrinters.h"
#include "RecorderAgent/SystemctlStandIn.h"
#include "RecorderAgent/UnitFile.h"
#include "TestFiles.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString show = QStringLiteral(
    "show --property=LoadState,UnitFileState,ActiveState,MainPID com.veltrano.kestovacontent.scheduler.timer");
const QString reload = QStringLiteral("daemon-reload");
const QString enable = QStringLiteral("enable --now com.veltrano.kestovacontent.scheduler.timer");
const QString disable = QStringLiteral("disable --now com.veltrano.kestovacontent.scheduler.timer");

struct AgentWorld
{
    QTemporaryDir dir;
    SystemctlStandIn systemctl;
    SchedulerAgent::Environment environment{dir.filePath(QStringLiteral("My Apps/kestova")),
                                            dir.filePath(QStringLiteral("config/systemd/user")), systemctl.path(),
                                            dir.filePath(QStringLiteral("state"))};

    QString service() const
    {
        return environment.unitFolder + QStringLiteral("/com.veltrano.kestovacontent.scheduler.service");
    }
    QString timer() const
    {
        return environment.unitFolder + QStringLiteral("/com.veltrano.kestovacontent.scheduler.timer");
    }
    UnitFile::Settings settings(const QString &path) const
    {
        return UnitFile::parse(QString::fromUtf8(readFile(path)));
    }
    QByteArray log() const { return readFile(environment.stateRoot + QStringLiteral("/scheduler.log")); }
};

TEST(SchedulerAgent, InstallsBothUnitsAndEnablesTheTimer)
{
    AgentWorld world;
    EXPECT_EQ(SchedulerAgent::statusText(world.environment), QStringLiteral("Off"));
    world.systemctl.clearCalls();
    SchedulerAgent::ensure(world.environment);

    const UnitFile::Settings service = world.settings(world.service());
    EXPECT_EQ(service.value(QStringLiteral("Service.Type")), QStringList{QStringLiteral("oneshot")});
    EXPECT_EQ(service.value(QStringLiteral("Service.ExecStart")),
              QStringList{u'"' + world.environment.executable + QStringLiteral("\" --run-scheduler")});
    EXPECT_EQ(service.value(QStringLiteral("Service.Nice")), QStringList{QStringLiteral("10")});
    EXPECT_EQ(service.value(QStringLiteral("Service.IOSchedulingClass")), QStringList{QStringLiteral("idle")});
    const UnitFile::Settings timer = world.settings(world.timer());
    EXPECT_EQ(timer.value(QStringLiteral("Timer.OnActiveSec")), QStringList{QStringLiteral("28800")});
    EXPECT_EQ(timer.value(QStringLiteral("Timer.OnUnitActiveSec")), QStringList{QStringLiteral("28800")});
    EXPECT_EQ(timer.value(QStringLiteral("Install.WantedBy")), QStringList{QStringLiteral("default.target")});
    EXPECT_EQ(world.systemctl.calls(), (QStringList{show, reload, enable}));
    EXPECT_EQ(SchedulerAgent::statusText(world.environment),
              QStringLiteral("On — runs 3 times a day while the app is closed"));

    // Installed, current and enabled: one look, nothing written.
    world.systemctl.clearCalls();
    const QByteArray before = readFile(world.service());
    QFile::setPermissions(world.service(), QFile::ReadOwner); // a write would fail and be logged
    SchedulerAgent::ensure(world.environment);
    EXPECT_EQ(world.systemctl.calls(), QStringList{show});
    EXPECT_EQ(readFile(world.service()), before);
    EXPECT_TRUE(world.log().isEmpty());
}

TEST(SchedulerAgent, BringsEveryOtherStateBackToCurrentAndEnabled)
{
    struct Case
    {
        const char *name;
        std::function<void(AgentWorld &)> change;
        QStringList calls;
    };
    const QList<Case> cases{
        {"program moved",
         [](AgentWorld &w) { w.environment.executable += QStringLiteral("-2"); },
         {show, disable, reload, enable}},
        {"timer edited by hand",
         [](AgentWorld &w) { writeFile(w.timer(), readFile(w.timer()) + "Persistent=true\n"); },
         {show, disable, reload, enable}},
        {"disabled by the user",
         [](AgentWorld &w) { w.systemctl.setEnabled(SchedulerAgent::timerName(), false); },
         {show, reload, enable}},
    };
    for (const Case &c : cases) {
        AgentWorld world;
        SchedulerAgent::ensure(world.environment);
        c.change(world);
        world.systemctl.clearCalls();
        SchedulerAgent::ensure(world.environment);
        EXPECT_EQ(world.systemctl.calls(), c.calls) << c.name;
        EXPECT_EQ(world.settings(world.service()),
                  UnitFile::parse(SchedulerAgent::serviceText(world.environment.executable)))
            << c.name;
        EXPECT_EQ(world.settings(world.timer()), UnitFile::parse(SchedulerAgent::timerText())) << c.name;
    }
}

TEST(SchedulerAgent, FailuresGoToTheSchedulerLog)
{
    {
        AgentWorld world;
        world.systemctl.answer(QStringLiteral("enable"), 1, QStringLiteral("Failed to enable unit"));
        SchedulerAgent::ensure(world.environment);
        EXPECT_TRUE(world.log().endsWith("[app] agent bootstrap failed (1): Failed to enable unit\n"))
            << world.log().toStdString();
    }
    {
        AgentWorld world;
        writeFile(world.dir.filePath(QStringLiteral("config/systemd")), "a file where a folder should be");
        SchedulerAgent::ensure(world.environment);
        EXPECT_TRUE(world.log().contains("[app] agent plist write failed: ")) << world.log().toStdString();
        EXPECT_TRUE(world.systemctl.calls().isEmpty());
    }
}

TEST(SchedulerAgent, AProgramNotShippedAsABundleHasNoAgent)
{
    AgentWorld world;
    world.environment.executable.clear();
    SchedulerAgent::ensure(world.environment);
    EXPECT_FALSE(QFileInfo::exists(world.service()));
    EXPECT_TRUE(world.systemctl.calls().isEmpty());
    EXPECT_EQ(SchedulerAgent::statusText(world.environment), QStringLiteral("Not available in this build"));
}

TEST(SchedulerAgent, UnitsForAPathWithABlankPercentAndDollarPassSystemdsCheck)
{
    AgentWorld world;
    world.environment.executable = world.dir.filePath(QStringLiteral("My Apps/50% $HOME x/kestova"));
    writeFile(world.environment.executable, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(world.environment.executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SchedulerAgent::ensure(world.environment);

    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    ASSERT_FALSE(analyze.isEmpty()) << "systemd-analyze is in scripts/packages.txt";
    QTemporaryDir runtime; // 0700, as the user manager's runtime folder is
    QProcess verify;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    verify.setProcessEnvironment(environment);
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(analyze, {QStringLiteral("--user"), QStringLiteral("verify"), world.service(), world.timer()});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.readAll(), QByteArray());
    EXPECT_EQ(verify.exitCode(), 0);
}

} // namespace
