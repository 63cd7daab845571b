#include "Clips/AutoFindManager.h"

#include "Clips/AIHealth.h"
#include "Clips/FastFind.h"
#include "Library/RecordingStore.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "Transcription/Transcriber.h"
#include "WaitFor.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The model as automatic discovery sees it, scripted by the test: each
// search and render waits until the test completes it.
class FakeHost : public DiscoveryHost
{
public:
    struct Search
    {
        QString stem;
        SearchDone done;
    };
    struct Render
    {
        QString clip;
        QString stem;
        RenderDone done;
    };

    explicit FakeHost(RecordingStore *store) : m_store(store) {}

    RecordingStore *store() const override { return m_store; }
    bool runsEmpty() const override { return runs == 0; }
    bool busy() const override { return isBusy; }
    void autoFindReels(const Recording &recording, SearchDone done) override
    {
        searches.append({recording.stem, std::move(done)});
    }
    void autoRender(const QString &clip, const Recording &recording, RenderDone done) override
    {
        renders.append({clip, recording.stem, std::move(done)});
    }

    int runs = 0;
    bool isBusy = false;
    QList<Search> searches;
    QList<Render> renders;

private:
    RecordingStore *m_store;
};

const QDateTime start(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
const QString older = QStringLiteral("2026-03-02_0900");
const QString newer = QStringLiteral("2026-03-03_0900");
const QString shortCall = QStringLiteral("2026-03-03_1500");

QByteArray sidecar(const QDateTime &started, double seconds, bool audioOnly = false)
{
    QJsonObject object{{QStringLiteral("startedAt"), started.toString(Qt::ISODate)},
                       {QStringLiteral("endedAt"), started.addSecs(qint64(seconds)).toString(Qt::ISODate)}};
    if (audioOnly)
        object.insert(QStringLiteral("audioOnly"), true);
    return QJsonDocument(object).toJson();
}

class AutoFindManagerTest : public ::testing::Test
{
protected:
    AutoFindManagerTest()
    {
        // Discovery was first started well before these calls.
        defaults().setValue(AutoFindManager::sinceKey, AutoFind::referenceSeconds(start.addDays(-30)));
    }

    UserDefaults defaults() const { return UserDefaults::forApplication(home.configHome(), QStringLiteral("app")); }
    QString workspace() const { return home.path(QStringLiteral("ws")); }
    QString job(const QString &stem) const { return workspace() + QStringLiteral("/jobs/") + stem; }

    // A finished, transcribed call of `seconds`.
    void addCall(const QString &stem, double seconds, bool audioOnly = false)
    {
        const QDateTime started = Recording::stemParts(stem, QTimeZone::utc())->date;
        writeFile(
            home.path(QStringLiteral("rec/") + stem + (audioOnly ? QStringLiteral(".m4a") : QStringLiteral(".mp4"))));
        writeFile(home.path(QStringLiteral("rec/") + stem + QStringLiteral(".json")),
                  sidecar(started, seconds, audioOnly));
        writeFile(job(stem) + QStringLiteral("/words_all.json"), "{}");
    }

    void loadStore(int count)
    {
        store.refresh();
        ASSERT_TRUE(waitFor([&] { return store.recordings().size() == count; }));
    }

    std::unique_ptr<AutoFindManager> makeManager()
    {
        return std::make_unique<AutoFindManager>(AutoFindManager::Options{
            .status = &status,
            .health = &health,
            .transcriber = &transcriber,
            .defaults = [this] { return defaults(); },
            .now = [this] { return clock; },
            .recordingInProgress = [this](const QDateTime &) { return recording; },
            .enqueuePostImages =
                [this](const QString &stem, bool audioOnly) {
                    postImages.append({stem, audioOnly});
                },
            .interval = 1h,
        });
    }

    void writeShortlist(const QString &stem, const QByteArray &clips)
    {
        writeFile(job(stem) + QStringLiteral("/shortlist.json"), "{\"clips\":" + clips + "}");
    }

    void addReel(const QString &stem, const QString &name)
    {
        writeFile(workspace() + QStringLiteral("/output/") + stem + QLatin1Char('/') + name);
    }

    QString line(const QString &stem) const { return status.line(stem).value_or(FastFindStatus::Line{}).text; }

    TempHome home;
    RecordingStore store{home.path(QStringLiteral("rec")), workspace(), home.path(QStringLiteral("thumbs")),
                         home.path(QStringLiteral("state"))};
    FakeHost host{&store};
    FastFindStatus status;
    AIHealth health{nullptr, 10ms};
    Transcriber transcriber;
    QDateTime clock = start;
    bool recording = false;
    QList<std::pair<QString, bool>> postImages;
    std::unique_ptr<AutoFindManager> manager = makeManager();
};

TEST_F(AutoFindManagerTest, SearchesTheNewestAndRendersRecommendedClipsOneAtATime)
{
    addCall(older, 600);
    addCall(newer, 600);
    addCall(shortCall, 179);
    loadStore(3);
    manager->start(&host);
    ASSERT_EQ(host.searches.size(), 1);
    EXPECT_EQ(host.searches[0].stem, newer);
    EXPECT_EQ(manager->active(), newer);

    // Lower-case ids as the search wrote them; reel files carry upper case.
    writeShortlist(newer, R"([{"id":"a","title":"1"},{"id":"b","title":"2","recommended":true},
        {"id":"c","title":"3"},{"id":"d","title":"4","recommended":true},{"id":"e","title":"5"}])");
    host.searches[0].done(5);
    EXPECT_EQ(line(newer), QStringLiteral("Discovered 5 reels. Rendering the 2 recommended reels, one at a time…"));
    EXPECT_EQ(manager->records().value(newer).renderQueue, (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
    EXPECT_EQ(postImages, (QList<std::pair<QString, bool>>{{newer, false}}));

    ASSERT_TRUE(waitFor([&] { return host.renders.size() == 1; }));
    EXPECT_EQ(host.renders[0].clip, QStringLiteral("B"));
    EXPECT_EQ(manager->active(), newer);
    manager->evaluate();
    EXPECT_EQ(host.renders.size(), 1) << "one render at a time";
    EXPECT_EQ(host.searches.size(), 1);

    addReel(newer, QStringLiteral("B_two.mp4"));
    host.renders[0].done(std::nullopt);
    EXPECT_EQ(line(newer), QStringLiteral("Rendered 1 of 2 reels…"));
    ASSERT_TRUE(waitFor([&] { return host.renders.size() == 2; }));
    EXPECT_EQ(host.renders[1].clip, QStringLiteral("D"));
    addReel(newer, QStringLiteral("D_four.mp4"));
    host.renders[1].done(std::nullopt);
    EXPECT_EQ(line(newer), QStringLiteral("2 reels ready. Approve the ones you like."));

    ASSERT_TRUE(waitFor([&] { return host.searches.size() == 2; }));
    EXPECT_EQ(host.searches[1].stem, older);
    EXPECT_EQ(host.renders.size(), 2);
}

TEST_F(AutoFindManagerTest, ARenderFailureStopsTheRendersOfThatRecording)
{
    addCall(newer, 600);
    loadStore(1);
    manager->start(&host);
    writeShortlist(newer, R"([{"id":"A","title":"1","recommended":true},{"id":"B","title":"2","recommended":true}])");
    host.searches[0].done(2);
    ASSERT_TRUE(waitFor([&] { return host.renders.size() == 1; }));
    host.renders[0].done(QStringLiteral("HTTP 500 {\"error\":1}"));
    EXPECT_EQ(line(newer), QStringLiteral("Automatic render of reel A failed: Something went wrong. Render the rest "
                                          "from their cards in the Content tab."));
    EXPECT_TRUE(status.line(newer)->isError);
    EXPECT_EQ(manager->records().value(newer).renderFailed, QStringLiteral("Something went wrong."));
    manager->evaluate();
    QTest::qWait(50);
    EXPECT_EQ(host.renders.size(), 1);
    EXPECT_EQ(manager->active(), std::nullopt);
}

TEST_F(AutoFindManagerTest, AudioOnlyCallsSpeakOfPostsOnly)
{
    addCall(newer, 600, true);
    loadStore(1);
    writeFile(job(newer) + QStringLiteral("/posts.json"),
              R"({"version":1,"stem":"x","posts":[{"id":"p1"},{"id":"p2","status":"rejected"},{"id":"p3"}]})");
    manager->start(&host);
    writeShortlist(newer, R"([{"id":"A","title":"1","recommended":true}])");
    host.searches[0].done(1);
    EXPECT_EQ(line(newer), QStringLiteral("Audio only: no reels. 3 posts ready in the Content tab."));
    EXPECT_FALSE(manager->records().value(newer).renderQueue);
    EXPECT_EQ(postImages, (QList<std::pair<QString, bool>>{{newer, true}}));
    QTest::qWait(50);
    EXPECT_TRUE(host.renders.isEmpty());
}

TEST_F(AutoFindManagerTest, AnOutagePausesWithoutARecord)
{
    addCall(newer, 600);
    loadStore(1);
    manager->start(&host);
    status.setLine(newer, {QStringLiteral("old"), false});
    host.searches[0].done(AIError{AIError::Kind::Offline, QStringLiteral("URLError -1009 x")});
    EXPECT_TRUE(manager->records().isEmpty());
    EXPECT_EQ(status.line(newer), std::nullopt);
    EXPECT_TRUE(health.pausesAutomaticRuns());
    manager->evaluate();
    EXPECT_EQ(host.searches.size(), 1) << "paused";
    health.retry();
    EXPECT_EQ(host.searches.size(), 2) << "the health monitor's retry evaluates";
}

TEST_F(AutoFindManagerTest, TwoCountedFailuresGiveTheRecordingUp)
{
    addCall(newer, 600);
    loadStore(1);
    manager->start(&host);
    host.searches[0].done(AIError{AIError::Kind::Other, QStringLiteral("HTTP 400 ")});
    EXPECT_EQ(line(newer), QStringLiteral("Automatic content discovery failed: Reel search hit a problem. Will try "
                                          "once more later."));
    EXPECT_FALSE(health.problem());

    clock = start.addSecs(1799);
    manager->evaluate();
    EXPECT_EQ(host.searches.size(), 1);
    clock = start.addSecs(1800);
    manager->evaluate();
    ASSERT_EQ(host.searches.size(), 2);
    host.searches[1].done(FastFind::Failure{QStringLiteral("This call has no transcript yet.")});
    EXPECT_EQ(line(newer), QStringLiteral("Automatic content discovery failed: This call has no transcript yet. Click "
                                          "Discover more content to try again."));
    EXPECT_TRUE(status.line(newer)->isError);
    EXPECT_EQ(manager->records().value(newer).attempts, 2);
    clock = start.addDays(5);
    manager->evaluate();
    EXPECT_EQ(host.searches.size(), 2);
}

TEST_F(AutoFindManagerTest, ABusyRecordingIsRetriedWithoutCounting)
{
    addCall(newer, 600);
    loadStore(1);
    manager->start(&host);
    status.setLine(newer, {QStringLiteral("Already discovering content in this recording."), false});
    host.searches[0].done(FastFind::Failure{FastFind::busyMessage});
    EXPECT_TRUE(manager->records().isEmpty());
    EXPECT_EQ(line(newer), QStringLiteral("Already discovering content in this recording."));
    EXPECT_EQ(manager->active(), std::nullopt);
    manager->evaluate();
    EXPECT_EQ(host.searches.size(), 2);
}

TEST_F(AutoFindManagerTest, NothingStartsWhileBusyRecordingDisabledOrActive)
{
    addCall(newer, 600);
    loadStore(1);
    host.isBusy = true;
    manager->start(&host);
    host.isBusy = false;
    host.runs = 1;
    manager->evaluate();
    host.runs = 0;
    recording = true;
    manager->evaluate();
    recording = false;
    defaults().setValue(AutoFindManager::enabledKey, false);
    manager->evaluate();
    EXPECT_TRUE(host.searches.isEmpty());

    defaults().setValue(AutoFindManager::enabledKey, QStringLiteral("no")); // not a flag: on
    manager->evaluate();
    ASSERT_EQ(host.searches.size(), 1);
    Q_EMIT store.recordingsChanged();
    QTest::qWait(50);
    manager->evaluate();
    EXPECT_EQ(host.searches.size(), 1) << "one search at a time";
}

TEST_F(AutoFindManagerTest, RecordsSurviveANewManager)
{
    addCall(newer, 600);
    loadStore(1);
    manager->start(&host);
    host.searches[0].done(0);
    const AutoFind::Records records = manager->records();
    EXPECT_EQ(records.value(newer).outcome, AutoFind::Outcome::NoMoments);
    EXPECT_EQ(makeManager()->records(), records);

    defaults().setValue(AutoFindManager::recordsKey, QStringLiteral("damaged"));
    EXPECT_TRUE(makeManager()->records().isEmpty());
}

TEST_F(AutoFindManagerTest, OlderCallsWaitForAdoption)
{
    defaults().remove(AutoFindManager::sinceKey);
    addCall(newer, 600);
    loadStore(1);
    manager->start(&host);
    EXPECT_EQ(AutoFind::fromReferenceSeconds(defaults().value(AutoFindManager::sinceKey).toDouble()), start);
    EXPECT_TRUE(host.searches.isEmpty()) << "ended before discovery was first started";

    manager->adopt(newer);
    EXPECT_EQ(defaults().stringListValue(AutoFindManager::adoptedKey), QStringList{newer});
    ASSERT_EQ(host.searches.size(), 1);
    EXPECT_EQ(host.searches[0].stem, newer);
}

TEST_F(AutoFindManagerTest, ReadyCount)
{
    addCall(newer, 600);
    loadStore(1);
    manager->start(&host);
    const Recording call = store.recordings().front();
    EXPECT_EQ(manager->readyCount(call), std::nullopt);
    writeShortlist(newer, R"([{"id":"A","title":"1"}])");
    host.searches[0].done(1);
    EXPECT_EQ(manager->readyCount(call), std::nullopt) << "a render is pending";
    ASSERT_TRUE(waitFor([&] { return host.renders.size() == 1; }));
    host.renders[0].done(std::nullopt);
    writeFile(job(newer) + QStringLiteral("/posts.json"),
              R"({"version":1,"stem":"x","posts":[{"id":"p1"},{"id":"p2","status":"rejected"}]})");
    EXPECT_EQ(manager->readyCount(call), 2);
    Recording rendered = call;
    rendered.status = Recording::Status::rendered(1);
    EXPECT_EQ(manager->readyCount(rendered), std::nullopt);
}

} // namespace
