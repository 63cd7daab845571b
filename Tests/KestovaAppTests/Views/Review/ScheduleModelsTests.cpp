#include "Ledger/ReviewStore.h"
#include "Scheduler/AutoSchedulerRunner.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "Views/Review/ScheduleChipModel.h"
#include "Views/Review/ScheduleSheetModel.h"

#include "QtPrinters.h"
#include "ScheduleSheetWorld.h"
#include "Scheduler/DraftSchedulingWorld.h"
#include "TempHome.h"
#include "WaitFor.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QJsonDocument>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

#include <limits>

namespace {

using Problem = ScheduleSheetModel::Problem;

const QTimeZone berlin("Europe/Berlin");
const QDateTime lastRun(QDate(2026, 3, 2), QTime(8, 5), Qt::UTC); // Mon, 2 Mar, 09:05 in Berlin

SchedulerStatus statusWith(const std::function<void(SchedulerStatus &)> &change)
{
    SchedulerStatus status;
    status.lastRun = lastRun;
    status.source = QStringLiteral("app");
    change(status);
    return status;
}

SchedulerStatus::Channel channel(const QString &service, qint64 queued, bool enabled = true, bool verified = true)
{
    return {service, service, service, queued, 10, verified, enabled, std::nullopt};
}

TEST(ScheduleSheetSummary, SumsChannelsAndDrafts)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    struct Case
    {
        std::optional<SchedulerStatus> status;
        QString summary;
    };
    const QList<Case> cases{
        {std::nullopt, QStringLiteral("Not run yet — it runs when the app opens and 3 times a day.")},
        {statusWith([](SchedulerStatus &s) { s.channels = {channel(QStringLiteral("tiktok"), 2, false)}; }),
         QStringLiteral("No drafts waiting. Checked Mon, 2 Mar, 09:05.")},
        {statusWith([](SchedulerStatus &s) {
             s.channels = {channel(QStringLiteral("linkedin"), 3), channel(QStringLiteral("x"), 1)};
             s.drafts = 1;
         }),
         QStringLiteral("Scheduled in Buffer: Linkedin 3/10, X 1/10 · 1 reel in drafts. Checked Mon, 2 Mar, 09:05.")},
        {statusWith([](SchedulerStatus &s) {
             s.channels = {channel(QStringLiteral("google business"), 0)};
             s.drafts = 2;
         }),
         QStringLiteral("Scheduled in Buffer: Google Business 0/10 · 2 reels in drafts. Checked Mon, 2 Mar, 09:05.")},
        {statusWith([](SchedulerStatus &s) { s.drafts = 0; }),
         QStringLiteral("No drafts waiting. Checked Mon, 2 Mar, 09:05.")},
        // After the channels it goes on the sentence in lower case.
        {statusWith([](SchedulerStatus &s) { s.channels = {channel(QStringLiteral("x"), 1)}; }),
         QStringLiteral("Scheduled in Buffer: X 1/10 · no drafts waiting. Checked Mon, 2 Mar, 09:05.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScheduleSheetModel::summary(c.status, berlin), c.summary);
}

TEST(ScheduleSheetProblem, FollowsGateThenTheCommonestCodeThenUnreadChannels)
{
    auto errors = [](const QStringList &lines, bool allVerified = true) {
        return statusWith([&](SchedulerStatus &s) {
            s.errors = lines;
            s.channels = {channel(QStringLiteral("x"), 0, false, allVerified)};
        });
    };
    const std::optional<Problem> none;
    const Problem offline{QStringLiteral("No internet connection on the last run."), true};
    const Problem refused{QStringLiteral("Buffer refused a post. It's retried on the next run."), true};
    struct Case
    {
        const char *name;
        std::optional<SchedulerStatus> status;
        std::optional<Problem> problem;
    };
    const QList<Case> cases{
        {"no status", std::nullopt, none},
        {"gate before errors", statusWith([](SchedulerStatus &s) {
             s.gate = QStringLiteral("Sending approved reels to Buffer is paused.");
             s.errors = {QStringLiteral("a: network")};
         }),
         Problem{QStringLiteral("Sending approved reels to Buffer is paused."), false}},
        {"commonest code",
         errors({QStringLiteral("a → One: network"), QStringLiteral("b → One: network"),
                 QStringLiteral("c → One: upload_failed")}),
         offline},
        {"upload", errors({QStringLiteral("c → One: upload_failed")}),
         Problem{QStringLiteral("A video upload failed. It's retried on the next run."), true}},
        {"not connected", errors({QStringLiteral("c: \tnot_connected ")}),
         Problem{QStringLiteral("Can't reach Buffer or your account. Check the Buffer connection in Settings."), true}},
        {"a line without a colon", errors({QStringLiteral("network")}), offline},
        {"a line break stays", errors({QStringLiteral("a: network\n")}), refused},
        {"any other code", errors({QStringLiteral("2 approved reels can't go to Buffer")}), refused},
        {"empty lines, all verified", errors({QString(), QStringLiteral(":"), QStringLiteral("::")}), none},
        {"empty lines, one unverified", errors({QString(), QStringLiteral(":")}, false),
         Problem{QStringLiteral("Couldn't read Buffer on the last run. It tries again on the next one."), true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScheduleSheetModel::problem(c.status), c.problem) << c.name;
}

TEST(ScheduleSheetRules, SteppersClampTheStoredValueAndTheAgentNoteShowsWhenUseful)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    struct Step
    {
        qint64 stored;
        int delta;
        qint64 high;
        qint64 result;
    };
    const QList<Step> steps{
        {500, -1, 100, 100}, {0, 1, 100, 1}, {10, 1, 100, 11}, {100, 1, 100, 100},
        {1, -1, 5, 1},       {9, -1, 5, 5},  {most, 1, 5, 5},  {std::numeric_limits<qint64>::min(), -1, 5, 1}};
    for (const Step &s : steps)
        EXPECT_EQ(ScheduleSheetModel::stepped(s.stored, s.delta, 1, s.high), s.result) << s.stored << " " << s.delta;

    EXPECT_EQ(ScheduleSheetModel::agentNote(false, QStringLiteral("Not available in this build")),
              QStringLiteral("Background helper: Not available in this build"));
    EXPECT_EQ(ScheduleSheetModel::agentNote(true, QStringLiteral("Off")), QStringLiteral("Background helper: Off"));
    EXPECT_EQ(ScheduleSheetModel::agentNote(true, QStringLiteral("On — runs 3 times a day while the app is closed")),
              QString());
}

TEST(ScheduleChip, LineProblemAndIndicator)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    using Indicator = ScheduleChipModel::Indicator;
    const SchedulerStatus::Upcoming next{std::nullopt, QStringLiteral("c1"),
                                         QDateTime(QDate(2026, 3, 3), QTime(11, 0), Qt::UTC)};
    struct Case
    {
        const char *name;
        std::optional<SchedulerStatus> status;
        QString line;
        bool problem;
    };
    const QList<Case> cases{
        {"no status", std::nullopt, QStringLiteral("Not run yet"), false},
        {"gate with errors", statusWith([](SchedulerStatus &s) {
             s.gate = QString();
             s.errors = {QStringLiteral("x")};
         }),
         QStringLiteral("Paused"), true},
        {"nothing", statusWith([](SchedulerStatus &s) { s.drafts = 0; }), QStringLiteral("Nothing scheduled"), false},
        {"one draft", statusWith([](SchedulerStatus &s) { s.drafts = 1; }), QStringLiteral("1 in drafts"), false},
        {"negative drafts", statusWith([](SchedulerStatus &s) { s.drafts = -2; }), QStringLiteral("Nothing scheduled"),
         false},
        {"next and drafts", statusWith([&](SchedulerStatus &s) {
             s.upcoming = {next, {std::nullopt, QStringLiteral("c1"), next.dueAt.addDays(-1)}};
             s.drafts = 3;
         }),
         QStringLiteral("next Tue, 3 Mar, 12:00 · 3 in drafts"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ScheduleChipModel::line(c.status, berlin), c.line) << c.name;
        EXPECT_EQ(ScheduleChipModel::problem(c.status), c.problem) << c.name;
    }
    EXPECT_EQ(ScheduleChipModel::indicator(true, true), Indicator::spinner);
    EXPECT_EQ(ScheduleChipModel::indicator(false, true), Indicator::dot);
    EXPECT_EQ(ScheduleChipModel::indicator(false, false), Indicator::none);
}

TEST(ScheduleNetworks, OneSwitchPerNetworkAndSavesKeepOtherMembers)
{
    using Network = ScheduleNetworkListModel::Network;
    const QList<PublishJob::Channel> channels{{QStringLiteral("1"), QStringLiteral("Twitter"), QStringLiteral("a")},
                                              {QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("b")},
                                              {QStringLiteral("3"), QStringLiteral("linkedin"), QStringLiteral("c")},
                                              {QStringLiteral("4"), QStringLiteral("linkedin"), QStringLiteral("d")},
                                              {QStringLiteral("5"), QStringLiteral("bluesky"), QStringLiteral("e")}};
    QJsonObject settings = QJsonDocument::fromJson(R"({"model":"m","platforms":{
        "x":true, "linkedin":{"enabled":false,"hashtags":3}, "gone":{"enabled":false}}})")
                               .object();
    const QList<Network> networks = ScheduleNetworkListModel::load(settings, channels);
    EXPECT_EQ(networks, (QList<Network>{{QStringLiteral("bluesky"), true},
                                        {QStringLiteral("linkedin"), false},
                                        {QStringLiteral("x"), true}}));
    EXPECT_TRUE(ScheduleNetworkListModel::load({}, {}).isEmpty());

    ScheduleNetworkListModel::apply(
        settings,
        {{QStringLiteral("bluesky"), true}, {QStringLiteral("linkedin"), true}, {QStringLiteral("x"), false}});
    EXPECT_EQ(settings, QJsonDocument::fromJson(R"({"model":"m","platforms":{
        "x":{"enabled":false}, "linkedin":{"enabled":true,"hashtags":3}, "gone":{"enabled":false},
        "bluesky":{"enabled":true}}})")
                            .object());
}

