#include "Scheduler/AutoScheduler.h"
#include "State/AppState.h"
#include "State/Workspace.h"

#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(LiveSchedulerEnv, ReadsSettingsAndChannelsAndKeepsTheSource)
{
    TempHome home;
    const QString settings = Workspace::root() + QStringLiteral("/settings.json");
    writeFile(AppState::shared().root + QStringLiteral("/channels.json"),
              R"([{"id":"c1","service":"tiktok","name":"One"},{"id":"","service":"x","name":"None"}])");
    for (const char *notAnObject : {"[1,2]", "7", "\"text\"", "{}", "{broken"}) {
        writeFile(settings, notAnObject);
        EXPECT_TRUE(AutoScheduler::liveEnv(QStringLiteral("app")).settings.isEmpty()) << notAnObject;
    }
    writeFile(settings, R"({"platforms":{"x":{"enabled":false}}})");
    const SchedulerEnv env = AutoScheduler::liveEnv(QStringLiteral("background"));
    EXPECT_EQ(env.stateRoot, AppState::shared().root);
    EXPECT_EQ(env.workspace, Workspace::root());
    EXPECT_TRUE(env.settings.contains(u"platforms"));
    EXPECT_EQ(env.channels,
              (QList<PublishJob::Channel>{{QStringLiteral("c1"), QStringLiteral("tiktok"), QStringLiteral("One")}}));
    EXPECT_EQ(env.source, QStringLiteral("background"));
    EXPECT_TRUE(env.transport && env.queueSource);
    EXPECT_LE(qAbs(env.now.secsTo(QDateTime::currentDateTimeUtc())), 60);
}

} // namespace
