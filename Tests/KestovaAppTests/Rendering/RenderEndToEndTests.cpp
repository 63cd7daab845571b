// The render queue with the real pipeline scripts and the real ffmpeg.

#include "Rendering/RenderQueueRunner.h"

#include "FullDisk.h"
#include "QtPrinters.h"
#include "ScopedVariable.h"
#include "SmallFileSystem.h"
#include "State/AppState.h"
#include "State/ProcessRunner.h"
#include "TestFiles.h"
#include "TestWorkspace.h"
#include "WaitFor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString stem = QStringLiteral("2026-03-05_1400");

bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    const ProcessRunner::Result result = ProcessRunner::run(ProcessRunner::Request{
        .program = program,
        .arguments = arguments,
        .environment = ProcessRunner::inheritedEnvironment(),
        .workingDirectory = QStringLiteral("/"),
    });
    if (output)
        *output = result.standardOutput;
    EXPECT_TRUE(result.succeeded()) << result.standardError.toStdString();
    return result.succeeded();
}

// A recording made with lavfi: moving test pattern, a mono tone.
void makeRecording(const QString &path, int seconds, const QString &size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString duration = QString::number(seconds);
    runTool(QStringLiteral("/usr/bin/ffmpeg"),
            {QStringLiteral("-hide_banner"),
             QStringLiteral("-loglevel"),
             QStringLiteral("error"),
             QStringLiteral("-y"),
             QStringLiteral("-f"),
             QStringLiteral("lavfi"),
             QStringLiteral("-i"),
             QStringLiteral("testsrc2=size=%1:rate=30:duration=%2").arg(size, duration),
             QStringLiteral("-f"),
             QStringLiteral("lavfi"),
             QStringLiteral("-i"),
             QStringLiteral("sine=frequency=300:sample_rate=48000:duration=%1").arg(duration),
             QStringLiteral("-c:v"),
             QStringLiteral("libx264"),
             QStringLiteral("-preset"),
             QStringLiteral("ultrafast"),
             QStringLiteral("-pix_fmt"),
             QStringLiteral("yuv420p"),
             QStringLiteral("-c:a"),
             QStringLiteral("aac"),
             QStringLiteral("-ac"),
             QStringLiteral("1"),
             QStringLiteral("-shortest"),
             path});
}

struct Probe
{
    QString video, audio;
    int width = 0, height = 0;
    double videoSeconds = 0;
};

Probe probe(const QString &path)
{
    QByteArray json;
    runTool(QStringLiteral("/usr/bin/ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"), QStringLiteral("-of"),
             QStringLiteral("json"), path},
            &json);
    Probe found;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).object().value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QStringLiteral("codec_type")) == QStringLiteral("video")) {
            found.video = stream.value(QStringLiteral("codec_name")).toString();
            found.width = stream.value(QStringLiteral("width")).toInt();
            found.height = stream.value(QStringLiteral("height")).toInt();
            found.videoSeconds = stream.value(QStringLiteral("duration")).toString().toDouble();
        } else if (stream.value(QStringLiteral("codec_type")) == QStringLiteral("audio")) {
            found.audio = stream.value(QStringLiteral("codec_name")).toString();
        }
    }
    return found;
}

class RenderEndToEndTest : public ::testing::Test
{
protected:
    // Job folder as transcription and the search leave it: the source link,
    // a word every half second, and the shortlist.
    void layOutJob(const QString &recording, int seconds, const QByteArray &shortlist)
    {
        const QString job = ws.path(QStringLiteral("jobs/")) + stem;
        QDir().mkpath(job);
        ASSERT_TRUE(QFile::link(recording, job + QStringLiteral("/src.mp4")));
        QJsonArray words;
        for (int i = 0; i < seconds * 2; ++i)
            words.append(QJsonObject{{QStringLiteral("word"), QStringLiteral(" w%1").arg(i)},
                                     {QStringLiteral("start"), i * 0.5},
                                     {QStringLiteral("end"), i * 0.5 + 0.35},
                                     {QStringLiteral("probability"), 0.9}});
        writeFile(job + QStringLiteral("/words_all.json"),
                  QJsonDocument(QJsonObject{{QStringLiteral("version"), 1},
                                            {QStringLiteral("model"), QStringLiteral("small.en")},
                                            {QStringLiteral("language"), QStringLiteral("en")},
                                            {QStringLiteral("duration"), seconds},
                                            {QStringLiteral("segments"), QJsonArray()},
                                            {QStringLiteral("words"), words}})
                      .toJson());
        writeFile(job + QStringLiteral("/shortlist.json"), shortlist);
    }
    QString output(const QString &name) const { return ws.path(QStringLiteral("output/")) + stem + u'/' + name; }

