#include "Rendering/RenderQueueRunner.h"

#include "Library/MediaFixtures.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "TestWorkspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString stem = QStringLiteral("2026-03-05_1400");

// Stands in for build.py and render_clip.py: logs how it was started and
// answers with the next step of fake-steps.json (output, exit status, and
// a reel to leave in the output folder: a copy of a real video, or with
// "whole": false the first bytes of one, as a stopped writer leaves them;
// with "kill" it ends by SIGKILL after its output).
const QByteArray fakeScript = R"(import json, os, shutil, sys
ws = os.getcwd()
steps = json.load(open(os.path.join(ws, "fake-steps.json")))
done = sum(1 for _ in open(os.path.join(ws, "fake-log.jsonl"))) if os.path.exists(os.path.join(ws, "fake-log.jsonl")) else 0
with open(os.path.join(ws, "fake-log.jsonl"), "a") as log:
    log.write(json.dumps({"argv": sys.argv, "nice": os.nice(0), "stem": os.environ.get("KV_ALLOWED_STEM"),
                          "path": os.environ.get("PATH"), "hf": os.environ.get("HF_HOME")}) + "\n")
step = steps[done]
if step.get("write"):
    target = os.path.join(ws, "output", os.environ["KV_ALLOWED_STEM"], step["write"])
    whole = open(os.path.join(ws, "reel.mp4"), "rb").read()
    open(target, "wb").write(whole if step.get("whole", True) else whole[:len(whole) // 2])
sys.stdout.write(step.get("output", ""))
sys.stdout.flush()
if step.get("kill"):
    os.kill(os.getpid(), 9)
sys.exit(step.get("exit", 0))
)";

class ReelBuildStepTest : public ::testing::Test
{
protected:
    ReelBuildStepTest()
    {
        writeFile(ws.path(QStringLiteral("pipeline/build.py")), fakeScript);
        writeFile(ws.path(QStringLiteral("pipeline/render_clip.py")), fakeScript);
        writeFile(job(QStringLiteral("words_all.json")), "{}");
        EXPECT_TRUE(MediaFixtures::video(ws.path(QStringLiteral("reel.mp4")), 64, 64, 1));
        writeFile(ws.path(QStringLiteral("media.mp4")));
        QFile::link(ws.path(QStringLiteral("media.mp4")), job(QStringLiteral("src.mp4")));
        QDir().mkpath(ws.path(QStringLiteral("output/")) + stem);
        writeFile(job(QStringLiteral("shortlist.json")), R"({"clips": [
            {"id": "a", "title": "First Clip", "caption": "The caption", "spec": {"segs": [[1, 5]]}},
            {"id": "n", "title": "No cut"}]})");
    }

    QString job(const QString &name) const { return ws.path(QStringLiteral("jobs/")) + stem + u'/' + name; }
    QString output(const QString &name) const { return ws.path(QStringLiteral("output/")) + stem + u'/' + name; }

    void steps(const QByteArray &json) { writeFile(ws.path(QStringLiteral("fake-steps.json")), json); }
    QList<QJsonObject> log() const
    {
        QList<QJsonObject> runs;
        for (const QByteArray &line : readFile(ws.path(QStringLiteral("fake-log.jsonl"))).split('\n'))
            if (!line.isEmpty())
                runs.append(QJsonDocument::fromJson(line).object());
        return runs;
    }
    QStringList arguments(const QJsonObject &run) const
    {
        QStringList out;
        for (const QJsonValue &v : run.value(QStringLiteral("argv")).toArray())
            out.append(v.toString());
        return out; // argv[0] is the script as given
    }

    RenderQueueRunner::BuildOutcome outcome(const char *id, RenderSpec::Kind kind = RenderSpec::Kind::Render)
    {
        return RenderQueueRunner::render(RenderQueueState::Job{.stem = stem, .id = QString::fromUtf8(id), .kind = kind},
                                         ws.root());
    }
    std::optional<QString> render(const char *id, RenderSpec::Kind kind = RenderSpec::Kind::Render)
    {
        const RenderQueueRunner::BuildOutcome built = outcome(id, kind);
        EXPECT_FALSE(built.busy);
        return built.failure;
    }

    TestWorkspace ws;
    const QByteArray templateHistory = readFile(ws.path(QStringLiteral("history.md")));
};

