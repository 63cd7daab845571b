#include "Transcription/Transcriber.h"

#include "FileSizeLimit.h"
#include "FullDisk.h"
#include "Library/MediaFixtures.h"
#include "QtPrinters.h"
#include "ScopedVariable.h"
#include "SmallFileSystem.h"
#include "TestFiles.h"
#include "TestWorkspace.h"
#include "Transcription/TranscriptLine.h"
#include "WaitFor.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QtEndian>

#include <gtest/gtest.h>

inline void PrintTo(const Transcriber::State &state, std::ostream *os)
{
    *os << "{" << int(state.kind) << ", \"" << state.text.toStdString() << "\"}";
}

namespace {

using State = Transcriber::State;

class TranscriberTest : public testing::Test
{
protected:
    TranscriberTest()
    {
        writeFile(scriptFile, QJsonDocument::fromJson(R"({"segments":[
            {"start":0.0,"end":1.5,"text":" Hello there.","words":[{"word":" Hello","start":0.0,"end":0.6}]},
            {"start":65.25,"end":66.0,"text":" Second line.","words":[]}],"language":"en","duration":66.0})")
                                  .toJson());
        QObject::connect(&queue, &Transcriber::statesChanged, [this] {
            for (const QString &stem : watched) {
                const State state = queue.state(stem);
                if (seen[stem].isEmpty() ? state.kind != State::Kind::Idle : seen[stem].last() != state)
                    seen[stem].append(state);
            }
        });
    }

    // A finished recording whose media file (video and a tone) is made now.
    Recording recording(const QString &stem, bool withMedia = true)
    {
        const QString media = workspace.home().path(QStringLiteral("Videos/Kestova/") + stem + QStringLiteral(".mp4"));
        if (withMedia) {
            EXPECT_TRUE(MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                               QStringLiteral("testsrc2=size=160x120:rate=5:duration=1"),
                                               QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                               QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:v"),
                                               QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                               QStringLiteral("-shortest")},
                                              media));
        }
        watched.append(stem);
        Recording value;
        value.stem = stem;
        value.url = media;
        value.sidecar = Recording::Sidecar{.startedAt = QDateTime::currentDateTimeUtc().addSecs(-120),
                                           .endedAt = QDateTime::currentDateTimeUtc().addSecs(-60)};
        return value;
    }

    // An ffmpeg stand-in that writes `errorBytes` characters and exits 1.
    void failingFFmpeg(int errorBytes)
    {
        const QString tool = workspace.path(QStringLiteral("pipeline/venv/bin/ffmpeg"));
        QFile::remove(tool);
        writeFile(
            tool,
            QStringLiteral("#!/bin/sh\nhead -c %1 /dev/zero | tr '\\0' x >&2\nexit 1\n").arg(errorBytes).toUtf8());
        QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
    }

    QByteArray whisperLog() const { return readFile(logFile); }
    QString job(const QString &stem, const QString &file) const
    {
        return workspace.path(QStringLiteral("jobs/") + stem + u'/' + file);
    }
    bool idle(const QString &stem) const { return !queue.states().contains(stem); }

    TestWorkspace workspace;
    const QString scriptFile = workspace.home().path(QStringLiteral("whisper-script.json"));
    const QString logFile = workspace.home().path(QStringLiteral("whisper-log.jsonl"));
    ScopedVariable pythonPath{"PYTHONPATH", KESTOVA_FAKE_WHISPER};
    ScopedVariable noBytecode{"PYTHONDONTWRITEBYTECODE", "1"};
    ScopedVariable script{"FAKE_WHISPER_SCRIPT", scriptFile.toUtf8()};
    ScopedVariable log{"FAKE_WHISPER_LOG", logFile.toUtf8()};
    Transcriber queue;
    QStringList watched;
    QHash<QString, QList<State>> seen;
};

