#include "Views/Setup/UpdatesStepModel.h"

#include "QtPrinters.h"
#include "Updates/UpdateCenterWorld.h"

#include <gtest/gtest.h>

namespace {

using namespace UpdateCenterWorld;
using Outcome = Updates::CheckResult::Outcome;

class UpdatesStep : public Fixture
{
protected:
    UpdatesStepModel step{&center, QStringLiteral("1.3")};
};

TEST_F(UpdatesStep, ComingOnScreenChecksAndAnyEndedCheckMakesTheStepReady)
{
    const struct
    {
        const char *name;
        Updates::CheckResult result;
        const char *card;
        QString status;
    } cases[] = {
        {"up to date", outcome(Outcome::NoUpdate), "upToDate", QStringLiteral("You're up to date.")},
        {"no manifest", outcome(Outcome::NoInfo), "noInfo",
         QStringLiteral("No newer version has been published. You're on 1.3.")},
        {"failed", outcome(Outcome::Failed), "checkFailed",
         QStringLiteral("Couldn't check for updates. You can continue and check later.")},
        {"offer", found(), "offer", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpdatesStepModel page(&center, QStringLiteral("1.3"));
        EXPECT_FALSE(page.ready());
        const int before = engine->checks;
        engine->answerCheck(c.result);
        page.appear();
        ASSERT_TRUE(waitFor([&] { return engine->checks == before + 1; })); // a manual check
        settle();
        EXPECT_EQ(page.card(), QString::fromUtf8(c.card));
        EXPECT_EQ(page.statusText(), c.status);
        EXPECT_TRUE(page.ready());
        if (center.phase() == Phase::Available)
            page.skip(); // back to no offer for the next row
    }
}

TEST_F(UpdatesStep, AnOfferShowsItsTitleAndNotesAndSkipMakesTheStepReady)
{
    AppUpdate::Release bare = offer;
    bare.notes = QStringLiteral("  ");
    checked(found(bare));
    EXPECT_EQ(step.card(), QStringLiteral("offer"));
    EXPECT_EQ(step.title(), QStringLiteral("Version 1.4 is available"));
    EXPECT_EQ(step.notes(), QString()); // blank notes show nothing

    // A new page over the same offer: the phase does not change, so the
    // page is not ready until the user skips.
    UpdatesStepModel again(&center, QStringLiteral("1.3"));
    EXPECT_FALSE(again.ready());
    again.skip();
    EXPECT_TRUE(again.ready());
    EXPECT_EQ(center.dismissedVersion(), QStringLiteral("1.4"));
}

TEST_F(UpdatesStep, ACheckAgainMakesTheStepNotReadyUntilItEnds)
{
    checked(outcome(Outcome::NoUpdate));
    ASSERT_TRUE(step.ready());
    step.check(); // the engine waits for an answer
    ASSERT_TRUE(phaseIs(Phase::Checking));
    EXPECT_FALSE(step.ready());
    EXPECT_EQ(step.card(), QStringLiteral("checking"));
    engine->answerCheck(outcome(Outcome::NoUpdate));
    ASSERT_TRUE(phaseIs(Phase::UpToDate));
    EXPECT_TRUE(step.ready());
}

} // namespace
