#include "Rendering/RenderQueueRunner.h"

#include "Library/MediaFixtures.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString stem = QStringLiteral("2026-03-05_1400");
const QDateTime now = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), Qt::UTC);

// A build step that waits until the test lets each job finish, and says
// which jobs it saw on which thread.
struct FakeBuild
{
    struct Shared
    {
        QMutex mutex;
        QStringList started;
        QList<QThread *> threads;
        QSemaphore gate;
        RenderQueueRunner::BuildOutcome outcome;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    RenderQueueRunner::BuildStep step() const
    {
        return [s = shared](const RenderQueueState::Job &job, const QString &) {
            {
                QMutexLocker lock(&s->mutex);
                s->started.append(job.id);
                s->threads.append(QThread::currentThread());
            }
            s->gate.acquire();
            QMutexLocker lock(&s->mutex);
            return s->outcome;
        };
    }
    QStringList started() const
    {
        QMutexLocker lock(&shared->mutex);
        return shared->started;
    }
    void finishOne(const RenderQueueRunner::BuildOutcome &outcome = {})
    {
        {
            QMutexLocker lock(&shared->mutex);
            shared->outcome = outcome;
        }
        shared->gate.release();
    }
};

class RenderQueueRunnerTest : public ::testing::Test
{
protected:
    QString workspace() const { return home.path(QStringLiteral("workspace")); }
    QString queueFile() const { return home.path(QStringLiteral("state/renderqueue.json")); }

    std::unique_ptr<RenderQueueRunner> makeRunner()
    {
        auto runner = std::make_unique<RenderQueueRunner>(queueFile(), workspace(), build.step(), [] { return now; });
        runner->setHooks(RenderQueueRunner::Hooks{
            .finishRerenders = [this](const QString &s) { events.append(QStringLiteral("finishRerenders ") + s); },
            .applyReplacements = [this](const QString &s) { events.append(QStringLiteral("applyReplacements ") + s); },
            .runSoon = [this](int delay) { events.append(QStringLiteral("runSoon %1").arg(delay)); },
            .recordingsChanged = [this] { events.append(QStringLiteral("recordingsChanged")); },
        });
        return runner;
    }

    RenderQueueRunner::Completion completion(const QString &name)
    {
        return [this, name](const std::optional<QString> &failure) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            events.append(name + u' ' + failure.value_or(QStringLiteral("ok")));
        };
    }

    QStringList statuses(const RenderQueueRunner &runner) const
    {
        QStringList out;
        for (const auto &job : runner.state().jobs)
            out.append(job.id + u':' + RenderQueueState::statusName(job.status));
        return out;
    }

    ~RenderQueueRunnerTest() override
    {
        build.shared->gate.release(100); // never leave a worker waiting
    }

    TempHome home;
    FakeBuild build;
    QStringList events;
};

