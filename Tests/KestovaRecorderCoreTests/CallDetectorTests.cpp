#include "CallDetector.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A script of one call: detection passes every second over [from, to) with
// the same microphone users (fresh snapshots, or ticks over the last one),
// and the user's actions at given seconds.
struct Passes
{
    int from = 0;
    int to = 0;
    QList<MicUser> users;
    bool ticks = false;
};

struct UserAction
{
    enum class What { recordNow, stop, record, skip };
    int at = 0;
    What what = What::recordNow;
    QString label; // the question answered
};

using Step = std::variant<Passes, UserAction>;

struct Timeline
{
    const char *name;
    std::vector<Step> steps;
    // "<second> <event> <label> <app>[ @<site>]", in order.
    QStringList events;
    // The phase at the end, written like an event.
    QString finalPhase;
    bool ask = false;
    QSet<QString> disabledFamilies{u"other"_s};
};

void PrintTo(const Timeline &timeline, std::ostream *os)
{
    *os << timeline.name;
}

const MicUser zoom{.bundleID = u"us.zoom.xos"_s, .pid = 100, .windowTitles = std::nullopt};
const MicUser zoomLinux{.bundleID = u"us.zoom.Zoom"_s, .pid = 101, .windowTitles = std::nullopt};
const MicUser teams{.bundleID = u"com.microsoft.teams2"_s, .pid = 200, .windowTitles = std::nullopt};
const MicUser chrome{.bundleID = u"com.google.Chrome.helper"_s, .pid = 300, .windowTitles = QStringList{}};
const MicUser chromeOnMeet{.bundleID = u"com.google.Chrome.helper"_s,
                           .pid = 300,
                           .windowTitles = QStringList{u"Inbox"_s, u"Meet - abc-defg-hij"_s}};
const MicUser firefoxLinux{.bundleID = u"firefox-esr"_s, .pid = 400, .windowTitles = std::nullopt};
const MicUser noIdentifier{.bundleID = QString(), .pid = 812, .windowTitles = std::nullopt};
const MicUser appleHelper{.bundleID = u"com.apple.SomethingElse"_s, .pid = 900, .windowTitles = std::nullopt};

QString describe(const std::optional<CallSource> &source)
{
    if (!source)
        return {};
    return u" "_s + source->app + (source->site ? u" @"_s + *source->site : QString());
}

QString describe(const CallDetectorEvent &event)
{
    static const QHash<CallDetectorEvent::Kind, QString> names{{CallDetectorEvent::Kind::start, u"start"_s},
                                                               {CallDetectorEvent::Kind::ask, u"ask"_s},
                                                               {CallDetectorEvent::Kind::stop, u"stop"_s}};
    return names.value(event.kind) + u' ' + event.label + describe(event.source);
}

QString describe(const CallDetector::Phase &phase)
{
    using Kind = CallDetector::Phase::Kind;
    switch (phase.kind) {
    case Kind::idle:
        return u"idle"_s;
    case Kind::suppressed:
        return u"suppressed"_s;
    case Kind::asking:
        return u"asking "_s + phase.label + describe(phase.source);
    case Kind::recording:
        return (phase.manual ? u"recording manually "_s : u"recording "_s) + phase.label + describe(phase.source);
    }
    return {};
}

class CallDetectorTimeline : public ::testing::TestWithParam<Timeline>
{
};

