#include "CaptureRecoveryPolicy.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct DecisionCase
{
    const char *name;
    CaptureFailureKind kind;
    int failuresSoFar;
    bool stillInCall;
    RecoveryDecision expected;
    // Of `failuresSoFar`, those for want of room, and those the call waited
    // for room after.
    int roomFailuresSoFar = 0;
    int waitedSoFar = 0;
};

void PrintTo(const DecisionCase &c, std::ostream *os)
{
    *os << c.name;
}

class CaptureRecoveryPolicyDecide : public testing::TestWithParam<DecisionCase>
{
};

TEST_P(CaptureRecoveryPolicyDecide, Decides)
{
    const DecisionCase &c = GetParam();
    const RecoveryDecision decision =
        CaptureRecoveryPolicy::decide(c.kind, c.failuresSoFar, c.stillInCall, c.roomFailuresSoFar, c.waitedSoFar);
    EXPECT_EQ(decision, c.expected) << decision.description().toStdString();
}

constexpr RecoveryDecision none{.restart = false, .blockCurrentCamera = false, .audioOnly = false};
constexpr RecoveryDecision restartOnly{.restart = true, .blockCurrentCamera = false, .audioOnly = false};
constexpr RecoveryDecision otherCamera{.restart = true, .blockCurrentCamera = true, .audioOnly = false};
constexpr RecoveryDecision soundOnly{.restart = true, .blockCurrentCamera = true, .audioOnly = true};

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureRecoveryPolicyDecide,
    testing::Values(DecisionCase{"first_writing_stopped", CaptureFailureKind::writingStopped, 1, true, restartOnly},
                    DecisionCase{"first_device_dead", CaptureFailureKind::deviceDead, 1, true, otherCamera},
                    DecisionCase{"zero_like_first", CaptureFailureKind::writingStopped, 0, true, restartOnly},
                    DecisionCase{"negative_like_first", CaptureFailureKind::writingStopped, -3, true, restartOnly},
                    DecisionCase{"second", CaptureFailureKind::writingStopped, 2, true, otherCamera},
                    DecisionCase{"third", CaptureFailureKind::writingStopped, 3, true, otherCamera},
                    DecisionCase{"fourth", CaptureFailureKind::writingStopped, 4, true, soundOnly},
                    DecisionCase{"twentieth", CaptureFailureKind::deviceDead, 20, true, soundOnly},
                    DecisionCase{"twenty_first", CaptureFailureKind::writingStopped, 21, true, none},
                    DecisionCase{"fatal", CaptureFailureKind::fatal, 1, true, none},
                    DecisionCase{"call_over", CaptureFailureKind::deviceDead, 1, false, none},
                    DecisionCase{"call_over_late", CaptureFailureKind::writingStopped, 4, false, none}),
    [](const testing::TestParamInfo<DecisionCase> &info) { return std::string(info.param.name); });

// A full disk says nothing of the devices; a failure the call waited for
// room after is no restart loop: it uses up none of the restarts a call may
// have. One after which the call went on at once does.
INSTANTIATE_TEST_SUITE_P(
    ForWantOfRoom, CaptureRecoveryPolicyDecide,
    testing::Values(
        DecisionCase{"first", CaptureFailureKind::noRoom, 1, true, restartOnly, 1},
        DecisionCase{"after_stalls", CaptureFailureKind::noRoom, 5, true, restartOnly, 1},
        DecisionCase{"twenty_first_wait", CaptureFailureKind::noRoom, 21, true, restartOnly, 21, 21},
        DecisionCase{"wait_after_twenty_stalls", CaptureFailureKind::noRoom, 41, true, restartOnly, 21, 21},
        DecisionCase{"twenty_first_at_once", CaptureFailureKind::noRoom, 21, true, none, 21, 0},
        DecisionCase{"call_over", CaptureFailureKind::noRoom, 1, false, none, 1, 1},
        DecisionCase{"stall_after_three", CaptureFailureKind::writingStopped, 4, true, restartOnly, 3},
        DecisionCase{"second_stall_after_three", CaptureFailureKind::writingStopped, 5, true, otherCamera, 3},
        DecisionCase{"fourth_stall_after_three", CaptureFailureKind::writingStopped, 7, true, soundOnly, 3},
        DecisionCase{"stall_after_twenty_waits", CaptureFailureKind::writingStopped, 21, true, restartOnly, 20, 20},
        DecisionCase{"twentieth_stall_among_waits", CaptureFailureKind::writingStopped, 40, true, soundOnly, 20, 20},
        DecisionCase{"twenty_first_stall_among_waits", CaptureFailureKind::writingStopped, 41, true, none, 20, 20}),
    [](const testing::TestParamInfo<DecisionCase> &info) { return std::string(info.param.name); });

TEST(RecoveryDecision, DescribesItselfForLogLines)
{
    EXPECT_EQ(otherCamera.description(),
              QStringLiteral("RecoveryDecision(restart: true, blockCurrentCamera: true, audioOnly: false)"));
}

} // namespace
