#pragma once

#include "Ledger/ReviewStore.h"
#include "Scheduler/AutoSchedulerRunner.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "Views/Review/ScheduleSheetModel.h"

#include "Scheduler/DraftSchedulingWorld.h"
#include "TempHome.h"
#include "WaitFor.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

// A home with a state folder and a workspace, the review store and a runner
// whose passes use the draft world's fakes: what a schedule sheet's model
// stands on.
class ScheduleSheetWorld : public ::testing::Test
{
protected:
    TempHome home;
    DraftWorld world;
    QString root = AppState::shared().root;
    std::unique_ptr<ReviewStore> review;
    std::unique_ptr<AutoSchedulerRunner> runner;

    void SetUp() override
    {
        world.state = root;
        world.workspace = Workspace::root();
        QDir().mkpath(root);
        QDir().mkpath(world.workspace);
        world.now = QDateTime::currentDateTimeUtc();
        review = std::make_unique<ReviewStore>(root, world.workspace);
        settleReview();
        runner = std::make_unique<AutoSchedulerRunner>([this] { return world.env(); }, AutoSchedulerRunner::Timing{});
    }

    // The review store reads on its worker: until what was asked is back.
    void settleReview()
    {
        ASSERT_TRUE(waitFor([&] { return !review->working(); }));
    }

    // The sheet's services over this world, in Berlin time, with the
    // background helper's state as given.
    ScheduleSheetModel::Services sheetServices(const QString &agentStatus, bool embedded)
    {
        return {.review = review.get(),
                .runner = runner.get(),
                .stateRoot = root,
                .makeEnv = [this] { return world.env(); },
                .agentStatus = [agentStatus] { return agentStatus; },
                .embedded = embedded,
                .channels = [this] { return world.channels; },
                .zone = QTimeZone("Europe/Berlin")};
    }
};
