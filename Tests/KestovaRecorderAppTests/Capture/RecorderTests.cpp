#include "Capture/Recorder.h"

#include "Capture/CaptureEngine.h"

#include "Capture/Remuxer.h"
#include "Capture/StandInDevices.h"
#include "MediaFiles.h"
#include "Platform/DiagnosticLog.h"
#include "QtPrinters.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

namespace {

void runEventsFor(int milliseconds)
{
    waitFor([] { return false; }, milliseconds);
}

CaptureDeviceInfo standIn(const QList<CaptureDeviceInfo> &devices, const char16_t *idSuffix)
{
    for (const CaptureDeviceInfo &device : devices)
        if (device.uniqueID.endsWith(QString::fromUtf16(idSuffix)))
            return device;
    return {};
}

class RecorderCapture : public testing::Test
{
protected:
    RecorderCapture()
    {
        qputenv("KESTOVA_STANDIN_DEVICES", "1");
        recorder.setOnFailure([this](const RecorderError &error) { failures.append(error); });
    }

    QString diagnosticText()
    {
        DiagnosticLog::shared().flush();
        QFile file(DiagnosticLog::shared().fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void discard()
    {
        bool discarded = false;
        recorder.stopAndDiscard([&discarded] { discarded = true; });
        ASSERT_TRUE(waitFor([&] { return discarded; }, 30000));
    }

    TempHome home;
    const QString mov = home.path(QStringLiteral("part.mov"));
    const QString mp4 = home.path(QStringLiteral("part.mp4"));
    const CaptureDeviceInfo camera = standIn(StandInDevices::cameras(), u":camera");
    const CaptureDeviceInfo microphone = standIn(StandInDevices::microphones(), u":microphone");
    Recorder recorder;
    QList<RecorderError> failures;
};

TEST_F(RecorderCapture, KeepsEightSecondsAsAnMp4InTheCaptureFormat)
{
    ASSERT_EQ(recorder.start(camera, microphone, mov), std::nullopt);
    EXPECT_EQ(recorder.status().kind, RecorderStatus::Kind::recording);
    runEventsFor(8000);

    bool done = false;
    std::optional<RecorderError> result = RecorderError::notRecording();
    recorder.stopAndKeep(mp4, [&](const std::optional<RecorderError> &error) {
        done = true;
        result = error;
    });
    ASSERT_TRUE(waitFor([&] { return done; }, 60000));

    EXPECT_EQ(result, std::nullopt) << (result ? result->userMessage().toStdString() : std::string());
    EXPECT_EQ(recorder.status(), RecorderStatus::idle());
    EXPECT_TRUE(failures.isEmpty()) << failures.constFirst().userMessage().toStdString();
    EXPECT_FALSE(QFile::exists(mov));
    const auto info = readMedia(mp4);
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->durationSeconds, 8.0, 1.5);
    EXPECT_EQ(info->videoCodec, u"h264");
    EXPECT_EQ(info->width, 1920);
    EXPECT_EQ(info->height, 1080);
    EXPECT_NEAR(info->framesPerSecond, 30.0, 1.0);
    EXPECT_EQ(info->audioCodec, u"aac");
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->sampleRate, 48000);
    EXPECT_TRUE(
        diagnosticText().contains(u" recorder start: part.mov video=Stand-in Camera audio=Stand-in Microphone\n"));
}

// Not a test of its own: the capture that the test below kills. It runs only
// when that test starts this program with the movie's path in the environment.
TEST(CaptureChild, RecordsUntilKilled)
{
    const QString mov = qEnvironmentVariable("KESTOVA_TEST_CAPTURE_CHILD");
    if (mov.isEmpty())
        GTEST_SKIP() << "runs only as the child of KilledCaptureLeavesAMovieThatConvertsToAnMp4";
    Recorder recorder;
    ASSERT_EQ(recorder.start(standIn(StandInDevices::cameras(), u":camera"),
                             standIn(StandInDevices::microphones(), u":microphone"), mov),
              std::nullopt);
    std::printf("recording\n");
    std::fflush(stdout);
    runEventsFor(120000);
}

TEST_F(RecorderCapture, KilledCaptureLeavesAMovieThatConvertsToAnMp4)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTOVA_TEST_CAPTURE_CHILD"), mov);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CaptureChild.RecordsUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(30000));
    ASSERT_TRUE(waitFor(
        [&] { return child.readAllStandardOutput().contains("recording") || child.state() != QProcess::Running; },
        60000));
    ASSERT_EQ(child.state(), QProcess::Running);
    // Killed once its first 5-second fragment is on the disk (the header
    // alone is about a kilobyte), with a moment for that one write to
    // end: a loaded machine only makes this later.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(mov).size() > 100'000 || child.state() != QProcess::Running; }, 60000));
    ASSERT_EQ(child.state(), QProcess::Running);
    runEventsFor(1000);
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));

    const std::optional<RecorderError> error = Remuxer::remuxToMP4(mov, mp4);
    EXPECT_EQ(error, std::nullopt) << (error ? error->userMessage().toStdString() : std::string());
    const auto info = readMedia(mp4);
    ASSERT_TRUE(info);
    EXPECT_GE(info->durationSeconds, 5.0);
}