TEST_F(ReelBuildStepTest, ARejectedCutIsRepairedOnceAndBuiltAgain)
{
    steps(R"([{"output": "working\nREJECTED segment 1: too short\n", "exit": 3},
              {"exit": 0},
              {"output": "A_first-clip rendered\n", "write": "A_first-clip.mp4"}])");
    writeFile(ws.path(QStringLiteral("history.md")), "- Older reel");
    EXPECT_EQ(render("A"), std::nullopt);

    const QList<QJsonObject> runs = log();
    ASSERT_EQ(runs.size(), 3);
    const QStringList build{QStringLiteral("pipeline/build.py"), QStringLiteral("jobs/") + stem,
                            QStringLiteral("output/") + stem + u'/', QStringLiteral("A")};
    EXPECT_EQ(arguments(runs[0]), build);
    EXPECT_EQ(arguments(runs[1]), (QStringList{QStringLiteral("pipeline/render_clip.py"), QStringLiteral("repair"),
                                               QStringLiteral("jobs/") + stem, QStringLiteral("A_first-clip")}));
    EXPECT_EQ(arguments(runs[2]), build);
    EXPECT_EQ(runs[0].value(QStringLiteral("stem")).toString(), stem);
    EXPECT_TRUE(
        runs[0].value(QStringLiteral("path")).toString().startsWith(ws.path(QStringLiteral("pipeline/venv/bin:"))));
    EXPECT_EQ(runs[0].value(QStringLiteral("hf")).toString(), ws.path(QStringLiteral(".models")));
    EXPECT_EQ(runs[0].value(QStringLiteral("nice")).toInt(), std::min(19, ::nice(0) + 15));

    EXPECT_EQ(readFile(output(QStringLiteral("A_first-clip.txt"))), QByteArray("The caption"));
    EXPECT_EQ(readFile(ws.path(QStringLiteral("history.md"))), QByteArray("- Older reel\n- First Clip\n"));
    const QJsonObject spec = QJsonDocument::fromJson(readFile(job(QStringLiteral("spec.json")))).object();
    EXPECT_EQ(spec.keys(), QStringList{QStringLiteral("A_first-clip")});
}