TEST_P(CallDetectorTimeline, EventsAndFinalPhase)
{
    const Timeline &timeline = GetParam();
    CallDetector detector({.startAfter = 5,
                           .stopAfter = 20,
                           .unconfirmedStartAfter = 20,
                           .disabledFamilies = timeline.disabledFamilies,
                           .askBeforeRecording = timeline.ask});
    const QDateTime origin = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    QStringList events;
    const auto note = [&](int second, const std::optional<CallDetectorEvent> &event) {
        if (event)
            events.append(QString::number(second) + u' ' + describe(*event));
    };

    for (const Step &step : timeline.steps) {
        if (const auto *passes = std::get_if<Passes>(&step)) {
            for (int second = passes->from; second < passes->to; ++second) {
                const QDateTime now = origin.addSecs(second);
                const QList<CallDetectorEvent> found =
                    passes->ticks ? detector.tick(now) : detector.update(passes->users, now);
                ASSERT_LE(found.size(), 1);
                note(second, found.isEmpty() ? std::nullopt : std::optional(found.constFirst()));
            }
            continue;
        }
        const auto &action = std::get<UserAction>(step);
        switch (action.what) {
        case UserAction::What::recordNow:
            note(action.at, detector.manualStart());
            break;
        case UserAction::What::stop:
            note(action.at, detector.manualStop(origin.addSecs(action.at)));
            break;
        case UserAction::What::record:
            note(action.at, detector.answer(action.label, AskAnswer::record));
            break;
        case UserAction::What::skip:
            note(action.at, detector.answer(action.label, AskAnswer::skip));
            break;
        }
    }

    EXPECT_EQ(events, timeline.events);
    EXPECT_EQ(describe(detector.phase()), timeline.finalPhase);
    EXPECT_EQ(detector.activeLabel().has_value(), detector.phase().kind == CallDetector::Phase::Kind::recording);
}

using What = UserAction::What;

