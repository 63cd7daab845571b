#include "Recording.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QTimeZone zone(3600); // a fixed UTC+01:00, whatever the machine's zone

QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second), zone);
}

std::optional<Recording::Sidecar> decode(const char *json)
{
    return Recording::Sidecar::decode(QByteArray(json));
}

TEST(RecordingSidecar, ReadsEveryKnownKeyAndIgnoresOthers)
{
    const auto sidecar = decode(R"({"roomCode": "zoom#1", "startedAt": "2025-03-01T10:15:30.250+01:00",
        "endedAt": "2025-03-01T10:45:30Z", "videoDevice": "Cam", "audioDevice": "Mic", "fallbackUsed": false,
        "interrupted": true, "notes": ["a", "b"], "source": {"app": "x"}, "callName": "Call",
        "imported": false, "title": "T", "audioOnly": false, "originalName": "o.mp4", "rightsConfirmed": true})");
    ASSERT_TRUE(sidecar);
    EXPECT_EQ(sidecar->startedAt, QDateTime(QDate(2025, 3, 1), QTime(10, 15, 30, 250), zone));
    EXPECT_EQ(sidecar->endedAt, QDateTime(QDate(2025, 3, 1), QTime(10, 45, 30), Qt::UTC));
    EXPECT_EQ(sidecar->roomCode, QStringLiteral("zoom#1"));
    EXPECT_EQ(sidecar->callName, QStringLiteral("Call"));
    EXPECT_EQ(sidecar->videoDevice, QStringLiteral("Cam"));
    EXPECT_EQ(sidecar->audioDevice, QStringLiteral("Mic"));
    EXPECT_EQ(sidecar->fallbackUsed, false);
    EXPECT_EQ(sidecar->interrupted, true);
    EXPECT_EQ(sidecar->notes, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(sidecar->imported, false);
    EXPECT_EQ(sidecar->title, QStringLiteral("T"));
    EXPECT_EQ(sidecar->audioOnly, false);
}

TEST(RecordingSidecar, NullAndMissingKeysAreAbsent)
{
    const auto sidecar = decode(R"({"startedAt": "2025-03-01T10:15:30+01:00", "endedAt": null, "notes": null})");
    ASSERT_TRUE(sidecar);
    EXPECT_TRUE(sidecar->startedAt);
    EXPECT_FALSE(sidecar->endedAt);
    EXPECT_FALSE(sidecar->notes);
    EXPECT_FALSE(sidecar->roomCode);
}

TEST(RecordingSidecar, AnyMalformedValueMakesTheWholeSidecarAbsent)
{
    const char *cases[] = {
        R"({"startedAt": "2025-03-01 10:15:30"})",
        R"({"startedAt": "2025-03-01T10:15:30"})",
        R"({"endedAt": 12})",
        R"({"fallbackUsed": "yes"})",
        R"({"notes": ["fine", 3]})",
        R"({"notes": "one"})",
        R"({"roomCode": 5})",
        R"(["not", "an", "object"])",
        R"({"startedAt": )",
        "",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(decode(json));
    }
}

