#include "Views/Setup/ConsentStepModel.h"

#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "UnwritableFolder.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

TEST(ConsentStep, TheAcknowledgementLastsAndCopyLeavesTheQuotesOut)
{
    TempHome home;
    const UserDefaults defaults(home.path(QStringLiteral("defaults.ini")));
    ConsentStepModel wizard(defaults);
    wizard.setAcknowledged(true);
    EXPECT_TRUE(ConsentStepModel(defaults).acknowledged());
    wizard.copyLine();
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(),
        QStringLiteral("I record my side of calls to turn insights into content — nothing you say is published."));
}

// An answer in a folder that can't be written holds for the session, in
// the wizard and the settings window alike, and the step says nothing of it
// (the window's banner does, once); before, the box sprang back, so that
// set-up could not be finished. In preferences that can't be read it still
// springs back, with the reason.
TEST(ConsentStep, AnAnswerThatCantBeSaved)
{
    TempHome home;
    const UserDefaults unwritable(home.path(QStringLiteral("root's/defaults.ini")));
    ASSERT_FALSE(UserDefaults(unwritable).setValue(QStringLiteral("settings.section"), QStringLiteral("general")));
    const UnwritableFolder folder(home.path(QStringLiteral("root's")));
    if (folder.unavailable())
        GTEST_SKIP() << folder.unavailable()->toStdString();
    ConsentStepModel wizard(unwritable);
    wizard.setAcknowledged(true);
    EXPECT_TRUE(wizard.acknowledged());
    EXPECT_EQ(wizard.saveProblem(), QString());
    EXPECT_TRUE(ConsentStepModel(unwritable).acknowledged());

    const UserDefaults unreadable(home.path(QStringLiteral("damaged/defaults.ini")));
    writeFile(unreadable.filePath(), "\xff\xfe");
    ConsentStepModel damaged(unreadable);
    damaged.setAcknowledged(true);
    EXPECT_FALSE(damaged.acknowledged());
    EXPECT_EQ(damaged.saveProblem(), unreadable.filePath() + QStringLiteral(" can't be read; fix or remove it."));
}

} // namespace
