#include "App/MainWindows.h"

#include <QWindow>

#include <gtest/gtest.h>

namespace {

TEST(MainWindows, AReopenFindsTheMainWindowByNameOrTitle)
{
    QWindow settings;
    settings.setTitle(QStringLiteral("Settings"));
    QWindow named;
    named.setObjectName(QStringLiteral("main-2"));
    QWindow titled;
    titled.setTitle(MainWindows::title());

    EXPECT_EQ(MainWindows::find({}), nullptr);
    EXPECT_EQ(MainWindows::find({&settings}), nullptr);
    EXPECT_EQ(MainWindows::find({&settings, &named, &titled}), &named);
    EXPECT_EQ(MainWindows::find({&settings, &titled, &named}), &titled);
}

TEST(MainWindows, AReopenShowsTheHiddenMainWindowAndFailsWithoutOne)
{
    EXPECT_FALSE(MainWindows::reopen());
    QWindow other;
    other.setTitle(QStringLiteral("About"));
    EXPECT_FALSE(MainWindows::reopen());

    QWindow main;
    main.setObjectName(QStringLiteral("main"));
    main.show();
    main.hide(); // as a background start or a closed window leaves it
    EXPECT_TRUE(MainWindows::reopen());
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(other.isVisible());
}

} // namespace