    TestWorkspace ws;
};

TEST_F(RenderEndToEndTest, ApprovedClipsOfOneBatchBecomeReels)
{
    const QString recording = Workspace::recordingsDir() + u'/' + stem + QStringLiteral(".mp4");
    makeRecording(recording, 60, QStringLiteral("1920x1080"));
    // Clip a opens cold with its hook range; clip b plays its cut only.
    layOutJob(recording, 60, R"({"clips": [
        {"id": "a", "title": "Café, Crème & Co", "caption": "Caption of a",
         "spec": {"segs": [[10.0, 13.0]], "hook": [20.0, 21.5], "hookLine": "Listen to this", "emph": "w25"}},
        {"id": "b", "title": "Why Pricing Fails", "spec": {"segs": [[30.0, 33.5]]}}]})");

    QStringList events;
    QList<QThread *> callbackThreads;
    RenderQueueRunner runner(AppState::shared().root + QStringLiteral("/renderqueue.json"), ws.root());
    runner.setHooks(RenderQueueRunner::Hooks{
        .finishRerenders = [&](const QString &s) { events.append(QStringLiteral("finishRerenders ") + s); },
        .applyReplacements = [&](const QString &s) { events.append(QStringLiteral("applyReplacements ") + s); },
        .runSoon = [&](int delay) { events.append(QStringLiteral("runSoon %1").arg(delay)); },
        .recordingsChanged = [&] { events.append(QStringLiteral("recordingsChanged")); },
    });
    QStringList cards;
    QObject::connect(&runner, &RenderQueueRunner::stateChanged, [&] {
        for (const auto &job : runner.state().jobs) {
            if (job.status != RenderQueueState::Status::Rendering)
                continue;
            const auto card = runner.state().card(stem, job.id.toLower());
            const QString text = QStringLiteral("%1 %2/%3").arg(job.id).arg(card->n).arg(card->of);
            if (cards.isEmpty() || cards.last() != text)
                cards.append(text);
        }
    });

    runner.start({}, RenderQueueRunner::ChatsRead::All);
    runner.enqueue(stem, {QStringLiteral("a"), QStringLiteral("b")}, RenderSpec::Kind::Render,
                   [&](const std::optional<QString> &failure) {
                       callbackThreads.append(QThread::currentThread());
                       events.append(QStringLiteral("callback ") + failure.value_or(QStringLiteral("ok")));
                   });
    // The render runs under `nice -n 15`: beside four busy programs a core it
    // takes minutes. The test's waits, added up, stay under its limit.
    ASSERT_TRUE(waitFor([&] { return runner.state().jobs.isEmpty() && !runner.isBuilding(); }, 900000))
        << runner.state().jobs.value(0).reason.value_or(QString()).toStdString();

    EXPECT_EQ(cards, (QStringList{QStringLiteral("A 1/2"), QStringLiteral("B 2/2")}));
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("applyReplacements ") + stem, QStringLiteral("runSoon 5"),
                           QStringLiteral("recordingsChanged"), QStringLiteral("callback ok"),
                           QStringLiteral("finishRerenders ") + stem, QStringLiteral("applyReplacements ") + stem,
                           QStringLiteral("runSoon 5"), QStringLiteral("recordingsChanged")}));
    EXPECT_EQ(callbackThreads, QList<QThread *>{qApp->thread()});

    const struct
    {
        QString key;
        double seconds;
    } reels[] = {{QStringLiteral("A_cafe-creme-co"), 3.0 + 1.5}, {QStringLiteral("B_pricing-fails"), 3.5}};
    for (const auto &reel : reels) {
        SCOPED_TRACE(reel.key.toStdString());
        const Probe found = probe(output(reel.key + QStringLiteral(".mp4")));
        EXPECT_EQ(found.video, QStringLiteral("h264"));
        EXPECT_EQ(found.audio, QStringLiteral("aac"));
        EXPECT_EQ(found.width, 1080);
        EXPECT_EQ(found.height, 1920);
        EXPECT_NEAR(found.videoSeconds, reel.seconds, 1.0 / 30 + 1e-3);
    }
    EXPECT_EQ(readFile(output(QStringLiteral("A_cafe-creme-co.txt"))), QByteArray("Caption of a"));
    EXPECT_FALSE(QFile::exists(output(QStringLiteral("B_pricing-fails.txt")))); // b has no caption
    const QByteArray history = readFile(ws.path(QStringLiteral("history.md")));
    EXPECT_EQ(history.count("- Café, Crème & Co\n"), 1);
    EXPECT_EQ(history.count("- Why Pricing Fails\n"), 1);
    const QJsonObject spec =
        QJsonDocument::fromJson(readFile(ws.path(QStringLiteral("jobs/")) + stem + QStringLiteral("/spec.json")))
            .object();
    EXPECT_EQ(spec.keys(), (QStringList{QStringLiteral("A_cafe-creme-co"), QStringLiteral("B_pricing-fails")}));
    EXPECT_EQ(spec.value(QStringLiteral("A_cafe-creme-co")).toObject().value(QStringLiteral("hookLine")),
              QStringLiteral("Listen to this"));
}

