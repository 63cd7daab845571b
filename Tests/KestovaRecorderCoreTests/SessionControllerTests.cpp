#include "SessionController.h"

#include "QtPrinters.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class FixedClock final : public DateProvider
{
public:
    QDateTime now() const override { return moment; }
    QDateTime moment = QDateTime(QDate(2024, 5, 14), QTime(9, 30), Qt::UTC);
};

// Writes every delegate call and every reported state into one log, so the
// order between them shows.
class RecordingDelegate final : public QObject, public SessionDelegate
{
public:
    explicit RecordingDelegate(QStringList &log) : m_log(log) {}
    void startRecording(const QString &roomCode) override { m_log.append(u"start "_s + roomCode); }
    void stopRecording(RecordingEnd end) override
    {
        m_log.append(end == RecordingEnd::keep ? u"stop keep"_s : u"stop discard"_s);
    }

private:
    QStringList &m_log;
};

QString describe(const SessionState &state)
{
    switch (state.kind()) {
    case SessionState::Kind::idle:
        return u"idle"_s;
    case SessionState::Kind::armed:
        return u"armed "_s + *state.roomCode();
    case SessionState::Kind::recording:
        return u"recording "_s + *state.roomCode();
    }
    return {};
}

// Feeds inputs written as "in <room>", "lobby <room>", "none", "keep",
// "discard", "fail", "fail retry".
void feed(SessionController &controller, const QString &input)
{
    const QString room = input.section(u' ', 1);
    if (input.startsWith(u"in "))
        controller.handle(DetectorState::inCall(room));
    else if (input.startsWith(u"lobby "))
        controller.handle(DetectorState::lobby(room));
    else if (input == u"none")
        controller.handle(DetectorState::noRoomTab());
    else if (input == u"keep")
        controller.stopAndKeep();
    else if (input == u"discard")
        controller.stopAndDiscard();
    else if (input == u"fail")
        controller.recordingDidFail(AfterFailure::muteRoom);
    else if (input == u"fail retry")
        controller.recordingDidFail(AfterFailure::retry);
    else
        FAIL() << "unknown input " << input.toStdString();
}

struct Transitions
{
    const char *name;
    qint64 missedPollsBeforeStop;
    QStringList inputs;
    // Delegate calls ("start r", "stop keep") and "= <state>" reports.
    QStringList log;
};

void PrintTo(const Transitions &transitions, std::ostream *os)
{
    *os << transitions.name;
}

class SessionControllerTransitions : public ::testing::TestWithParam<Transitions>
{
};

