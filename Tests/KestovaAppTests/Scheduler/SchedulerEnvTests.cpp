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
    // A file that is not a JSON object can't be read; an empty object can.
    for (const auto &[content, unreadable] :
         {std::pair{"[1,2]", true}, std::pair{"7", true}, std::pair{"\"text\"", true}, std::pair{"{broken", true},
          std::pair{"{}", false}}) {
        writeFile(settings, content);
        const SchedulerEnv env = AutoScheduler::liveEnv(QStringLiteral("app"));
        EXPECT_TRUE(env.settings.isEmpty()) << content;
        EXPECT_EQ(env.unreadableFiles, unreadable ? QStringList{QStringLiteral("settings.json")} : QStringList{})
            << content;
    }
    QFile::remove(settings);
    EXPECT_EQ(AutoScheduler::liveEnv(QStringLiteral("app")).unreadableFiles, QStringList{});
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