TEST_F(RecorderCapture, FrozenCameraReportsOneStallAndItsFileEndsWhole)
{
    ASSERT_EQ(recorder.start(standIn(StandInDevices::cameras(), u":camera-frozen"), microphone, mov), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }, 40000));

    // The failure comes first; the writer then puts the sound it held back
    // and the end of the file on the disk, and only then is the file whole.
    std::optional<bool> ended;
    recorder.whenFileEnded([&ended](bool value) { ended = value; });
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }, 30000));
    EXPECT_TRUE(*ended);
    EXPECT_TRUE(diagnosticText().contains(u" recording finished: part.mov exists, "));
    const auto movie = readMedia(mov);
    ASSERT_TRUE(movie);
    EXPECT_GE(movie->durationSeconds, 9.0);
    EXPECT_EQ(Remuxer::remuxToMP4(mov, mp4), std::nullopt);
    const auto converted = readMedia(mp4);
    ASSERT_TRUE(converted);
    EXPECT_NEAR(converted->durationSeconds, movie->durationSeconds, 1.0 / 30);

    // The end report, the last thing that could report again, is in.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.constFirst(), RecorderError::stalled(10));
    EXPECT_EQ(recorder.status(), RecorderStatus::failed(RecorderError::stalled(10)));
    const QString log = diagnosticText();
    EXPECT_EQ(log.count(u" stall: part.mov recorded="), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(u" no progress for 10s\n")) << log.toStdString();

    // After a failure a discard ends the broken part.
    discard();
    EXPECT_EQ(recorder.status(), RecorderStatus::idle());
}

TEST_F(RecorderCapture, CameraWithoutPictureFailsAboutSixSecondsIn)
{
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(recorder.start(standIn(StandInDevices::cameras(), u":camera-no-picture"), microphone, mov), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }, 30000));
    const qint64 elapsed = clock.elapsed();

    EXPECT_GE(elapsed, 5000);
    EXPECT_LE(elapsed, 12000);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.constFirst().userMessage(), u"The camera delivered no frames.");
    EXPECT_EQ(recorder.status().kind, RecorderStatus::Kind::failed);
    // The broken part is no longer recording: there is nothing to keep.
    std::optional<RecorderError> kept;
    recorder.stopAndKeep(mp4, [&](const std::optional<RecorderError> &error) { kept = error; });
    EXPECT_EQ(kept, RecorderError::notRecording());
    discard();
    EXPECT_FALSE(QFile::exists(mov));
    EXPECT_EQ(failures.size(), 1);
}

// A camera is judged by the frames it delivers, not by what the encoder
// has written yet: an encoder holds its first frames back for a while (at
// 1080p more than half a second), longer still on a busy machine.
TEST_F(RecorderCapture, ACameraIsNotBlamedForTheEncodersHeadStart)
{
    Recorder::Timing timing;
    timing.watchdogInterval = std::chrono::milliseconds(100);
    timing.noFramesAfterSeconds = 0.4;
    recorder.setTiming(timing);
    ASSERT_EQ(recorder.start(camera, microphone, mov), std::nullopt);
    runEventsFor(1500);
    EXPECT_TRUE(failures.isEmpty()) << failures.constFirst().userMessage().toStdString();
    EXPECT_EQ(recorder.status().kind, RecorderStatus::Kind::recording);
    discard();
}

