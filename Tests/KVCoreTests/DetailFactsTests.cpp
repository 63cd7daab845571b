#include "DetailFacts.h"

#include "Format.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QTimeZone utc = QTimeZone::utc();
const QDateTime start(QDate(2026, 3, 5), QTime(9, 0), utc);
const QDateTime now = start.addSecs(125);

Recording recording(std::optional<Recording::Sidecar> sidecar, Recording::Status::Kind kind)
{
    return {.stem = QStringLiteral("call"),
            .url = QStringLiteral("/r/call.mp4"),
            .fileSize = 2'500'000,
            .sidecar = std::move(sidecar),
            .status = {kind}};
}

QStringList labels(const DetailFacts &facts)
{
    QStringList out;
    for (const DetailFacts::Row &row : facts.rows)
        out.append(row.label);
    return out;
}

QString value(const DetailFacts &facts, const char *label)
{
    for (const DetailFacts::Row &row : facts.rows) {
        if (row.label == QLatin1String(label))
            return row.value;
    }
    return QStringLiteral("<absent>");
}

TEST(DetailFacts, CallStillBeingRecorded)
{
    const DetailFacts facts = DetailFacts::of(recording(Recording::Sidecar{.startedAt = start,
                                                                           .roomCode = QString(),
                                                                           .videoDevice = QString(),
                                                                           .audioDevice = QStringLiteral("USB mic")},
                                                        Recording::Status::Kind::Recording),
                                              now, utc);
    EXPECT_EQ(labels(facts), (QStringList{QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Length"),
                                          QStringLiteral("Size"), QStringLiteral("Video"), QStringLiteral("Camera"),
                                          QStringLiteral("Microphone")}));
    EXPECT_EQ(value(facts, "Time"), Format::time(start) + QStringLiteral(" \u2013 now"));
    EXPECT_EQ(value(facts, "Length"), QStringLiteral("2:05"));
    EXPECT_EQ(value(facts, "Video"), QStringLiteral("Recording\u2026"));
    EXPECT_EQ(value(facts, "Camera"), QStringLiteral("Unknown camera")) << "an empty device name is still a fact";
    EXPECT_EQ(value(facts, "Microphone"), QStringLiteral("USB mic"));
    EXPECT_EQ(value(facts, "Size"), QStringLiteral("2.5 MB"));
    EXPECT_EQ(facts.room, std::nullopt) << "an empty room code gives no fact";
    EXPECT_EQ(facts.callName, std::nullopt);
}

TEST(DetailFacts, FinishedCallWithProbeAndRoom)
{
    Recording r = recording(Recording::Sidecar{.startedAt = start,
                                               .endedAt = start.addSecs(3600),
                                               .roomCode = QStringLiteral("abc-defg-hij"),
                                               .callName = QStringLiteral("Weekly")},
                            Recording::Status::Kind::New);
    r.probe = VideoProbe{.duration = 3599.4, .width = 1920, .height = 1080, .fps = 30};
    const DetailFacts facts = DetailFacts::of(r, now, utc);
    EXPECT_EQ(value(facts, "Time"),
              Format::time(start) + QStringLiteral(" \u2013 ") + Format::time(start.addSecs(3600)));
    EXPECT_EQ(value(facts, "Video"), QStringLiteral("1920×1080 · 30 fps"));
    EXPECT_EQ(value(facts, "Length"), QStringLiteral("59:59"));
    EXPECT_EQ(value(facts, "Camera"), QStringLiteral("<absent>"));
    EXPECT_EQ(facts.room, QStringLiteral("abc-defg-hij"));
    EXPECT_EQ(facts.callName, QStringLiteral("Weekly"));

    // The probe wins over "Recording…" even while the status still says recording.
    r.status = {Recording::Status::Kind::Recording};
    EXPECT_EQ(value(DetailFacts::of(r, now, utc), "Video"), QStringLiteral("1920×1080 · 30 fps"));
}

