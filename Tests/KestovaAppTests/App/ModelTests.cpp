#include "App/Model.h"

#include "App/FakeTranscriptionQueue.h"
#include "Library/RecordingStore.h"
#include "ModelRules.h"
#include "QtPrinters.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QMutex>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QDateTime now = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);

// The recordings folder as a test lays it out, and what happened, in order:
// "scan" for each scan of the store, "setup" for each workspace set-up.
struct Events
{
    QMutex mutex;
    QStringList log;
    QList<Recording> recordings;

    void add(const QString &event)
    {
        QMutexLocker lock(&mutex);
        log.append(event);
    }
    QStringList snapshot()
    {
        QMutexLocker lock(&mutex);
        return log;
    }
    void list(const QStringList &stems)
    {
        QMutexLocker lock(&mutex);
        recordings.clear();
        for (const QString &stem : stems)
            recordings.append(Recording{
                .stem = stem, .url = QStringLiteral("/rec/") + stem + QStringLiteral(".mp4"), .videoMissing = true});
    }
};

class ModelTest : public ::testing::Test
{
protected:
    TempHome home;
    Events events;
    FakeTranscriptionQueue transcription;
    WorkspaceSetupRunner setup{[this](const Workspace::SetupProgress &) {
        events.add(QStringLiteral("setup"));
        return std::optional<Workspace::SetupError>{Workspace::SetupError{QStringLiteral("ignored")}};
    }};
    RecordingStore store{
        home.path(QStringLiteral("rec")),
        home.path(QStringLiteral("ws")),
        home.path(QStringLiteral("thumbs")),
        home.path(QStringLiteral("state")),
        nullptr,
        [this](const QString &, const QString &, const QString &, const QDateTime &, const RecorderActivity &) {
            events.add(QStringLiteral("scan"));
            QMutexLocker lock(&events.mutex);
            return events.recordings;
        }};
    ChatStore chats{home.path(QStringLiteral("state/chats"))};

    std::unique_ptr<Model> makeModel()
    {
        return std::make_unique<Model>(store, chats, transcription, setup, [] { return now; });
    }
    void refresh(Model &model)
    {
        bool done = false;
        model.refresh([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
};

TEST_F(ModelTest, AChatLeftInFlightGetsOneNoteAndLosesItsMarkWhileOthersKeepTheirBytes)
{
    const QByteArray idle =
        R"({"messages": [{"role": "user", "text": "hi", "date": "2026-03-01T10:00:00Z"}], "sessionID": "keep"})";
    writeFile(chats.dir() + QStringLiteral("/idle.json"), idle);
    writeFile(chats.dir() + QStringLiteral("/flying.json"),
              R"({"messages": [{"role": "user", "text": "REPROCESS", "date": "2026-03-01T10:00:00Z"}],
                  "inFlight": {"startedAt": "2026-03-01T10:00:01Z"}})");

    const auto model = makeModel();

    const ChatRecord flying = model->chats().value(QStringLiteral("flying"));
    ASSERT_EQ(flying.messages.size(), 2);
    EXPECT_EQ(flying.messages.last(),
              (ChatRecord::Message{.role = QStringLiteral("assistant"), .text = Model::recoveryNote(), .date = now}));
    EXPECT_FALSE(flying.inFlight);
    EXPECT_EQ(chats.loadAll().value(QStringLiteral("flying")), flying); // saved
    EXPECT_EQ(readFile(chats.dir() + QStringLiteral("/idle.json")), idle);
    EXPECT_EQ(model->blockReason(QStringLiteral("/rec/flying.mp4")), std::nullopt);
    EXPECT_EQ(model->lastWarning(QStringLiteral("/rec/flying.mp4")),
              QStringLiteral("The app was closed before the search finished. Click Discover content to run it again."));

    // A second start finds nothing left to recover.
    const auto again = makeModel();
    EXPECT_EQ(again->chats().value(QStringLiteral("flying")).messages.size(), 2);
}

TEST_F(ModelTest, AQueuedTranscriptionCountsAsRunningAndBlocks)
{
    const auto model = makeModel();
    const QString url = QStringLiteral("/rec/2026-03-05_0900.mp4");
    EXPECT_FALSE(model->isRunning(url));
    EXPECT_EQ(model->blockReason(url), std::nullopt);

    transcription.active.insert(QStringLiteral("2026-03-05_0900"));
    EXPECT_TRUE(model->isRunning(url));
    EXPECT_EQ(model->blockReason(url), QStringLiteral("This call is still being transcribed."));
    EXPECT_FALSE(model->isRunning(QStringLiteral("/rec/other.mp4")));
}

TEST_F(ModelTest, TheSelectionFollowsTheListedRecordings)
{
    const auto model = makeModel();
    refresh(*model);
    EXPECT_EQ(model->selected(), std::nullopt);
    EXPECT_EQ(model->selectedRecording(), std::nullopt);

    events.list({QStringLiteral("b"), QStringLiteral("a")});
    refresh(*model);
    EXPECT_EQ(model->selected(), QStringLiteral("/rec/b.mp4"));
    model->setSelectedUrl(QStringLiteral("/rec/a.mp4"));
    refresh(*model);
    EXPECT_EQ(model->selectedRecording()->stem, QStringLiteral("a"));

    events.list({QStringLiteral("c"), QStringLiteral("b")});
    QSignalSpy changed(model.get(), &Model::selectedChanged);
    refresh(*model);
    EXPECT_EQ(model->selected(), QStringLiteral("/rec/c.mp4"));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ModelTest, BackgroundSetUpRefreshesBeforeAndAfterTheSetUp)
{
    const auto model = makeModel();
    bool done = false;
    model->backgroundSetUp([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));

    const QStringList log = events.snapshot();
    ASSERT_EQ(log.count(QStringLiteral("setup")), 1);
    EXPECT_EQ(log.count(QStringLiteral("scan")), 2);
    EXPECT_EQ(log.last(), QStringLiteral("scan")); // the second refresh follows the set-up's end
    EXPECT_TRUE(model->chats().isEmpty());         // a failed set-up writes no note
}

} // namespace