// Each device is judged by what it delivered: a microphone without sound
// is not a camera without pictures.
TEST_F(RecorderCapture, MicrophoneWithoutSoundIsBlamedItself)
{
    ASSERT_EQ(recorder.start(camera, standIn(StandInDevices::microphones(), u":microphone-no-sound"), mov),
              std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }, 30000));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.constFirst(), RecorderError::noSoundReceived());
    discard();
}

TEST_F(RecorderCapture, RefusesStartsAndStopsThatCannotBe)
{
    EXPECT_EQ(recorder.start(std::nullopt, std::nullopt, mov), RecorderError::noInputsAvailable());
    const CaptureDeviceInfo missingCamera{.uniqueID = home.path(QStringLiteral("no-such-video")),
                                          .localizedName = QStringLiteral("Gone"),
                                          .isBuiltIn = false};
    EXPECT_EQ(recorder.start(missingCamera, microphone, mov), RecorderError::cannotAddVideoInput());
    const CaptureDeviceInfo missingMicrophone{
        .uniqueID = QStringLiteral("no-such-source"), .localizedName = QStringLiteral("Gone"), .isBuiltIn = false};
    EXPECT_EQ(recorder.start(std::nullopt, missingMicrophone, mov), RecorderError::cannotAddAudioInput());
    EXPECT_EQ(recorder.start(std::nullopt, microphone, home.path(QStringLiteral("no/such/folder/part.mov"))),
              RecorderError::cannotAddOutput());
    EXPECT_EQ(recorder.status(), RecorderStatus::idle());

    std::optional<RecorderError> notKept;
    recorder.stopAndKeep(mp4, [&](const std::optional<RecorderError> &error) { notKept = error; });
    EXPECT_EQ(notKept, RecorderError::notRecording());

    // Sound only: no picture is expected, so the no-frames check never fires.
    ASSERT_EQ(recorder.start(std::nullopt, microphone, mov), std::nullopt);
    EXPECT_EQ(recorder.start(std::nullopt, microphone, mov), RecorderError::alreadyRecording());
    runEventsFor(7000);
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(QFile::exists(mov));

    discard();
    EXPECT_FALSE(QFile::exists(mov));
    EXPECT_EQ(recorder.status(), RecorderStatus::idle());
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(RecorderCapture, StopGoesOnWhenTheFileNeverReportsItsEnd)
{
    // A pipe that nobody reads stands in for a disk that hangs: the writer
    // blocks on its first fragment and never reports the end of the file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(mov).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(mov).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Recorder::Timing timing;
    timing.finishWait = std::chrono::milliseconds(1000);
    recorder.setTiming(timing);
    ASSERT_EQ(recorder.start(camera, microphone, mov), std::nullopt);
    runEventsFor(6500);

    // A file its writer may still add to is not converted: the .mov stays.
    std::optional<std::optional<RecorderError>> kept;
    recorder.stopAndKeep(mp4, [&kept](const std::optional<RecorderError> &error) { kept = error; });
    ASSERT_TRUE(waitFor([&] { return kept.has_value(); }, 30000));
    EXPECT_EQ(*kept, unfinishedFileError());
    EXPECT_FALSE(QFile::exists(mp4));
    EXPECT_TRUE(QFile::exists(mov));
    EXPECT_EQ(recorder.status(), RecorderStatus::idle());
    EXPECT_TRUE(recorder.lastRecordingFinishError().has_value());
    EXPECT_TRUE(diagnosticText().contains(u" recording finish missing: part.mov")) << diagnosticText().toStdString();
    EXPECT_TRUE(failures.isEmpty());
    // A later recording is not held up.
    ASSERT_EQ(recorder.start(std::nullopt, microphone, home.path(QStringLiteral("next.mov"))), std::nullopt);
    discard();

    // Let the stuck writer finish so that its thread can end.
    char buffer[65536];
    waitFor(
        [&] {
            const ssize_t got = ::read(reader, buffer, sizeof buffer);
            return got == 0;
        },
        60000);
    ::close(reader);
}

} // namespace