TEST_F(TranscriberTest, TranscribesARecordingStepByStep)
{
    const Recording call = recording(QStringLiteral("2026-03-04_0915"));
    int completions = 0;
    queue.transcribe(call, workspace.root(), [&] {
        ++completions;
        EXPECT_TRUE(idle(call.stem));
        EXPECT_FALSE(queue.isActive(call.stem));
    });
    EXPECT_TRUE(queue.isActive(call.stem));
    ASSERT_TRUE(waitFor([&] { return completions > 0; }, 120000));
    EXPECT_EQ(completions, 1);

    EXPECT_EQ(seen[call.stem], (QList<State>{State::queued(), State::running(Transcriber::preparingText),
                                             State::running(Transcriber::extractingText),
                                             State::running(Transcriber::transcribingText), State{}}));
    // call.wav: 16 kHz, one channel.
    const QByteArray wav = readFile(job(call.stem, QStringLiteral("call.wav")));
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
    EXPECT_EQ(QFileInfo(job(call.stem, QStringLiteral("src.mp4"))).symLinkTarget(), call.url);
    EXPECT_TRUE(QFileInfo::exists(job(call.stem, QStringLiteral("words_all.json"))));
    EXPECT_EQ(TranscriptLine::load(job(call.stem, QStringLiteral("call_ts.txt"))),
              (QList<TranscriptLine>{{0, 0, QStringLiteral("00:00:00"), QStringLiteral("Hello there.")},
                                     {1, 65.25, QStringLiteral("00:01:05"), QStringLiteral("Second line.")}}));
    // The model's files live in the workspace's .models folder.
    EXPECT_TRUE(whisperLog().contains("\"HF_HOME\": \"" + workspace.path(QStringLiteral(".models")).toUtf8() + '"'));
}

TEST_F(TranscriberTest, QueueRunsOneJobAtATimeInOrder)
{
    const QList<Recording> calls = {recording(QStringLiteral("2026-03-04_0900")),
                                    recording(QStringLiteral("2026-03-04_1000")),
                                    recording(QStringLiteral("2026-03-04_1100"))};
    QStringList events;
    QObject::connect(&queue, &Transcriber::statesChanged, [&] {
        for (const Recording &call : calls) {
            if (queue.state(call.stem) == State::running(Transcriber::preparingText) &&
                !events.contains(QStringLiteral("start ") + call.stem))
                events.append(QStringLiteral("start ") + call.stem);
        }
    });
    for (const Recording &call : calls) {
        queue.transcribe(call, workspace.root(), [&, stem = call.stem] {
            events.append(QStringLiteral("done ") + stem);
            // The next job has not started yet.
            for (const Recording &other : calls) {
                if (other.stem != stem) {
                    EXPECT_NE(queue.state(other.stem), State::running(Transcriber::preparingText));
                }
            }
        });
    }
    // The first call's second completion, given while it runs.
    queue.transcribe(calls[0], workspace.root(), [&] { events.append(QStringLiteral("again ") + calls[0].stem); });
    EXPECT_EQ(queue.state(calls[1].stem), State::queued());
    EXPECT_EQ(queue.state(calls[2].stem), State::queued());

    ASSERT_TRUE(waitFor([&] { return events.size() == 7; }, 180000)) << events.join(u',').toStdString();
    EXPECT_EQ(events, (QStringList{QStringLiteral("start 2026-03-04_0900"), QStringLiteral("done 2026-03-04_0900"),
                                   QStringLiteral("again 2026-03-04_0900"), QStringLiteral("start 2026-03-04_1000"),
                                   QStringLiteral("done 2026-03-04_1000"), QStringLiteral("start 2026-03-04_1100"),
                                   QStringLiteral("done 2026-03-04_1100")}));
    EXPECT_EQ(whisperLog().count("\"call\": \"transcribe\""), 3);
}