TEST_F(ReelBuildStepTest, FailureTexts)
{
    const struct
    {
        const char *steps;
        const char *id;
        const char *text;
        int runs;
    } cases[] = {
        {R"([{"output": "REJECTED segment 2: outside\n", "exit": 3}, {"exit": 2}])", "a",
         "Cut rejected and couldn't be fixed automatically: outside", 2},
        {R"([{"output": "REJECTED cut: short\n", "exit": 3}, {}, {"output": "REJECTED cut: still short\n", "exit": 3}])",
         "a", "Cut rejected even after automatic repair: still short", 3},
        {R"([{"output": "A_first-clip FAILED: disk full\n", "exit": 1}])", "a",
         "The render failed (A_first-clip FAILED: disk full)", 1},
        {R"([{"output": "REFUSED: KV_ALLOWED_STEM is not set\n", "exit": 2}])", "a",
         "REFUSED: KV_ALLOWED_STEM is not set", 1},
        {R"([{"output": "A_first-clip encoding 30.00 s\n", "kill": true}])", "a",
         "The render stopped: build.py was ended by a signal.", 1},
        {R"([{"exit": 0}])", "a", "build.py finished without producing A_first-clip.mp4.", 1},
        {R"([{"output": "A_first-clip rendered\n", "write": "A_first-clip.mp4", "whole": false}])", "a",
         "build.py finished, but A_first-clip.mp4 can't be read as a video.", 1},
        {"[]", "n", "Reel N has no cut in the shortlist.", 0},
        {"[]", "z", "Reel Z is not in this call's shortlist any more.", 0},
        {"[]", "a_1", "Reel A_1 can't be rendered: its id can't be used as a file name.", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QFile::remove(ws.path(QStringLiteral("fake-log.jsonl")));
        steps(c.steps);
        EXPECT_EQ(render(c.id), QString::fromUtf8(c.text));
        EXPECT_EQ(log().size(), c.runs);
    }
    EXPECT_EQ(readFile(ws.path(QStringLiteral("history.md"))), templateHistory);
}

TEST_F(ReelBuildStepTest, AReelBeingBuiltElsewhereIsNoFailure)
{
    steps(R"([{"output": "A_first-clip FAILED: already being built\n", "exit": 1}])");
    const RenderQueueRunner::BuildOutcome busy = outcome("a");
    EXPECT_TRUE(busy.busy);
    EXPECT_EQ(busy.failure, std::nullopt);
    EXPECT_EQ(log().size(), 1);
    EXPECT_FALSE(QFile::exists(output(QStringLiteral("A_first-clip.txt"))));
    EXPECT_EQ(readFile(ws.path(QStringLiteral("history.md"))), templateHistory);
}

TEST_F(ReelBuildStepTest, AnOffloadedSourceRunsNothing)
{
    QFile::remove(ws.path(QStringLiteral("media.mp4"))); // src.mp4 now points nowhere
    steps("[]");
    EXPECT_EQ(render("a"),
              QStringLiteral("The call's source was offloaded or isn't transcribed, so this reel can't be rendered."));
    EXPECT_TRUE(log().isEmpty());
    EXPECT_FALSE(QFile::exists(job(QStringLiteral("spec.json"))));
}

TEST_F(ReelBuildStepTest, SpecJsonThatCannotBeReadOrDecoded)
{
    steps(R"([{"write": "A_first-clip.mp4"}])");
    QDir().mkpath(job(QStringLiteral("spec.json"))); // exists, but no file can be read from it
    const auto unreadable = render("a");
    ASSERT_TRUE(unreadable);
    EXPECT_TRUE(unreadable->startsWith(QStringLiteral("Couldn't read spec.json: "))) << unreadable->toStdString();
    EXPECT_TRUE(log().isEmpty());
    QDir().rmdir(job(QStringLiteral("spec.json")));

    writeFile(job(QStringLiteral("spec.json")), "[\"by hand\"]");
    EXPECT_EQ(render("a"), std::nullopt);
    const QStringList aside = QDir(job(QString())).entryList({QStringLiteral("spec.json.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(job(aside.front())), QByteArray("[\"by hand\"]"));
    EXPECT_TRUE(QJsonDocument::fromJson(readFile(job(QStringLiteral("spec.json"))))
                    .object()
                    .contains(QStringLiteral("A_first-clip")));
}

TEST_F(ReelBuildStepTest, ARerenderKeepsTheCaptionAndAddsNoHistory)
{
    steps(R"([{"write": "A_first-clip.mp4"}, {"write": "A_first-clip.mp4"}])");
    writeFile(output(QStringLiteral("A_first-clip.txt")), "edited by the user");
    EXPECT_EQ(render("a", RenderSpec::Kind::Rerender), std::nullopt);
    EXPECT_EQ(readFile(output(QStringLiteral("A_first-clip.txt"))), QByteArray("edited by the user"));
    EXPECT_EQ(readFile(ws.path(QStringLiteral("history.md"))), templateHistory);
    EXPECT_EQ(render("a"), std::nullopt);
    EXPECT_EQ(readFile(output(QStringLiteral("A_first-clip.txt"))), QByteArray("The caption"));
}

TEST(ReelHistory, AppendsOnceAndKeepsWhatItCannotDecode)
{
    TempHome home;
    const QString history = home.path(QStringLiteral("history.md"));
    RenderQueueRunner::appendHistory(QStringLiteral("First"), home.home());
    RenderQueueRunner::appendHistory(QStringLiteral("First"), home.home());
    EXPECT_EQ(readFile(history), QByteArray("- First\n"));

    const QByteArray latin1 = "# R\xe9sum\xe9\n- Caf\xe9";
    writeFile(history, latin1);
    RenderQueueRunner::appendHistory(QStringLiteral("Second"), home.home());
    EXPECT_EQ(readFile(history), latin1 + "\n- Second\n");
    RenderQueueRunner::appendHistory(QStringLiteral("Second"), home.home());
    EXPECT_EQ(readFile(history), latin1 + "\n- Second\n");

    QFile::remove(history);
    QDir().mkpath(history); // cannot be read: left alone
    RenderQueueRunner::appendHistory(QStringLiteral("Third"), home.home());
    EXPECT_TRUE(QFileInfo(history).isDir());
}

} // namespace