// The schedule sheet's world with one posting time a day on channel c1.
class ScheduleSheetFixture : public ScheduleSheetWorld
{
protected:
    void SetUp() override
    {
        ScheduleSheetWorld::SetUp();
        world.buffer->schedules.clear();
        world.buffer->schedules.insert(QStringLiteral("c1"), world.daily({QStringLiteral("12:00")}));
    }
    ScheduleSheetModel::Services services() { return sheetServices(QStringLiteral("Off"), true); }
    QByteArray autoschedule() const { return readFile(root + QStringLiteral("/autoschedule.json")); }
};

TEST_F(ScheduleSheetFixture, SettingsAreSavedCompactAndOnlySwitchesAskForAPass)
{
    writeFile(root + QStringLiteral("/autoschedule.json"), R"({"enabled":true,"queueLimit":500,"horizonDays":7})");
    ScheduleSheetModel model(services());
    QAbstractItemModelTester tester(model.networks());
    EXPECT_EQ(model.reelsPerDayLabel(), QStringLiteral("Max reels per channel per day: 1"));
    EXPECT_EQ(model.queueLimitLabel(), QStringLiteral("Max scheduled posts per channel: 500 (Buffer free plan: 10)"));

    model.step(ScheduleSheetModel::Stepper::queueLimit, -1);
    EXPECT_EQ(autoschedule(), R"({"enabled":true,"queueLimit":100,"horizonDays":7})");
    EXPECT_FALSE(runner->hasPendingRequest());
    model.step(ScheduleSheetModel::Stepper::reelsPerDay, 1);
    model.step(ScheduleSheetModel::Stepper::reelsPerDay, -1);
    model.step(ScheduleSheetModel::Stepper::postsPerDay, 1);
    EXPECT_EQ(autoschedule(),
              R"({"enabled":true,"queueLimit":100,"horizonDays":7,"postsPerDay":1,"textPostsPerDay":2})");
    EXPECT_FALSE(runner->hasPendingRequest());

    model.setSendEnabled(false);
    EXPECT_EQ(autoschedule(),
              R"({"enabled":false,"queueLimit":100,"horizonDays":7,"postsPerDay":1,"textPostsPerDay":2})");
    EXPECT_FALSE(model.sendEnabled());
    EXPECT_TRUE(runner->hasPendingRequest());
    EXPECT_TRUE(waitFor([&] { return model.agentNote() == QStringLiteral("Background helper: Off"); }));
}