INSTANTIATE_TEST_SUITE_P(
    Script, CallDetectorTimeline,
    ::testing::Values(
        Timeline{.name = "AppStartsAfterFiveSecondsAndStopsTwentySecondsAfterTheLastCandidate",
                 .steps = {Passes{0, 30, {zoom}}, Passes{30, 60, {}}},
                 .events = {u"5 start zoom#1 zoom.us"_s, u"50 stop zoom#1"_s},
                 .finalPhase = u"idle"_s},
        Timeline{.name = "LinuxApplicationIdMatchesItsFamily",
                 .steps = {Passes{0, 6, {zoomLinux}}},
                 .events = {u"5 start zoom#1 zoom.us"_s},
                 .finalPhase = u"recording zoom#1 zoom.us"_s},
        Timeline{.name = "UnconfirmedBrowserWaitsTwentySeconds",
                 .steps = {Passes{0, 25, {chrome}}},
                 .events = {u"20 start chrome#1 Google Chrome"_s},
                 .finalPhase = u"recording chrome#1 Google Chrome"_s},
        Timeline{.name = "LinuxBrowserWithoutReadableTitlesIsUnconfirmed",
                 .steps = {Passes{0, 21, {firefoxLinux}}},
                 .events = {u"20 start firefox#1 Firefox"_s},
                 .finalPhase = u"recording firefox#1 Firefox"_s},
        Timeline{.name = "CallSiteTitleConfirmsBrowserTimedFromFirstAppearance",
                 .steps = {Passes{0, 3, {chrome}}, Passes{3, 8, {chromeOnMeet}}},
                 .events = {u"5 start chrome#1 Google Chrome @meet.google.com"_s},
                 .finalPhase = u"recording chrome#1 Google Chrome @meet.google.com"_s},
        Timeline{.name = "BrowserRecordingLearnsTheSiteLaterWithoutEvent",
                 .steps = {Passes{0, 25, {chrome}}, Passes{25, 27, {chromeOnMeet}}, Passes{27, 30, {chrome}}},
                 .events = {u"20 start chrome#1 Google Chrome"_s},
                 .finalPhase = u"recording chrome#1 Google Chrome @meet.google.com"_s},
        Timeline{.name = "CallApplicationOutranksConfirmedBrowser",
                 .steps = {Passes{0, 6, {chromeOnMeet, zoom}}},
                 .events = {u"5 start zoom#1 zoom.us"_s},
                 .finalPhase = u"recording zoom#1 zoom.us"_s},
        Timeline{.name = "EqualRanksKeepSnapshotOrder",
                 .steps = {Passes{0, 6, {teams, zoom}}},
                 .events = {u"5 start teams#1 Microsoft Teams"_s},
                 .finalPhase = u"recording teams#1 Microsoft Teams"_s},
        Timeline{.name = "MissingFromOneSnapshotRestartsTheDelay",
                 .steps = {Passes{0, 3, {zoom}}, Passes{3, 4, {}}, Passes{4, 10, {zoom}}},
                 .events = {u"9 start zoom#1 zoom.us"_s},
                 .finalPhase = u"recording zoom#1 zoom.us"_s},
        Timeline{.name = "CandidateReturningBeforeStopKeepsTheRecording",
                 .steps = {Passes{0, 30, {zoom}}, Passes{30, 45, {}}, Passes{45, 46, {zoom}}, Passes{46, 80, {}}},
                 .events = {u"5 start zoom#1 zoom.us"_s, u"66 stop zoom#1"_s},
                 .finalPhase = u"idle"_s},
        Timeline{.name = "AnyCandidateKeepsAnAutomaticRecordingGoing",
                 .steps = {Passes{0, 10, {zoom}}, Passes{10, 40, {chrome}}, Passes{40, 70, {}}},
                 .events = {u"5 start zoom#1 zoom.us"_s, u"60 stop zoom#1"_s},
                 .finalPhase = u"idle"_s},
        Timeline{.name = "TicksRepeatTheLastSnapshot",
                 .steps = {Passes{0, 1, {zoom}}, Passes{1, 8, {}, true}},
                 .events = {u"5 start zoom#1 zoom.us"_s},
                 .finalPhase = u"recording zoom#1 zoom.us"_s},
        Timeline{.name = "AskThenRecord",
                 .steps = {Passes{0, 7, {zoom}}, UserAction{7, What::record, u"zoom#1"_s}, Passes{7, 9, {zoom}}},
                 .events = {u"5 ask zoom#1 zoom.us"_s, u"7 start zoom#1 zoom.us"_s},
                 .finalPhase = u"recording zoom#1 zoom.us"_s,
                 .ask = true},
        Timeline{.name = "AskThenSkipSuppressesUntilTheCallIsGone",
                 .steps = {Passes{0, 7, {zoom}}, UserAction{7, What::skip, u"zoom#1"_s}, Passes{7, 30, {zoom}},
                           Passes{30, 51, {}}, Passes{51, 57, {zoom}}},
                 .events = {u"5 ask zoom#1 zoom.us"_s, u"56 ask zoom#2 zoom.us"_s},
                 .finalPhase = u"asking zoom#2 zoom.us"_s,
                 .ask = true},
        Timeline{.name = "UnansweredAskLapsesAndLateAnswersAreDropped",
                 .steps = {Passes{0, 6, {zoom}}, Passes{6, 27, {}}, UserAction{27, What::record, u"zoom#1"_s},
                           Passes{27, 28, {}}},
                 .events = {u"5 ask zoom#1 zoom.us"_s},
                 .finalPhase = u"idle"_s,
                 .ask = true},
        Timeline{.name = "AnswerToAnOlderQuestionIsDropped",
                 .steps = {Passes{0, 6, {zoom}}, UserAction{6, What::record, u"zoom#0"_s}},
                 .events = {u"5 ask zoom#1 zoom.us"_s},
                 .finalPhase = u"asking zoom#1 zoom.us"_s,
                 .ask = true},
        Timeline{.name = "ManualStartWithoutMicrophoneUsersNeverStopsByItself",
                 .steps = {Passes{0, 2, {}}, UserAction{2, What::recordNow, {}}, Passes{2, 60, {}},
                           UserAction{60, What::recordNow, {}}},
                 .events = {u"2 start manual#1 Manual"_s},
                 .finalPhase = u"recording manually manual#1 Manual"_s},
        Timeline{.name = "ManualStartReplacesAnOpenQuestionWithTheBestCandidate",
                 .steps = {Passes{0, 6, {chrome, zoom}}, UserAction{6, What::recordNow, {}},
                           UserAction{6, What::record, u"zoom#1"_s}},
                 .events = {u"5 ask zoom#1 zoom.us"_s, u"6 start manual#2 zoom.us"_s},
                 .finalPhase = u"recording manually manual#2 zoom.us"_s,
                 .ask = true},
        Timeline{.name = "ManualStopSuppressesUntilTheCallIsGone",
                 .steps = {Passes{0, 10, {zoom}}, UserAction{10, What::stop, {}}, Passes{10, 30, {zoom}},
                           Passes{30, 51, {}}, Passes{51, 57, {zoom}}},
                 .events = {u"5 start zoom#1 zoom.us"_s, u"10 stop zoom#1"_s, u"56 start zoom#2 zoom.us"_s},
                 .finalPhase = u"recording zoom#2 zoom.us"_s},
        Timeline{.name = "LabelsShareOneCounterAcrossCallsAndManualStarts",
                 .steps = {Passes{0, 10, {zoom}}, Passes{10, 31, {}}, UserAction{31, What::recordNow, {}},
                           UserAction{32, What::stop, {}}, Passes{33, 39, {teams}}},
                 .events = {u"5 start zoom#1 zoom.us"_s, u"30 stop zoom#1"_s, u"31 start manual#2 Manual"_s,
                            u"32 stop manual#2"_s, u"38 start teams#3 Microsoft Teams"_s},
                 .finalPhase = u"recording teams#3 Microsoft Teams"_s},
        Timeline{.name = "OtherApplicationsCountOnlyWhenEnabledAndNeverAppleOnes",
                 .steps = {Passes{0, 21, {appleHelper, noIdentifier}}},
                 .events = {u"20 start other#1 pid 812"_s},
                 .finalPhase = u"recording other#1 pid 812"_s,
                 .disabledFamilies = {}},
        Timeline{.name = "DisabledFamiliesAndOtherApplicationsNeverCount",
                 .steps = {Passes{0, 30, {zoom, noIdentifier}}},
                 .events = {},
                 .finalPhase = u"idle"_s,
                 .disabledFamilies = {u"zoom"_s, u"other"_s}}),
    [](const ::testing::TestParamInfo<Timeline> &info) { return std::string(info.param.name); });