TEST_F(TranscriberTest, FailuresNameTheToolAndTheQueueGoesOn)
{
    const Recording first = recording(QStringLiteral("2026-03-04_0900"));
    const Recording second = recording(QStringLiteral("2026-03-04_1000"));
    failingFFmpeg(2000);
    QFile::remove(workspace.path(QStringLiteral("pipeline/venv/bin/python")));

    int done = 0;
    queue.transcribe(first, workspace.root(), [&] { ++done; });
    ASSERT_TRUE(waitFor([&] { return done == 1; }, 60000));
    EXPECT_EQ(queue.state(first.stem), State::failed(QStringLiteral("ffmpeg failed (1):\n") + QString(600, u'x')));
    EXPECT_FALSE(queue.isActive(first.stem));
    EXPECT_TRUE(whisperLog().isEmpty());

    // Not installed yet: the python stand-in is gone, and then ffmpeg too.
    QFile::remove(workspace.path(QStringLiteral("pipeline/venv/bin/ffmpeg")));
    queue.transcribe(second, workspace.root(), [&] { ++done; });
    queue.transcribe(first, workspace.root(), [&] { ++done; });
    EXPECT_EQ(queue.state(first.stem), State::queued());
    ASSERT_TRUE(waitFor([&] { return done == 3; }, 60000));
    const State missing =
        State::failed(QStringLiteral("ffmpeg isn't installed yet. Open Settings → System check to finish setup."));
    EXPECT_EQ(queue.state(second.stem), missing);
    EXPECT_EQ(queue.state(first.stem), missing);

    queue.clearError(first.stem);
    EXPECT_TRUE(idle(first.stem));
    queue.clearError(second.stem);
    EXPECT_TRUE(queue.states().isEmpty());
}

// The script's failure is one sentence of its own: shown as it stands,
// without the tool's name and status above it.
TEST_F(TranscriberTest, ATranscriptionScriptFailureShowsItsOwnSentence)
{
    const Recording call = recording(QStringLiteral("2026-03-04_0900"));
    writeFile(scriptFile, "not json");
    bool done = false;
    queue.transcribe(call, workspace.root(), [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }, 120000));
    const State state = queue.state(call.stem);
    EXPECT_EQ(state.kind, State::Kind::Failed);
    EXPECT_TRUE(state.text.startsWith(QStringLiteral("Transcription failed: "))) << state.text.toStdString();
    EXPECT_FALSE(state.text.contains(u'\n')) << state.text.toStdString();
}

// A script that says nothing gets its status; one whose disk was full, the
// disk's sentence with the job folder, where it writes.
TEST_F(TranscriberTest, ATranscriptionScriptFailureWithoutASentenceOfItsOwn)
{
    const struct
    {
        const char *stem;
        QByteArray errorOutput;
        QString shown;
    } cases[] = {
        {"2026-03-04_0900", "Transcription failed: [Errno 28] No space left on device\n",
         KVSupport::FullDisk::sentence(workspace.path(QStringLiteral("jobs/2026-03-04_0900")))},
        {"2026-03-04_1000", "", QStringLiteral("python failed (1).")},
    };
    const QString python = workspace.path(QStringLiteral("pipeline/venv/bin/python"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stem);
        QFile::remove(python);
        writeFile(python, "#!/bin/sh\nprintf '" + c.errorOutput + "' >&2\nexit 1\n");
        QFile::setPermissions(python, QFile::permissions(python) | QFileDevice::ExeOwner);
        const Recording call = recording(QString::fromUtf8(c.stem));
        bool done = false;
        queue.transcribe(call, workspace.root(), [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }, 60000));
        EXPECT_EQ(queue.state(call.stem), State::failed(c.shown));
    }
}

// ffmpeg ends with status 0 when it can't write its output to the end. The
// cut call.wav is removed and never transcribed: on a full disk the user
// reads the disk's sentence, for any other cut ffmpeg's last word.
TEST_F(TranscriberTest, ACutExtractionIsAFailureAndNeverTranscribed)
{
    const QString other = workspace.home().path(QStringLiteral("small-workspace"));
    const Recording full = recording(QStringLiteral("2026-03-04_0900"));
    const QString fullJob = other + QStringLiteral("/jobs/") + full.stem;
    ASSERT_TRUE(QDir().mkpath(fullJob));
    // 16 KiB: half of the call's second of sound.
    const SmallFileSystem disk(fullJob, 16 * 1024);
    if (disk.unavailable())
        GTEST_SKIP() << disk.unavailable()->toStdString();
    bool done = false;
    queue.transcribe(full, other, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }, 60000));
    EXPECT_EQ(queue.state(full.stem), State::failed(KVSupport::FullDisk::sentence(fullJob)));
    EXPECT_FALSE(QFileInfo::exists(fullJob + QStringLiteral("/call.wav")));

    const Recording limited = recording(QStringLiteral("2026-03-04_1000"));
    done = false;
    {
        const FileSizeLimit limit(16 * 1024);
        queue.transcribe(limited, workspace.root(), [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }, 60000));
    }
    const QString wav = job(limited.stem, QStringLiteral("call.wav"));
    EXPECT_EQ(queue.state(limited.stem),
              State::failed(QStringLiteral("The extracted audio was cut short: Error closing file ") + wav +
                            QStringLiteral(": File too large")));
    EXPECT_FALSE(QFileInfo::exists(wav));
    EXPECT_TRUE(whisperLog().isEmpty());
}