TEST_P(SessionControllerTransitions, DelegateCallsAndStatesInOrder)
{
    QStringList log;
    RecordingDelegate delegate(log);
    SessionController controller(std::make_shared<FixedClock>(), GetParam().missedPollsBeforeStop);
    controller.setDelegate(&delegate);
    controller.onStateChange = [&](const SessionState &state) { log.append(u"= "_s + describe(state)); };

    for (const QString &input : GetParam().inputs)
        feed(controller, input);

    EXPECT_EQ(log, GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionControllerTransitions,
    ::testing::Values(Transitions{"CallStartsRecordingAndRepeatsChangeNothing",
                                  1,
                                  {u"in a"_s, u"in a"_s},
                                  {u"start a"_s, u"= recording a"_s}},
                      Transitions{"AnotherRoomStopsTheFirstBeforeStarting",
                                  1,
                                  {u"in a"_s, u"in b"_s},
                                  {u"start a"_s, u"= recording a"_s, u"stop keep"_s, u"start b"_s, u"= recording b"_s}},
                      Transitions{"GoneRoomStopsAtOnceThenIdlesAtTheNextPoll",
                                  1,
                                  {u"in a"_s, u"none"_s, u"none"_s, u"none"_s},
                                  {u"start a"_s, u"= recording a"_s, u"stop keep"_s, u"= armed a"_s, u"= idle"_s}},
                      Transitions{"LobbyStopsAndArmsThatRoom",
                                  1,
                                  {u"in a"_s, u"lobby b"_s, u"lobby b"_s},
                                  {u"start a"_s, u"= recording a"_s, u"stop keep"_s, u"= armed b"_s}},
                      Transitions{"DiscardMutesTheRoomUntilItIsGone",
                                  1,
                                  {u"in a"_s, u"discard"_s, u"in a"_s, u"none"_s, u"in a"_s},
                                  {u"start a"_s, u"= recording a"_s, u"stop discard"_s, u"= armed a"_s, u"= idle"_s,
                                   u"start a"_s, u"= recording a"_s}},
                      Transitions{"KeepMutesTheRoomButNotOthers",
                                  1,
                                  {u"in a"_s, u"keep"_s, u"in a"_s, u"in b"_s},
                                  {u"start a"_s, u"= recording a"_s, u"stop keep"_s, u"= armed a"_s, u"start b"_s,
                                   u"= recording b"_s}},
                      Transitions{"FailureWithRetryRecordsAgainAtOnce",
                                  1,
                                  {u"in a"_s, u"fail retry"_s, u"in a"_s},
                                  {u"start a"_s, u"= recording a"_s, u"= armed a"_s, u"start a"_s, u"= recording a"_s}},
                      Transitions{"FailureWithoutRetryMutesTheRoom",
                                  1,
                                  {u"in a"_s, u"fail"_s, u"in a"_s, u"in a"_s},
                                  {u"start a"_s, u"= recording a"_s, u"= armed a"_s}},
                      Transitions{
                          "StopsAndFailuresOutsideRecordingDoNothing",
                          1,
                          {u"keep"_s, u"discard"_s, u"fail"_s, u"lobby a"_s, u"keep"_s, u"discard"_s, u"fail retry"_s},
                          {u"= armed a"_s}},
                      Transitions{"TwoMissedPollsToleratesOneContraryPoll",
                                  2,
                                  {u"in a"_s, u"none"_s, u"in a"_s, u"lobby a"_s, u"in a"_s, u"none"_s, u"lobby a"_s},
                                  {u"start a"_s, u"= recording a"_s, u"stop keep"_s, u"= armed a"_s}},
                      Transitions{"TwoMissedPollsFromRecordingToIdle",
                                  2,
                                  {u"in a"_s, u"none"_s, u"none"_s, u"none"_s, u"none"_s},
                                  {u"start a"_s, u"= recording a"_s, u"stop keep"_s, u"= armed a"_s, u"= idle"_s}},
                      Transitions{"TwoMissedPollsMutedCallCountsAsContrary",
                                  2,
                                  {u"in a"_s, u"keep"_s, u"in a"_s, u"none"_s, u"in a"_s, u"none"_s, u"none"_s},
                                  {u"start a"_s, u"= recording a"_s, u"stop keep"_s, u"= armed a"_s, u"= idle"_s}}),
    [](const ::testing::TestParamInfo<Transitions> &info) { return std::string(info.param.name); });

TEST(SessionController, RecordingStartTimeComesFromTheClockAndClearsOnStop)
{
    auto clock = std::make_shared<FixedClock>();
    SessionController controller(clock, 1);
    controller.handle(DetectorState::inCall(u"zoom#1"_s));
    EXPECT_EQ(controller.recordingStartedAt(), clock->moment);
    EXPECT_EQ(controller.state().roomCode(), u"zoom#1"_s);
    controller.handle(DetectorState::noRoomTab());
    EXPECT_FALSE(controller.recordingStartedAt());
    EXPECT_EQ(controller.state(), SessionState::armed(u"zoom#1"_s));
    EXPECT_FALSE(controller.state().isRecording());
}

TEST(SessionController, GoneDelegateIsNotCalledButStatesStillChange)
{
    QStringList log;
    SessionController controller(std::make_shared<FixedClock>(), 1);
    {
        RecordingDelegate delegate(log);
        controller.setDelegate(&delegate);
        controller.handle(DetectorState::inCall(u"a"_s));
    }
    EXPECT_EQ(controller.delegate(), nullptr);
    controller.stopAndDiscard();
    EXPECT_EQ(log, QStringList{u"start a"_s});
    EXPECT_EQ(controller.state(), SessionState::armed(u"a"_s));
    EXPECT_EQ(controller.mutedRoomCode(), u"a"_s);
}

} // namespace
