#include "Views/Banners/RunBannerModel.h"

#include "App/Model.h"
#include "App/ModelWorld.h"
#include "Clips/AIHealth.h"
#include "Library/RecordingStore.h"
#include "QtPrinters.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "WaitFor.h"

#include <QMutex>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Kind = RunBannerModel::Kind;

TEST(RunBanner, FirstRowThatHoldsWins)
{
    const RunStatus run{RunStatus::Kind::searching, QStringLiteral("Searching…"), QDateTime::currentDateTimeUtc()};
    const AIError problem{AIError::Kind::Offline, QStringLiteral("x")};
    const FastFindStatus::Line line{QStringLiteral("3 clips found"), false};
    const QString warning = QStringLiteral("The search failed.");
    struct Case
    {
        const char *name;
        RunBannerModel::Inputs inputs;
        Kind kind;
        QString text;
        bool isError;
    };
    const Case cases[] = {
        {"all at once",
         {run, Transcriber::State::running(QStringLiteral("40%")), problem, line, warning, {}},
         Kind::Run,
         run.text,
         false},
        {"transcription running",
         {{}, Transcriber::State::running(QStringLiteral("40%")), problem, line, warning, {}},
         Kind::Transcription,
         QStringLiteral("40%"),
         false},
        {"queued gives no row",
         {{}, Transcriber::State::queued(), problem, line, warning, {}},
         Kind::AIProblem,
         problem.title(),
         true},
        {"status line", {{}, {}, {}, line, warning, {}}, Kind::Status, line.text, false},
        {"error line",
         {{}, {}, {}, FastFindStatus::Line{QStringLiteral("bad"), true}, {}, {}},
         Kind::Status,
         QStringLiteral("bad"),
         true},
        {"warning", {{}, {}, {}, {}, warning, {}}, Kind::Warning, warning, true},
        {"warning dismissed", {{}, {}, {}, {}, warning, warning}, Kind::None, {}, false},
        {"another warning", {{}, {}, {}, {}, warning, QStringLiteral("older")}, Kind::Warning, warning, true},
        {"nothing", {}, Kind::None, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RunBannerModel::Row row = RunBannerModel::choose(c.inputs);
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.text, c.text);
        EXPECT_EQ(row.isError, c.isError);
    }
}

class RunBannerModelTest : public ::testing::Test, protected ModelWorld
{
protected:
    Transcriber transcriber;
    QDateTime clock = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
    QString stem = QStringLiteral("call");
    QString url = home.path(QStringLiteral("rec/call.mp4"));

    void SetUp() override
    {
        makeModel([this] { return clock; });
    }
    std::unique_ptr<RunBannerModel> banner()
    {
        return std::make_unique<RunBannerModel>(RunBannerModel::Services{.model = model.get(),
                                                                         .transcriber = &transcriber,
                                                                         .status = &status,
                                                                         .health = &health,
                                                                         .clock = [this] { return clock; },
                                                                         .tick = 20ms},
                                                stem, url);
    }
};

TEST_F(RunBannerModelTest, RunRowTicksItsElapsedTime)
{
    auto row = banner();
    EXPECT_EQ(row->rowName(), QString());
    model->send(QStringLiteral("REPROCESS"), url);
    EXPECT_EQ(row->rowName(), QStringLiteral("run"));
    EXPECT_EQ(row->elapsed(), QStringLiteral("0:00"));
    QSignalSpy ticks(row.get(), &RunBannerModel::elapsedChanged);
    clock = clock.addSecs(3725);
    ASSERT_TRUE(waitFor([&] { return ticks.size() >= 2; }));
    EXPECT_EQ(row->elapsed(), QStringLiteral("62:05"));
}

TEST_F(RunBannerModelTest, Dismissals)
{
    auto row = banner();
    status.setLine(stem, {QStringLiteral("No clips this time"), true});
    EXPECT_EQ(row->rowName(), QStringLiteral("status"));
    row->dismiss();
    EXPECT_FALSE(status.line(stem).has_value()) << "removed for every observer";

    // A refused run leaves a warning note as the chat's last message.
    transcription.active.insert(stem);
    model->send(QStringLiteral("REPROCESS"), url);
    EXPECT_EQ(row->rowName(), QStringLiteral("warning"));
    EXPECT_EQ(row->text(), QStringLiteral("This call is still being transcribed."));
    row->dismiss();
    EXPECT_EQ(row->rowName(), QString());
    model->send(QStringLiteral("REPROCESS"), url);
    EXPECT_EQ(row->rowName(), QString()) << "the same text stays hidden";

    auto other = banner();
    EXPECT_EQ(other->rowName(), QStringLiteral("warning")) << "the dismissal belongs to one banner";

    health.report({AIError::Kind::Server, QStringLiteral("503")});
    EXPECT_EQ(row->rowName(), QStringLiteral("aiProblem"));
    ASSERT_TRUE(row->aiBanner());
    EXPECT_EQ(row->aiBanner()->kind(), QStringLiteral("server"));
}

// A busy answer, then an unreadable one: the card tells the unreadable one,
// and its "Try again" sends the same search again (not the health
// monitor's waiting work); dismissed, it goes as the note's row would, and
// the busy words don't come back.
TEST_F(RunBannerModelTest, AnUnreadableReplyAfterABusyOneIsToldAsItself)
{
    auto row = banner();
    const AIError unreadable{AIError::Kind::Other, QStringLiteral("reply without a clip list: <html>")};
    model->send(QStringLiteral("more reels"), url);
    work.searches.last().done(AIError{AIError::Kind::Server, QStringLiteral("HTTP 500 ")});
    EXPECT_EQ(row->rowName(), QStringLiteral("aiProblem"));
    model->send(QStringLiteral("funnier clips"), url);
    work.searches.last().done(unreadable);
    EXPECT_EQ(row->rowName(), QStringLiteral("searchFailure"));
    ASSERT_TRUE(row->aiBanner());
    EXPECT_EQ(row->aiBanner()->error(), unreadable);
    EXPECT_TRUE(health.pausesAutomaticRuns()) << "the pause holds automatic runs back";

    row->aiBanner()->tryAgain();
    ASSERT_EQ(work.searches.size(), 3);
    EXPECT_EQ(work.searches.last().instruction, QStringLiteral("funnier clips"));
    EXPECT_EQ(row->rowName(), QStringLiteral("run"));
    EXPECT_TRUE(health.hasResumeAction()) << "the busy search still waits for its retry";
    work.searches.last().done(unreadable);
    EXPECT_EQ(row->rowName(), QStringLiteral("searchFailure"));

    row->dismiss();
    EXPECT_EQ(row->rowName(), QString());
    EXPECT_EQ(banner()->rowName(), QStringLiteral("searchFailure")) << "the dismissal belongs to one banner";
}

} // namespace