TEST_F(RenderEndToEndTest, ATooShortCutIsRepairedAndAnUnrepairableOneFails)
{
    const QString recording = Workspace::recordingsDir() + u'/' + stem + QStringLiteral(".mp4");
    makeRecording(recording, 12, QStringLiteral("320x180"));
    layOutJob(recording, 12, R"({"clips": [
        {"id": "c", "title": "Short", "spec": {"segs": [[2.0, 2.4]]}},
        {"id": "d", "title": "Elsewhere", "spec": {"segs": [[30.0, 40.0]]}}]})");

    EXPECT_EQ(RenderQueueRunner::render({.stem = stem, .id = QStringLiteral("C")}, ws.root()).failure, std::nullopt);
    const Probe found = probe(output(QStringLiteral("C_short.mp4")));
    EXPECT_GE(found.videoSeconds, 3.0 - 1.0 / 30);

    EXPECT_EQ(RenderQueueRunner::render({.stem = stem, .id = QStringLiteral("D")}, ws.root()).failure,
              QStringLiteral("Cut rejected and couldn't be fixed automatically: "
                             "30.00–40.00 s is outside the source (0–12.00 s)"));
    EXPECT_FALSE(QFile::exists(output(QStringLiteral("D_elsewhere.mp4"))));
}

// A full disk fails the reel with the disk's one sentence, naming the
// reel's folder rather than the temporary file that ffmpeg was writing, and
// leaves nothing behind there.
TEST_F(RenderEndToEndTest, AFullDiskFailsTheReelWithTheDisksSentence)
{
    TestWorkspace::encodeQuickly();
    const QString recording = Workspace::recordingsDir() + u'/' + stem + QStringLiteral(".mp4");
    makeRecording(recording, 12, QStringLiteral("320x180"));
    layOutJob(recording, 12, R"({"clips": [{"id": "c", "title": "Short", "spec": {"segs": [[2.0, 6.0]]}}]})");
    const QString folder = ws.path(QStringLiteral("output/")) + stem;
    ASSERT_TRUE(QDir().mkpath(folder));
    const SmallFileSystem disk(folder, 64 * 1024);
    if (disk.unavailable())
        GTEST_SKIP() << disk.unavailable()->toStdString();

    EXPECT_EQ(RenderQueueRunner::render({.stem = stem, .id = QStringLiteral("C")}, ws.root()).failure,
              KVSupport::FullDisk::sentence(folder));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// The temporary folder on the full disk too (one partition, as Debian lays a
// disk out): ffmpeg's messages find no room there either, and the card still
// names the disk's folder that a long reel's pieces were written into.
TEST_F(RenderEndToEndTest, AFullDiskUnderTheTemporaryFolderToo)
{
    TestWorkspace::encodeQuickly();
    const QString recording = Workspace::recordingsDir() + u'/' + stem + QStringLiteral(".mp4");
    makeRecording(recording, 12, QStringLiteral("320x180"));
    layOutJob(recording, 12, R"({"clips": [{"id": "c", "title": "Long", "spec": {"segs": [[0.0, 12.0]]}}]})");
    const QString disk = ws.home().path(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk) && QDir().mkpath(ws.path(QStringLiteral("output"))));
    ASSERT_TRUE(QFile::link(disk + QStringLiteral("/output"), ws.path(QStringLiteral("output/")) + stem));
    const SmallFileSystem small(disk, 32 * 1024);
    if (small.unavailable())
        GTEST_SKIP() << small.unavailable()->toStdString();
    ASSERT_TRUE(QDir().mkpath(disk + QStringLiteral("/output")) && QDir().mkpath(disk + QStringLiteral("/tmp")));
    const ScopedVariable temporary("TMPDIR", QFile::encodeName(disk + QStringLiteral("/tmp")));

    EXPECT_EQ(RenderQueueRunner::render({.stem = stem, .id = QStringLiteral("C")}, ws.root()).failure,
              KVSupport::FullDisk::sentence(disk + QStringLiteral("/tmp")));
}

} // namespace