TEST(RecordingSidecar, LoadOfAMissingFileOrOneLargerThanASidecarIsAbsent)
{
    QTemporaryDir dir;
    EXPECT_FALSE(Recording::Sidecar::load(dir.filePath(QStringLiteral("none.json"))));
    // Blanks after the object keep it valid JSON at any size.
    const QByteArray object = R"({"startedAt": "2025-03-01T10:15:30Z"})";
    for (const qint64 size : {Recording::Sidecar::maxBytes, Recording::Sidecar::maxBytes + 1}) {
        QFile file(dir.filePath(QStringLiteral("padded.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(object + QByteArray(size - object.size(), ' '));
        file.close();
        EXPECT_EQ(Recording::Sidecar::load(file.fileName()).has_value(), size <= Recording::Sidecar::maxBytes) << size;
    }
}

TEST(RecordingStem, Grammar)
{
    const auto parts = Recording::stemParts(QStringLiteral("2025-03-01_1015-2"), zone);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->date, at(1, 10, 15));
    EXPECT_EQ(parts->part, QStringLiteral("2"));

    EXPECT_EQ(Recording::stemParts(QStringLiteral("2025-03-01_1015-007"), zone)->part, QStringLiteral("007"));
    EXPECT_FALSE(Recording::stemParts(QStringLiteral("2025-03-01_1015"), zone)->part);
    for (const char *stem : {"holiday_clip", "2025-03-01_1015-", "2025-03-01_101", "x2025-03-01_1015",
                             "2025-03-01_1015.mp4", "2025-13-01_1015", "2025-03-01_1075"}) {
        SCOPED_TRACE(stem);
        EXPECT_FALSE(Recording::stemParts(QString::fromLatin1(stem), zone));
    }
}

TEST(RecordingStem, OnlyOnePathComponentIsSafe)
{
    for (const char *stem : {"2025-03-01_1015", "holiday clip", "..x", "a.b"})
        EXPECT_TRUE(Recording::isSafeStem(QString::fromLatin1(stem))) << stem;
    for (const char *stem : {"", ".", "..", "a/b", "/", "../jobs"})
        EXPECT_FALSE(Recording::isSafeStem(QString::fromLatin1(stem))) << stem;
    EXPECT_FALSE(Recording::isSafeStem(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

// A workspace folder with the files the status looks at.
class RecordingWorkspace : public ::testing::Test
{
protected:
    void touch(const QString &relative)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QStringList reelNames(const QString &stem)
    {
        QStringList names;
        for (const QString &path : Recording::reelFiles(stem, dir.path()))
            names.append(QFileInfo(path).fileName());
        return names;
    }

    QTemporaryDir dir;
    const QString stem = QStringLiteral("2025-03-01_1015");
};

TEST_F(RecordingWorkspace, ReelFilesAreTheMp4EntriesInNaturalOrder)
{
    for (const char *name : {"A10_x.mp4", "A2_x.mp4", "B1.MP4", "notes.txt", ".hidden.mp4", "folder.mp4/inside"})
        touch(QStringLiteral("output/%1/%2").arg(stem, QString::fromLatin1(name)));
    QDir().mkpath(dir.filePath(QStringLiteral("output/%1/plainfolder").arg(stem)));

    EXPECT_EQ(reelNames(stem), (QStringList{QStringLiteral("A2_x.mp4"), QStringLiteral("A10_x.mp4"),
                                            QStringLiteral("B1.MP4"), QStringLiteral("folder.mp4")}));
    EXPECT_TRUE(reelNames(QStringLiteral("other")).isEmpty());
    // A stem that is not one path component never reaches outside output/.
    touch(QStringLiteral("escaped.mp4"));
    EXPECT_TRUE(reelNames(QStringLiteral("..")).isEmpty());
}

TEST_F(RecordingWorkspace, StatusFollowsTheOpenSidecarThenTheWorkspaceFiles)
{
    using Kind = Recording::Status::Kind;
    const Recording::Sidecar open{.startedAt = at(1, 10, 15)};
    const Recording::Sidecar closed{.startedAt = at(1, 10, 15), .endedAt = at(1, 10, 45)};
    // The video's last write, or none for a missing video; the recorder
    // not asked (or one that doesn't say).
    const auto status = [&](const std::optional<Recording::Sidecar> &sidecar,
                            const std::optional<QDateTime> &lastWritten, const QDateTime &now) {
        return Recording::statusOf(stem, sidecar, dir.path(), lastWritten, now);
    };
    const QDateTime now = at(1, 11, 0);

    EXPECT_EQ(status(std::nullopt, now, now).kind, Kind::New);
    // An open sidecar is being recorded while its video is being written ...
    EXPECT_EQ(status(open, now.addSecs(-119), now).kind, Kind::Recording);
    EXPECT_EQ(status(open, now.addSecs(119), now).kind, Kind::Recording); // a clock a little behind the disk's
    // ... and is a finished recording once nothing writes to its video.
    EXPECT_EQ(status(open, now.addSecs(-120), now).kind, Kind::New);
    EXPECT_EQ(status(open, at(1, 10, 25), now).kind, Kind::New);
    EXPECT_EQ(status(open, now.addDays(400), now).kind, Kind::New); // a date far ahead is no write under way
    EXPECT_EQ(status(closed, now, now).kind, Kind::New);
    // No call lasts 12 hours: an open sidecar started as long ago is a copy
    // (restored from a backup a moment ago) or a recording never finished,
    // however fresh its file.
    EXPECT_EQ(status(open, at(1, 22, 14), at(1, 22, 14)).kind, Kind::Recording); // 11 h 59 min
    EXPECT_EQ(status(open, at(1, 22, 15), at(1, 22, 15)).kind, Kind::New);       // 12 h 0 min
    EXPECT_EQ(status(open, at(9, 0, 0), at(9, 0, 0)).kind, Kind::New);
    // Without a video, during its first 12 hours.
    EXPECT_EQ(status(open, std::nullopt, at(1, 22, 14)).kind, Kind::Recording);
    EXPECT_EQ(status(open, std::nullopt, at(1, 22, 15)).kind, Kind::New);
    EXPECT_EQ(status(closed, std::nullopt, at(1, 10, 46)).kind, Kind::New);

    touch(QStringLiteral("jobs/%1/words_all.json").arg(stem));
    EXPECT_EQ(status(closed, at(1, 10, 45), now).kind, Kind::Transcribed);
    EXPECT_EQ(status(open, std::nullopt, at(1, 22, 15)).kind, Kind::Transcribed);

    touch(QStringLiteral("output/%1/A1_x.mp4").arg(stem));
    touch(QStringLiteral("output/%1/A2_x.mp4").arg(stem));
    EXPECT_EQ(status(closed, at(1, 10, 45), now), Recording::Status::rendered(2));
    EXPECT_EQ(status(open, now, now).kind, Kind::Recording);
}

// Once the recorder has said what it writes, its word decides: the files
// alone can't tell a capture from a part that waits for room, or from a
// copy put in the folder a moment ago.
TEST_F(RecordingWorkspace, TheRecordersWordDecidesWhatIsBeingRecorded)
{
    using Kind = Recording::Status::Kind;
    using Source = RecorderActivity::Source;
    const QDateTime now = at(1, 11, 0);
    const QDateTime heard = now.addSecs(-1);
    const Recording::Sidecar open{.startedAt = at(1, 10, 15)};
    const Recording::Sidecar closed{.startedAt = at(1, 10, 15), .endedAt = at(1, 10, 45)};
    const QString other = QStringLiteral("2025-03-01_1050");
    const RecorderActivity notAsked{};
    const RecorderActivity none{.source = Source::NoRecorder, .heardAt = heard};
    const RecorderActivity writesIt{.source = Source::Told, .heardAt = heard, .writing = {stem}};
    const RecorderActivity writesOther{.source = Source::Told, .heardAt = heard, .writing = {other}};
    const RecorderActivity pausedAfterIt{.source = Source::Told, .heardAt = heard, .pausedAfter = stem};
    const RecorderActivity pausedAfterOther{.source = Source::Told, .heardAt = heard, .pausedAfter = other};
    const struct
    {
        const char *name;
        std::optional<Recording::Sidecar> sidecar;
        std::optional<QDateTime> lastWritten;
        RecorderActivity recorder;
        Kind kind;
    } cases[] = {
        // The part a full disk broke off: written 20 s ago, its sidecar
        // open (no room to end it) or ended.
        {"paused part, open sidecar", open, now.addSecs(-20), pausedAfterIt, Kind::Paused},
        {"paused part, ended sidecar", closed, now.addSecs(-20), pausedAfterIt, Kind::Paused},
        {"paused part, unreadable sidecar", std::nullopt, now.addSecs(-20), pausedAfterIt, Kind::Paused},
        {"paused part, not asked yet", open, now.addSecs(-20), notAsked, Kind::Recording},
        // What the recorder writes: a capture, a part it converts (whose
        // sidecar may already have its end), one whose file is not there yet.
        {"capture", open, now.addSecs(-1), writesIt, Kind::Recording},
        {"conversion", closed, now.addSecs(-1), writesIt, Kind::Recording},
        {"capture without its file yet", open, std::nullopt, writesIt, Kind::Recording},
        {"capture of a call longer than any", Recording::Sidecar{.startedAt = now.addDays(-1)}, now, writesIt,
         Kind::Recording},
        // A part the recorder no longer writes is finished at once.
        {"part written before the word, recorder writes another", open, now.addSecs(-20), writesOther, Kind::New},
        {"part written before the word, another call paused", open, now.addSecs(-20), pausedAfterOther, Kind::New},
        {"part written before the word, no recorder", open, now.addSecs(-20), none, Kind::New},
        // Written since the recorder was asked: the files decide until it
        // is asked again ...
        {"new call since the word", open, now, writesOther, Kind::Recording},
        {"written within a disk's time grain before the word", open, heard.addMSecs(-1500), writesOther,
         Kind::Recording},
        {"new call since the word, no recorder then", open, now, none, Kind::Recording},
        {"new call without its file yet", Recording::Sidecar{.startedAt = now}, std::nullopt, writesOther,
         Kind::Recording},
        // ... and an old call copied in a moment ago is never being recorded.
        {"old copy since the word, recorder writes another", Recording::Sidecar{.startedAt = now.addDays(-285)}, now,
         writesOther, Kind::New},
        {"old copy since the word, no recorder", Recording::Sidecar{.startedAt = now.addDays(-285)}, now, none,
         Kind::New},
        {"old copy, recorder not asked", Recording::Sidecar{.startedAt = now.addDays(-285)}, now, notAsked, Kind::New},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Recording::statusOf(stem, c.sidecar, dir.path(), c.lastWritten, now, c.recorder).kind, c.kind);
    }
}

TEST(RecordingStatus, Labels)
{
    using Kind = Recording::Status::Kind;
    EXPECT_EQ(Recording::Status{Kind::Recording}.label(), QStringLiteral("Recording\u2026"));
    EXPECT_EQ(Recording::Status{Kind::Paused}.label(), QStringLiteral("Paused: the disk is full"));
    EXPECT_EQ(Recording::Status{Kind::New}.label(), QStringLiteral("New"));
    EXPECT_EQ(Recording::Status{Kind::Transcribed}.label(), QStringLiteral("Transcribed"));
    EXPECT_EQ(Recording::Status::rendered(1).label(), QStringLiteral("1 reel"));
    EXPECT_EQ(Recording::Status::rendered(2).label(), QStringLiteral("2 reels"));
    EXPECT_EQ(Recording::Status::rendered(0).label(), QStringLiteral("0 reels"));
}

// A finished recorder call of `callSeconds` whose file lasts `savedSeconds`.
Recording call(double callSeconds, std::optional<double> savedSeconds, const QString &extension = QStringLiteral("mp4"))
{
    const QDateTime start = at(1, 10, 15);
    return Recording{
        .stem = QStringLiteral("2025-03-01_1015"),
        .url = QStringLiteral("/rec/2025-03-01_1015.") + extension,
        .sidecar = Recording::Sidecar{.startedAt = start, .endedAt = start.addMSecs(qint64(callSeconds * 1000))},
        .probe = VideoProbe{.duration = savedSeconds, .width = 1280, .height = 720, .fps = 30},
    };
}

TEST(RecordingDerived, StoppedEarlyNeedsBothAShortFileAndABigGap)
{
    const Recording early = call(300, 269);
    EXPECT_TRUE(early.stoppedEarly(zone));
    EXPECT_EQ(early.warnings(zone),
              QStringList{QStringLiteral("The recorder stopped early: only 4:29 of this 5:00 call was saved.")});
    EXPECT_FALSE(call(300, 270).stoppedEarly(zone)); // not under 90 %
    EXPECT_FALSE(call(200, 171).stoppedEarly(zone)); // gap of 29 s
    EXPECT_FALSE(call(300, std::nullopt).stoppedEarly(zone));

    Recording fromOffload = call(300, std::nullopt);
    fromOffload.offload = OffloadRecord{.offloadedAt = at(2, 0, 0), .sizeBefore = 1, .duration = 100.0};
    EXPECT_TRUE(fromOffload.stoppedEarly(zone));

    Recording stillRecording = call(300, 10);
    stillRecording.status = {Recording::Status::Kind::Recording};
    EXPECT_FALSE(stillRecording.stoppedEarly(zone));
}

TEST(RecordingDerived, WarningsComeInTheirOrder)
{
    Recording recording = call(300, 100, QStringLiteral("MOV"));
    recording.sidecar->fallbackUsed = true;
    recording.sidecar->interrupted = true;
    recording.sidecar->notes = QStringList{QStringLiteral("first note"), QStringLiteral("second note")};
    EXPECT_EQ(recording.warnings(zone),
              (QStringList{
                  QStringLiteral("The recorder stopped early: only 1:40 of this 5:00 call was saved."),
                  QStringLiteral("Recorded with the fallback device."),
                  QStringLiteral("The recording was interrupted."),
                  QStringLiteral("Kept as .mov (not remuxed to .mp4)."),
                  QStringLiteral("first note"),
                  QStringLiteral("second note"),
              }));

    Recording imported = call(300, 300, QStringLiteral("mov"));
    imported.sidecar->imported = true;
    EXPECT_TRUE(imported.warnings(zone).isEmpty());

    Recording capturing = call(300, std::nullopt, QStringLiteral("mov"));
    capturing.sidecar.reset();
    capturing.status = {Recording::Status::Kind::Recording};
    EXPECT_EQ(capturing.warnings(zone), QStringList{QStringLiteral("Kept as .mov (not remuxed to .mp4).")});
}

TEST(RecordingDerived, DurationPrefersTheLiveLengthThenProbeThenOffloadThenCall)
{
    Recording recording = call(300, 280);
    recording.sidecar->endedAt.reset();
    recording.status = {Recording::Status::Kind::Recording};
    EXPECT_EQ(recording.duration(at(1, 10, 20), zone), 300.0);
    EXPECT_EQ(recording.duration(at(1, 10, 25), zone), 600.0);

    recording = call(300, 280);
    EXPECT_EQ(recording.duration(at(9, 0, 0), zone), 280.0);
    recording.probe->duration.reset();
    EXPECT_EQ(recording.duration(at(9, 0, 0), zone), 300.0);
    recording.offload = OffloadRecord{.offloadedAt = at(2, 0, 0), .sizeBefore = 1, .duration = 290.0};
    EXPECT_EQ(recording.duration(at(9, 0, 0), zone), 290.0);

    // Without a sidecar start the stem date counts; an end before it gives a negative length.
    recording = call(0, std::nullopt);
    recording.sidecar = Recording::Sidecar{.endedAt = at(1, 10, 14)};
    EXPECT_EQ(recording.callDuration(zone), -60.0);
}

TEST(RecordingDerived, EndIsTheSidecarsElseTheStartPlusTheKeptLengthOnceFinished)
{
    const Recording finished = call(300, 280);
    EXPECT_EQ(finished.endedAt(), at(1, 10, 20));

    // The recorder never wrote the end (a full disk, a crash): the file tells it.
    Recording endless = call(300, 10.5);
    endless.sidecar->endedAt.reset();
    EXPECT_EQ(endless.endedAt(), at(1, 10, 15, 10).addMSecs(500));
    endless.probe.reset();
    EXPECT_FALSE(endless.endedAt()); // not probed yet
    endless.offload = OffloadRecord{.offloadedAt = at(2, 0, 0), .sizeBefore = 1, .duration = 60.0};
    EXPECT_EQ(endless.endedAt(), at(1, 10, 16));

    Recording recording = call(300, 10);
    recording.sidecar->endedAt.reset();
    recording.status = {Recording::Status::Kind::Recording};
    EXPECT_FALSE(recording.endedAt());
    EXPECT_FALSE(Recording{.probe = VideoProbe{.duration = 5.0}}.endedAt()); // no sidecar says when it began
}

TEST(RecordingDerived, AudioOnlyByFlagOrExtension)
{
    EXPECT_TRUE(call(1, 1, QStringLiteral("WAV")).isAudioOnly());
    EXPECT_TRUE(call(1, 1, QStringLiteral("m4a")).isAudioOnly());
    EXPECT_FALSE(call(1, 1, QStringLiteral("mp4")).isAudioOnly());
    Recording flagged = call(1, 1, QStringLiteral("mp4"));
    flagged.sidecar->audioOnly = true;
    EXPECT_TRUE(flagged.isAudioOnly());
    Recording audio = call(1, 1, QStringLiteral("mp3"));
    audio.sidecar->audioOnly = false;
    EXPECT_TRUE(audio.isAudioOnly());
}

class RecordingTitle : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(saved); }
    const QLocale saved;
};

TEST_F(RecordingTitle, ImportedTitleThenHumanTitleThenStem)
{
    const QDateTime now = at(1, 18, 0);
    Recording recording{.stem = QStringLiteral("2025-03-01_1015-2")};
    const QString human = Recording::humanTitle(recording.stem, now, zone).value();
    EXPECT_TRUE(human.startsWith(QStringLiteral("Today, ")));
    EXPECT_TRUE(human.endsWith(QStringLiteral(" \u00B7 part 2")));
    EXPECT_EQ(recording.title(now, zone), human);

    recording.sidecar = Recording::Sidecar{.imported = true, .title = QString()};
    EXPECT_EQ(recording.title(now, zone), human);
    recording.sidecar->title = QStringLiteral("  My talk ");
    EXPECT_EQ(recording.title(now, zone), QStringLiteral("  My talk "));
    recording.sidecar->imported = false;
    EXPECT_EQ(recording.title(now, zone), human);

    EXPECT_EQ(Recording{.stem = QStringLiteral("holiday_clip")}.title(now, zone), QStringLiteral("holiday clip"));
    EXPECT_FALSE(Recording::humanTitle(QStringLiteral("holiday_clip"), now, zone));
}

TEST_F(RecordingTitle, DayNames)
{
    const QDateTime now = at(2, 0, 30);
    EXPECT_EQ(Recording::dayName(at(2, 0, 0), now, zone), QStringLiteral("Today"));
    EXPECT_EQ(Recording::dayName(at(1, 23, 59), now, zone), QStringLiteral("Yesterday"));
    EXPECT_EQ(Recording::dayName(at(1, 23, 59).toUTC(), now, zone), QStringLiteral("Yesterday"));
    EXPECT_EQ(Recording::dayName(QDateTime(QDate(2025, 2, 27), QTime(12, 0), zone), now, zone),
              QStringLiteral("Thu, Feb 27"));
    EXPECT_EQ(Recording::dayName(QDateTime(QDate(2024, 12, 31), QTime(12, 0), zone), now, zone),
              QStringLiteral("Tue, Dec 31, 2024"));
}

} // namespace