TEST_F(RenderQueueRunnerTest, BuildsOneJobAtATimeAfterStartWithHooksAndCallbacksInOrder)
{
    auto runner = makeRunner();
    runner->enqueue(stem, {QStringLiteral("a"), QStringLiteral("b")}, RenderSpec::Kind::Render,
                    completion(QStringLiteral("A")));
    EXPECT_FALSE(runner->isBuilding()); // nothing is built before start
    EXPECT_TRUE(build.started().isEmpty());
    EXPECT_TRUE(RenderQueueState::decode(readFile(queueFile())).has_value());

    runner->start({}, RenderQueueRunner::ChatsRead::All);
    runner->start({}, RenderQueueRunner::ChatsRead::All); // a second call does nothing
    ASSERT_TRUE(waitFor([&] { return build.started().size() == 1; }));
    EXPECT_EQ(statuses(*runner), (QStringList{QStringLiteral("A:rendering"), QStringLiteral("B:queued")}));
    EXPECT_EQ(RenderQueueState::decode(readFile(queueFile()))->jobs.front().status,
              RenderQueueState::Status::Rendering);
    EXPECT_NE(build.shared->threads.front(), qApp->thread());

    // While A builds, a new job is saved but waits.
    runner->enqueue(stem, {QStringLiteral("c")}, RenderSpec::Kind::Rerender);
    EXPECT_EQ(RenderQueueState::decode(readFile(queueFile()))->jobs.size(), 3);

    build.finishOne();
    ASSERT_TRUE(waitFor([&] { return build.started().size() == 2; }));
    // B and C are still pending: the ledger's re-render marks wait.
    EXPECT_EQ(events, (QStringList{QStringLiteral("applyReplacements ") + stem, QStringLiteral("runSoon 5"),
                                   QStringLiteral("recordingsChanged"), QStringLiteral("A ok")}));
    EXPECT_EQ(runner->state().card(stem, QStringLiteral("b")), RenderQueueState::CardState::rendering(2, 2));

    events.clear();
    build.finishOne();
    ASSERT_TRUE(waitFor([&] { return build.started().size() == 3; }));
    EXPECT_FALSE(events.contains(QStringLiteral("finishRerenders ") + stem)); // C still waits
    // The recording's last job fails: its re-render marks are ended all the same.
    events.clear();
    build.finishOne(std::optional(QStringLiteral("broke")));
    ASSERT_TRUE(waitFor([&] { return !runner->isBuilding(); }));
    EXPECT_EQ(build.started(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(statuses(*runner), QStringList{QStringLiteral("C:failed")});
    EXPECT_EQ(runner->state().card(stem, QStringLiteral("c")),
              RenderQueueState::CardState::failed(QStringLiteral("broke")));
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("finishRerenders ") + stem, QStringLiteral("applyReplacements ") + stem,
                           QStringLiteral("runSoon 5"), QStringLiteral("recordingsChanged")}));
}

TEST_F(RenderQueueRunnerTest, ACallbackFollowsTheNormalisedIdOfAPendingJob)
{
    auto runner = makeRunner();
    runner->start({}, RenderQueueRunner::ChatsRead::All);
    runner->enqueue(stem, {QStringLiteral("b")}, RenderSpec::Kind::Render, completion(QStringLiteral("first")));
    ASSERT_TRUE(waitFor([&] { return build.started().size() == 1; }));
    // " b" is the same reel: it waits with the first caller instead of being told it is queued.
    EXPECT_EQ(
        runner->enqueue(stem, {QStringLiteral(" b\t")}, RenderSpec::Kind::Render, completion(QStringLiteral("second"))),
        QStringList{QStringLiteral("B")})
        << "an id already pending counts as taken";
    EXPECT_TRUE(events.isEmpty());
    build.finishOne(std::optional(QStringLiteral("Cut rejected")));
    ASSERT_TRUE(waitFor([&] { return events.size() >= 6; }));
    EXPECT_EQ(events.mid(4),
              (QStringList{QStringLiteral("first Cut rejected"), QStringLiteral("second Cut rejected")}));

    // Ids that normalise to nothing queue nothing, and the caller hears so at once.
    events.clear();
    EXPECT_TRUE(
        runner->enqueue(stem, {QStringLiteral(" ")}, RenderSpec::Kind::Render, completion(QStringLiteral("empty")))
            .isEmpty());
    EXPECT_EQ(events, QStringList{QStringLiteral("empty Reel  is already queued.")});
}

