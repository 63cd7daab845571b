#include "BackgroundLaunch.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(BackgroundLaunch, TheFlagCountsOnlyAsAWholeExactArgument)
{
    const struct
    {
        QStringList arguments;
        bool background;
    } cases[] = {
        {{}, false},
        {{QStringLiteral("kestova")}, false},
        {{QStringLiteral("kestova"), QStringLiteral("--background")}, true},
        {{QStringLiteral("--background")}, true}, // the program path is an element too
        {{QStringLiteral("kestova"), QStringLiteral("--run-scheduler"), QStringLiteral("--background")}, true},
        {{QStringLiteral("kestova"), QStringLiteral("--backgrounds")}, false},
        {{QStringLiteral("kestova"), QStringLiteral("--background=1")}, false},
        {{QStringLiteral("kestova"), QStringLiteral("--BACKGROUND")}, false},
        {{QStringLiteral("kestova"), QStringLiteral("-background")}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(BackgroundLaunch::isBackground(c.arguments), c.background);
    }
    EXPECT_EQ(BackgroundLaunch::flag(), QStringLiteral("--background"));
}

TEST(BackgroundLaunch, ThePipelineFollowsTheWizardAndTheWindowFollowsTheFlag)
{
    for (const bool background : {false, true}) {
        EXPECT_FALSE(BackgroundLaunch::startPipelineAtLaunch(background, false));
        EXPECT_TRUE(BackgroundLaunch::startPipelineAtLaunch(background, true));
        EXPECT_EQ(BackgroundLaunch::hideWindowAtLaunch(background), background);
    }
}

} // namespace