// The user's pause and limits in a file that no longer reads are neither
// shown as the defaults' "on" nor written over: the first save keeps the
// file aside.
TEST_F(ScheduleSheetFixture, AnUnreadableFileShowsPausedAndIsSetAsideBeforeTheFirstSave)
{
    const QByteArray damaged = R"({"enabled":false,"queueLimit":3,"horizonDays":7,)";
    writeFile(root + QStringLiteral("/autoschedule.json"), damaged);
    ScheduleSheetModel::Services paused = services();
    paused.clock = [] { return QDateTime(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC); };
    ScheduleSheetModel model(paused);
    EXPECT_TRUE(
        model.settingsFileLine().startsWith(QStringLiteral("autoschedule.json can't be read; fix or remove it.")))
        << model.settingsFileLine().toStdString();
    EXPECT_FALSE(model.sendEnabled());
    EXPECT_EQ(autoschedule(), damaged) << "nothing written by opening the sheet";

    model.step(ScheduleSheetModel::Stepper::queueLimit, 1);
    EXPECT_EQ(autoschedule(), R"({"enabled":false,"queueLimit":11,"horizonDays":13})");
    const QString aside = QStringLiteral("autoschedule.json.damaged-20250314T093000Z");
    EXPECT_EQ(readFile(root + u'/' + aside), damaged);
    EXPECT_TRUE(model.settingsFileLine().contains(aside)) << model.settingsFileLine().toStdString();
    EXPECT_TRUE(model.settingsError().isEmpty());

    // Damaged again behind the sheet's back: set aside once more, never lost.
    writeFile(root + QStringLiteral("/autoschedule.json"), "{");
    model.setSendEnabled(true);
    EXPECT_EQ(autoschedule(), R"({"enabled":true,"queueLimit":11,"horizonDays":13})");
    EXPECT_EQ(readFile(root + u'/' + aside + QStringLiteral("-2")), "{");
    model.step(ScheduleSheetModel::Stepper::queueLimit, 1);
    EXPECT_TRUE(model.settingsFileLine().isEmpty());
}