// "now" only while the call is being recorded: a finished file whose
// sidecar couldn't be read, or never got its end, ends where its length
// says, or shows its start alone.
TEST(DetailFacts, TheTimeEndsWhereTheCallEnded)
{
    const QString stem = QStringLiteral("2026-03-05_0900"); // the start when no sidecar tells it
    const QString to = QStringLiteral(" \u2013 ");
    const auto at = [&](qint64 seconds) { return Format::time(start.addSecs(seconds)); };
    const VideoProbe probe{.duration = 1500.4, .width = 1280, .height = 720, .fps = 30};
    struct Case
    {
        const char *name;
        std::optional<Recording::Sidecar> sidecar;
        Recording::Status::Kind kind;
        std::optional<VideoProbe> probe;
        std::optional<OffloadRecord> offload;
        QString time;
    };
    const Case cases[] = {
        {"being recorded",
         Recording::Sidecar{.startedAt = start},
         Recording::Status::Kind::Recording,
         {},
         {},
         at(0) + to + QStringLiteral("now")},
        {"being recorded, already probed",
         Recording::Sidecar{.startedAt = start},
         Recording::Status::Kind::Recording,
         probe,
         {},
         at(0) + to + QStringLiteral("now")},
        {"the sidecar's end",
         Recording::Sidecar{.startedAt = start, .endedAt = start.addSecs(1800)},
         Recording::Status::Kind::New,
         probe,
         {},
         at(0) + to + at(1800)},
        {"paused for room, the part's length",
         Recording::Sidecar{.startedAt = start},
         Recording::Status::Kind::Paused,
         probe,
         {},
         at(0) + to + at(1500)},
        {"unreadable sidecar, the file's length",
         std::nullopt,
         Recording::Status::Kind::New,
         probe,
         {},
         at(0) + to + at(1500)},
        {"sidecar without an end, the file's length",
         Recording::Sidecar{.startedAt = start},
         Recording::Status::Kind::Transcribed,
         probe,
         {},
         at(0) + to + at(1500)},
        {"offloaded, the length kept",
         Recording::Sidecar{.startedAt = start},
         Recording::Status::Kind::New,
         {},
         OffloadRecord{.duration = 600.0},
         at(0) + to + at(600)},
        {"unreadable sidecar, length not known yet", std::nullopt, Recording::Status::Kind::New, {}, {}, at(0)},
        {"sidecar without an end, length not known",
         Recording::Sidecar{.callName = QStringLiteral("Sync")},
         Recording::Status::Kind::New,
         {},
         {},
         at(0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recording r = recording(c.sidecar, c.kind);
        r.stem = stem;
        r.probe = c.probe;
        r.offload = c.offload;
        EXPECT_EQ(value(DetailFacts::of(r, now, utc), "Time"), c.time);
    }
}

TEST(DetailFacts, NoSidecarAndNoDate)
{
    const DetailFacts facts = DetailFacts::of(recording(std::nullopt, Recording::Status::Kind::New), now, utc);
    EXPECT_EQ(labels(facts), (QStringList{QStringLiteral("Length"), QStringLiteral("Size"), QStringLiteral("Video")}));
    EXPECT_EQ(value(facts, "Length"), QStringLiteral("\u2026"));
    EXPECT_EQ(value(facts, "Video"), QStringLiteral("\u2026"));
}

TEST(DetailFacts, ACaptureInProgressIsNotYetLeftAsMov)
{
    Recording capture = recording(Recording::Sidecar{.startedAt = start}, Recording::Status::Kind::Recording);
    capture.url = QStringLiteral("/r/call.mov");
    EXPECT_EQ(DetailFacts::of(capture, now, utc).warnings, QStringList());
    capture.status = {Recording::Status::Kind::New}; // ended, but never remuxed
    EXPECT_EQ(DetailFacts::of(capture, now, utc).warnings, QStringList{Recording::keptAsMovWarning()});
}

TEST(DetailFacts, AnAudioOnlyRecordingHasNoPictureToWaitFor)
{
    Recording imported =
        recording(Recording::Sidecar{.imported = true, .audioOnly = true}, Recording::Status::Kind::New);
    imported.url = QStringLiteral("/r/call.m4a");
    EXPECT_EQ(value(DetailFacts::of(imported, now, utc), "Video"), QStringLiteral("None (audio only)"));
    imported.sidecar.reset(); // known by its extension alone
    EXPECT_EQ(value(DetailFacts::of(imported, now, utc), "Video"), QStringLiteral("None (audio only)"));
}

TEST(TranscriptFile, ProbeTellsMissingEmptyReadyAndUnreadable)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    const QString full = dir.filePath(QStringLiteral("full.txt"));
    writeFile(empty, {});
    writeFile(full, "[0:00|0.0] hi\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));

    using State = TranscriptFile::State;
    EXPECT_EQ(TranscriptFile::probe(dir.filePath(QStringLiteral("none.txt"))).state, State::Missing);
    EXPECT_EQ(TranscriptFile::probe(full + QStringLiteral("/below")).state, State::Missing);
    EXPECT_EQ(TranscriptFile::probe(empty).state, State::Empty);
    EXPECT_EQ(TranscriptFile::probe(full).state, State::Ready);
    const TranscriptFile folder = TranscriptFile::probe(dir.filePath(QStringLiteral("folder.txt")));
    EXPECT_EQ(folder.state, State::Unreadable);
    EXPECT_FALSE(folder.error.isEmpty());
}

TEST(TranscriptStatus, QueueFirstThenTheFile)
{
    using Q = TranscriptStatus::Queue;
    using S = TranscriptFile::State;
    struct Case
    {
        Q queue;
        bool offloaded;
        S file;
        const char *text;
    };
    const Case cases[] = {
        {Q::Running, false, S::Ready, "Transcribing…"},
        {Q::Queued, true, S::Missing, "Queued"},
        {Q::Failed, false, S::Missing, "Transcription failed"},
        {Q::Failed, false, S::Ready, "Transcription failed"},
        {Q::Failed, true, S::Missing, "Offloaded"},
        {Q::Idle, true, S::Missing, "Offloaded"},
        {Q::Idle, false, S::Missing, "Not yet"},
        {Q::Idle, true, S::Ready, "Ready"},
        {Q::Idle, false, S::Empty, "No speech found"},
        {Q::Idle, false, S::Unreadable, "Unreadable"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TranscriptStatus::text(c.queue, c.offloaded, {c.file, {}}), QString::fromUtf8(c.text));
    }
}

// A part the recorder paused for room is no capture, and not left as a
// .mov either: the details say why nothing is being recorded.
TEST(DetailFacts, APausedPartSaysTheDiskIsFull)
{
    Recording part = recording(Recording::Sidecar{.startedAt = start, .notes = QStringList{QStringLiteral("Note.")}},
                               Recording::Status::Kind::Paused);
    part.url = QStringLiteral("/r/call.mov");
    part.probe = VideoProbe{.duration = 15.2, .width = 1280, .height = 720, .fps = 30};
    const DetailFacts facts = DetailFacts::of(part, now, utc);
    EXPECT_EQ(facts.warnings, (QStringList{QStringLiteral("Recording paused: the disk is full. The call goes on in a "
                                                          "new part once there is room."),
                                           QStringLiteral("Note.")}));
    EXPECT_EQ(value(facts, "Length"), QStringLiteral("0:15"));
    EXPECT_EQ(value(facts, "Video"), QStringLiteral("1280×720 · 30 fps"));
}

} // namespace