TEST(CallDetector, ClassifiesByFamilyKindAndRank)
{
    const CallDetector detector({.startAfter = 5,
                                 .stopAfter = 20,
                                 .unconfirmedStartAfter = 20,
                                 .disabledFamilies = {},
                                 .askBeforeRecording = false});
    const auto candidate = [&](const MicUser &user) { return detector.classify(user); };

    EXPECT_EQ(candidate(chromeOnMeet), (CallDetector::Candidate{.key = u"chrome"_s,
                                                                .source = {.app = u"Google Chrome"_s,
                                                                           .bundleID = u"com.google.Chrome.helper"_s,
                                                                           .kind = CallSource::Kind::browser,
                                                                           .site = u"meet.google.com"_s,
                                                                           .familyID = u"chrome"_s},
                                                                .confirmed = true,
                                                                .rank = 1}));
    EXPECT_EQ(candidate(MicUser{.bundleID = u"org.example.Recorder"_s, .pid = 5, .windowTitles = std::nullopt}),
              (CallDetector::Candidate{.key = u"other:org.example.Recorder"_s,
                                       .source = {.app = u"org.example.Recorder"_s,
                                                  .bundleID = u"org.example.Recorder"_s,
                                                  .kind = CallSource::Kind::other,
                                                  .site = std::nullopt,
                                                  .familyID = u"other"_s},
                                       .confirmed = false,
                                       .rank = 3}));
    // The recorder itself and sound tools never count, even with "other" on.
    for (const QString &ignored : {u"com.veltrano.kestovarecorder"_s, u"parecord"_s, u"com.obsproject.Studio"_s})
        EXPECT_FALSE(candidate({.bundleID = ignored, .pid = 1, .windowTitles = std::nullopt})) << ignored.toStdString();
}

TEST(CallDetector, ManualStopWithoutCandidatesGoesIdle)
{
    CallDetector detector;
    const QDateTime origin = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    detector.update({zoom}, origin);
    ASSERT_TRUE(detector.manualStart());
    detector.update({}, origin.addSecs(1));
    EXPECT_EQ(detector.manualStop(origin.addSecs(2)), CallDetectorEvent::stop(u"manual#1"_s));
    EXPECT_EQ(detector.phase(), CallDetector::Phase::idle());
    EXPECT_FALSE(detector.manualStop(origin.addSecs(3)));
}

} // namespace