// A damaged settings.json: the network switches are said to be the
// defaults, and the first switch keeps the file aside before it writes.
TEST_F(ScheduleSheetFixture, AnUnreadableWorkspaceSettingsFileIsNamedAndKeptAside)
{
    const QString settings = world.workspace + QStringLiteral("/settings.json");
    const QByteArray damaged = R"({"networks": {"linkedin": fal)";
    writeFile(settings, damaged);
    ScheduleSheetModel model(services());
    EXPECT_TRUE(model.settingsFileLine().startsWith(QStringLiteral("settings.json can't be read; fix or remove it.")))
        << model.settingsFileLine().toStdString();
    EXPECT_EQ(readFile(settings), damaged) << "nothing written by opening the sheet";
    ASSERT_EQ(model.networks()->rowCount(), 2);

    model.setNetworkEnabled(1, false);
    EXPECT_TRUE(model.settingsFileLine().isEmpty()) << model.settingsFileLine().toStdString();
    const QStringList aside = QDir(world.workspace).entryList({QStringLiteral("settings.json.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(world.workspace + u'/' + aside.first()), damaged);
}

TEST_F(ScheduleSheetFixture, AFailedSaveIsReportedAndTheControlKeepsTheStoredValue)
{
    QDir().mkpath(root + QStringLiteral("/autoschedule.json")); // a folder: never replaced
    QDir().mkpath(world.workspace + QStringLiteral("/settings.json"));
    ScheduleSheetModel model(services());
    ASSERT_EQ(model.networks()->rowCount(), 2);

    // A folder is no settings file: shown paused, as the scheduler takes it.
    EXPECT_FALSE(model.sendEnabled());
    model.setSendEnabled(true);
    EXPECT_FALSE(model.sendEnabled());
    EXPECT_TRUE(model.settingsError().startsWith(QStringLiteral("Couldn't save the setting: ")))
        << model.settingsError().toStdString();
    model.step(ScheduleSheetModel::Stepper::reelsPerDay, 1);
    EXPECT_EQ(model.settings().postsPerDay, std::nullopt);

    model.setNetworkEnabled(0, false);
    EXPECT_TRUE(model.networks()->networks()[0].enabled);
    EXPECT_TRUE(model.settingsError().startsWith(QStringLiteral("Couldn't save the setting: ")));
    EXPECT_FALSE(runner->hasPendingRequest());
}

TEST_F(ScheduleSheetFixture, ANetworkSwitchCreatesSettingsAndAsksForAPass)
{
    ScheduleSheetModel model(services());
    ASSERT_EQ(model.networks()->rowCount(), 2); // linkedin, tiktok
    model.setNetworkEnabled(1, false);
    EXPECT_EQ(
        QJsonDocument::fromJson(readFile(world.workspace + QStringLiteral("/settings.json"))).object(),
        QJsonDocument::fromJson(R"({"platforms":{"linkedin":{"enabled":true},"tiktok":{"enabled":false}}})").object());
    EXPECT_TRUE(runner->hasPendingRequest());
}

TEST_F(ScheduleSheetFixture, PlanThenConfirmShowsTheOutcomeAndAsksForAPass)
{
    world.reel(QStringLiteral("01_a.mp4"));
    ScheduleSheetModel model(services());
    model.makePlan();
    EXPECT_EQ(model.planTitle(), QStringLiteral("Planning…"));
    EXPECT_FALSE(model.planEnabled());
    ASSERT_TRUE(waitFor([&] { return model.hasPlan(); }));
    ASSERT_EQ(model.rows()->rowCount(), 1);
    EXPECT_TRUE(model.rows()
                    ->data(model.rows()->index(0), ScheduleRowListModel::TextRole)
                    .toString()
                    .startsWith(QStringLiteral("01 · A → One, ")));

    model.confirm();
    EXPECT_EQ(model.confirmTitle(), QStringLiteral("Sending…"));
    ASSERT_TRUE(waitFor([&] { return model.hasOutcome(); }));
    EXPECT_EQ(model.outcomeTitle(), QStringLiteral("Sent to Buffer: 1"));
    EXPECT_FALSE(model.hasPlan());
    EXPECT_FALSE(model.sending());
    EXPECT_TRUE(runner->hasPendingRequest());
}

// Buffer's answer waits until the test lets it go.
class GatedTransport final : public PublisherTransport
{
public:
    explicit GatedTransport(std::shared_ptr<ConfirmTransport> inner) : m_inner(std::move(inner)) {}
    std::atomic<bool> open{false};
    std::atomic<bool> waiting{false};

    std::optional<PublishErrorCode> preflight() override { return m_inner->preflight(); }
    Published<QString> upload(const QString &f) override { return m_inner->upload(f); }
    Published<QString> createPost(const QString &t, const QString &c, const QDateTime &d, const QString &v,
                                  PostKind k) override
    {
        return m_inner->createPost(t, c, d, v, k);
    }
    bool isTemporaryHosting() const override { return false; }
    Published<QString> createDraft(const QString &t, const QString &c, const std::optional<QString> &v,
                                   const std::optional<QJsonObject> &m) override
    {
        return m_inner->createDraft(t, c, v, m);
    }
    Published<ScheduledPost> scheduleDraft(const QString &p, const QString &t, const QString &c, const QDateTime &d,
                                           const QString &v, const std::optional<QJsonObject> &m) override
    {
        waiting = true;
        while (!open)
            QThread::msleep(5);
        return m_inner->scheduleDraft(p, t, c, d, v, m);
    }
    bool releaseVideo(const QString &u) override { return m_inner->releaseVideo(u); }
    Published<QString> createPostDraft(const QString &t, const QString &c, const std::optional<QString> &i,
                                       const std::optional<QJsonObject> &m) override
    {
        return m_inner->createPostDraft(t, c, i, m);
    }
    Published<ScheduledPost> schedulePostDraft(const QString &p, const QString &t, const QString &c, const QDateTime &d,
                                               const std::optional<QString> &i,
                                               const std::optional<QJsonObject> &m) override
    {
        return m_inner->schedulePostDraft(p, t, c, d, i, m);
    }
    Published<QString> uploadImage(const QString &f) override { return m_inner->uploadImage(f); }

private:
    std::shared_ptr<ConfirmTransport> m_inner;
};

TEST_F(ScheduleSheetFixture, ClosingTheSheetMidConfirmStillRecordsAndAsksForAPass)
{
    const QString key = world.reel(QStringLiteral("01_a.mp4"));
    auto gated = std::make_shared<GatedTransport>(world.transport);
    SchedulerEnv env = world.env();
    env.transport = gated;
    auto sheet =
        std::make_unique<ScheduleSheetModel>(ScheduleSheetModel::Services{.review = review.get(),
                                                                          .runner = runner.get(),
                                                                          .stateRoot = root,
                                                                          .makeEnv = [env] { return env; },
                                                                          .agentStatus = {},
                                                                          .embedded = false,
                                                                          .channels = [this] { return world.channels; },
                                                                          .zone = berlin});
    sheet->makePlan();
    ASSERT_TRUE(waitFor([&] { return sheet->hasPlan(); }));
    sheet->confirm();
    ASSERT_TRUE(waitFor([&] { return gated->waiting.load(); }));
    sheet.reset(); // Done
    gated->open = true;
    EXPECT_TRUE(waitFor([&] { return world.record(key).status == ChannelPost::Status::scheduled; }));
    EXPECT_TRUE(waitFor([&] { return runner->hasPendingRequest(); }));
}

} // namespace
