#include "Rendering/RenderQueueRunner.h"

#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDir>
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
        std::optional<QString> failure;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    RenderQueueRunner::BuildStep step() const
    {
        return [s = shared](const RenderQueueState::Job &job, const QString &) -> std::optional<QString> {
            {
                QMutexLocker lock(&s->mutex);
                s->started.append(job.id);
                s->threads.append(QThread::currentThread());
            }
            s->gate.acquire();
            QMutexLocker lock(&s->mutex);
            return s->failure;
        };
    }
    QStringList started() const
    {
        QMutexLocker lock(&shared->mutex);
        return shared->started;
    }
    void finishOne(const std::optional<QString> &failure = std::nullopt)
    {
        {
            QMutexLocker lock(&shared->mutex);
            shared->failure = failure;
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
    build.finishOne(QStringLiteral("broke"));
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
    build.finishOne(QStringLiteral("Cut rejected"));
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
    writeFile(workspace() + QStringLiteral("/output/") + stem + QStringLiteral("/B_done.mp4"));
    writeFile(workspace() + QStringLiteral("/output/") + stem + QStringLiteral("/C_done.mp4"));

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