TEST_F(TranscriberTest, RecordingsThatCannotBeTranscribedOnlyHearBack)
{
    Recording live = recording(QStringLiteral("2026-03-04_0900"), false);
    live.status = Recording::Status{Recording::Status::Kind::Recording};
    Recording noVideo = recording(QStringLiteral("2026-03-04_1000"), false);
    noVideo.videoMissing = true;
    Recording unsafe = recording(QStringLiteral(".."), false);

    int heard = 0;
    for (const Recording &call : {live, noVideo, unsafe})
        queue.transcribe(call, workspace.root(), [&] { ++heard; });
    EXPECT_EQ(heard, 0); // never from inside the call
    ASSERT_TRUE(waitFor([&] { return heard == 3; }));
    EXPECT_TRUE(queue.states().isEmpty());
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(workspace.path(QStringLiteral("jobs/2026-03-04_0900"))));
}

TEST_F(TranscriberTest, MediaGoneBeforeItsTurnReturnsToIdle)
{
    const Recording first = recording(QStringLiteral("2026-03-04_0900"));
    const Recording second = recording(QStringLiteral("2026-03-04_1000"));
    QStringList events;
    queue.transcribe(first, workspace.root(), [&] { events.append(first.stem); });
    queue.transcribe(second, workspace.root(), [&] { events.append(second.stem); });
    ASSERT_TRUE(QFile::remove(second.url));

    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }, 120000));
    EXPECT_EQ(events, (QStringList{first.stem, second.stem}));
    EXPECT_TRUE(queue.states().isEmpty());
    EXPECT_EQ(seen[second.stem], (QList<State>{State::queued(), State{}}));
    EXPECT_FALSE(QFileInfo::exists(workspace.path(QStringLiteral("jobs/2026-03-04_1000"))));
}

TEST_F(TranscriberTest, SourceLinkIsKeptWhenReachableAndMadeAgainWhenBroken)
{
    failingFFmpeg(10);
    const Recording kept = recording(QStringLiteral("2026-03-04_0900"));
    const Recording broken = recording(QStringLiteral("2026-03-04_1000"));
    writeFile(job(kept.stem, QStringLiteral("src.mp4")), "already here");
    ASSERT_TRUE(QDir().mkpath(workspace.path(QStringLiteral("jobs/") + broken.stem)));
    ASSERT_TRUE(
        QFile::link(workspace.home().path(QStringLiteral("nowhere.mp4")), job(broken.stem, QStringLiteral("src.mp4"))));

    int done = 0;
    queue.transcribe(kept, workspace.root(), [&] { ++done; });
    queue.transcribe(broken, workspace.root(), [&] { ++done; });
    ASSERT_TRUE(waitFor([&] { return done == 2; }, 60000));
    EXPECT_EQ(readFile(job(kept.stem, QStringLiteral("src.mp4"))), QByteArray("already here"));
    EXPECT_EQ(QFileInfo(job(broken.stem, QStringLiteral("src.mp4"))).symLinkTarget(), broken.url);
}

TEST_F(TranscriberTest, AnotherWorkspaceGetsTheJobFolderButTheRootsTools)
{
    failingFFmpeg(5);
    const Recording call = recording(QStringLiteral("2026-03-04_0900"));
    const QString other = workspace.home().path(QStringLiteral("other-workspace"));
    bool done = false;
    queue.transcribe(call, other, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }, 60000));
    EXPECT_EQ(queue.state(call.stem), State::failed(QStringLiteral("ffmpeg failed (1):\nxxxxx")));
    EXPECT_TRUE(QFileInfo(other + QStringLiteral("/jobs/2026-03-04_0900/src.mp4")).isSymLink());
}

} // namespace