TEST_F(RenderQueueRunnerTest, RestartBuildsInterruptedJobsAgainAndDropsFirstRendersThatExist)
{
    RenderQueueState saved;
    saved.enqueue(stem, {QStringLiteral("a"), QStringLiteral("b")}, RenderSpec::Kind::Render, now, QStringLiteral("x"));
    saved.enqueue(stem, {QStringLiteral("c")}, RenderSpec::Kind::Rerender, now, QStringLiteral("y"));
    saved.start(saved.jobs[1]); // B was rendering when the program ended
    writeFile(queueFile(), saved.encode());
    const QString output = workspace() + QStringLiteral("/output/") + stem;
    ASSERT_TRUE(MediaFixtures::video(output + QStringLiteral("/B_done.mp4"), 64, 64, 1));
    ASSERT_TRUE(MediaFixtures::video(output + QStringLiteral("/C_done.mp4"), 64, 64, 1));
    // A reel file that is no whole video does not count as rendered.
    QFile::copy(output + QStringLiteral("/B_done.mp4"), output + QStringLiteral("/A_half.mp4"));
    QFile::resize(output + QStringLiteral("/A_half.mp4"), QFileInfo(output + QStringLiteral("/A_half.mp4")).size() / 2);

    auto runner = makeRunner();
    EXPECT_EQ(statuses(*runner).size(), 3);
    EXPECT_TRUE(build.started().isEmpty());
    runner->start({}, RenderQueueRunner::ChatsRead::All);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(waitFor([&] { return build.started().size() == i + 1; }));
        build.finishOne();
    }
    ASSERT_TRUE(waitFor([&] { return runner->state().jobs.isEmpty(); }));
    EXPECT_EQ(build.started(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
}

TEST_F(RenderQueueRunnerTest, AReelBeingBuiltElsewhereKeepsItsJobQueuedAndIsTriedAgain)
{
    auto runner = makeRunner();
    runner->setBusyRetryDelay(std::chrono::milliseconds(200));
    runner->start({}, RenderQueueRunner::ChatsRead::All);
    runner->enqueue(stem, {QStringLiteral("a")}, RenderSpec::Kind::Render, completion(QStringLiteral("A")));
    runner->enqueue(stem, {QStringLiteral("b")}, RenderSpec::Kind::Render, completion(QStringLiteral("B")));

    ASSERT_TRUE(waitFor([&] { return build.started().size() == 1; }));
    build.finishOne(RenderQueueRunner::BuildOutcome::anotherBuild());
    ASSERT_TRUE(waitFor([&] { return !runner->isBuilding(); }));
    EXPECT_EQ(statuses(*runner), (QStringList{QStringLiteral("A:queued"), QStringLiteral("B:queued")}));
    EXPECT_EQ(RenderQueueState::decode(readFile(queueFile()))->jobs.front().status, RenderQueueState::Status::Queued);
    EXPECT_TRUE(events.isEmpty()); // no bookkeeping, no callback: nothing ended

    // Tried again after the delay, in its place; a second refusal waits again.
    ASSERT_TRUE(waitFor([&] { return build.started().size() == 2; }));
    EXPECT_EQ(build.started(), (QStringList{QStringLiteral("A"), QStringLiteral("A")}));
    // Meanwhile the other process finished the reel: no third build of it.
    const QString reel = workspace() + QStringLiteral("/output/") + stem + QStringLiteral("/A_first.mp4");
    ASSERT_TRUE(MediaFixtures::video(reel, 64, 64, 1));
    build.finishOne(RenderQueueRunner::BuildOutcome::anotherBuild());
    ASSERT_TRUE(waitFor([&] { return build.started().size() == 3; }));
    EXPECT_EQ(build.started().last(), QStringLiteral("B"));
    EXPECT_TRUE(events.contains(QStringLiteral("A ok")));
    build.finishOne();
    ASSERT_TRUE(waitFor([&] { return runner->state().jobs.isEmpty() && !runner->isBuilding(); }));
    EXPECT_TRUE(events.contains(QStringLiteral("B ok")));
}

TEST_F(RenderQueueRunnerTest, AStoppedRunnerRecordsNoFailureAndStartsNothing)
{
    auto runner = makeRunner();
    runner->start({}, RenderQueueRunner::ChatsRead::All);
    runner->enqueue(stem, {QStringLiteral("a"), QStringLiteral("b")}, RenderSpec::Kind::Render,
                    completion(QStringLiteral("A")));
    ASSERT_TRUE(waitFor([&] { return build.started().size() == 1; }));

    // The program quits: its children were stopped, so the build fails.
    build.finishOne(std::optional(QStringLiteral("The render failed (A_x FAILED: stopped by SIGTERM)")));
    runner->stop(); // returns once the build's thread has handed back its result
    QCoreApplication::processEvents();
    EXPECT_EQ(build.started(), QStringList{QStringLiteral("A")});
    EXPECT_TRUE(events.isEmpty());
    const auto saved = RenderQueueState::decode(readFile(queueFile()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->jobs.front().status, RenderQueueState::Status::Rendering); // queued again at the next start
    EXPECT_EQ(saved->jobs.front().reason, std::nullopt);
}

TEST_F(RenderQueueRunnerTest, ChatApprovalsAreCaughtUpOncePerQueueFile)
{
    writeFile(workspace() + QStringLiteral("/jobs/") + stem + QStringLiteral("/shortlist.json"),
              R"({"clips": [{"id": "a", "title": "A"}, {"id": "b", "title": "B"}, {"id": "c", "title": "C"}]})");
    writeFile(workspace() + QStringLiteral("/output/") + stem + QStringLiteral("/B_done.mp4"));
    const auto message = [](const char *text, qint64 ago) {
        return RenderCatchUp::Message{QStringLiteral("user"), QString::fromUtf8(text), now.addSecs(-ago)};
    };
    const RenderQueueRunner::Chats chats{
        {stem, {message("RENDER_APPROVED a, b, z", 3600)}},
        {QStringLiteral("2026-01-01_0900"), {message("RENDER_APPROVED a", 15 * 24 * 3600)}},
    };

    {
        auto partial = makeRunner();
        partial->start(chats, RenderQueueRunner::ChatsRead::Some);
        EXPECT_EQ(partial->state().importedChats, std::nullopt); // not every chat was read
        ASSERT_TRUE(waitFor([&] { return build.started().size() == 1; }));
        build.finishOne();
        ASSERT_TRUE(waitFor([&] { return !partial->isBuilding(); }));
    }
    EXPECT_EQ(build.started(), QStringList{QStringLiteral("A")}); // lower-case shortlist ids match

    writeFile(workspace() + QStringLiteral("/output/") + stem + QStringLiteral("/A_done.mp4"));
    auto runner = makeRunner();
    runner->start(chats, RenderQueueRunner::ChatsRead::All);
    EXPECT_TRUE(runner->state().jobs.isEmpty());
    EXPECT_EQ(RenderQueueState::decode(readFile(queueFile()))->importedChats, true);

    QDir(workspace() + QStringLiteral("/output/") + stem).removeRecursively();
    auto later = makeRunner();
    later->start(chats, RenderQueueRunner::ChatsRead::All);
    EXPECT_TRUE(later->state().jobs.isEmpty()); // never again for this queue file
}

TEST_F(RenderQueueRunnerTest, ADamagedQueueFileIsSetAsideBeforeTheNextSave)
{
    writeFile(queueFile(), "{\"jobs\": [{\"id\": 1}]}");
    auto runner = makeRunner();
    EXPECT_TRUE(runner->state().jobs.isEmpty());
    runner->enqueue(stem, {QStringLiteral("a")}, RenderSpec::Kind::Render);
    const auto saved = RenderQueueState::decode(readFile(queueFile()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->jobs.size(), 1);
    EXPECT_EQ(readFile(queueFile() + QStringLiteral(".damaged-20260305T140709Z")),
              QByteArray("{\"jobs\": [{\"id\": 1}]}"));
    runner->save(); // only once
    EXPECT_EQ(QDir(home.path(QStringLiteral("state"))).entryList(QDir::Files).size(), 2);
}

} // namespace
