#include "Capture/StandInDevices.h"

#include "Capture/CaptureInput.h"
#include "Capture/CapturePipeline.h"
#include "MediaFiles.h"
#include "ScopedVariable.h"
#include "TempHome.h"

#include <QFile>

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>

namespace {

// A camera's own frames, as a feed file that the stand-in camera plays: what
// the capture must decode and convert itself, as it does a USB camera's.
struct CameraFeed
{
    const char *name;
    const char *frames; // the frames' codec and pixel format, as ffmpeg arguments
    const char *fileName;
};

void PrintTo(const CameraFeed &feed, std::ostream *out)
{
    *out << feed.name;
}

class StandInFeed : public testing::TestWithParam<CameraFeed>
{
protected:
    StandInFeed() { qputenv("KESTOVA_STANDIN_DEVICES", "1"); }

    TempHome home;
    const QString feed = home.path(QString::fromLatin1(GetParam().fileName));
    const ScopedVariable feedVariable{"KESTOVA_STANDIN_CAMERA_FEED", QFile::encodeName(feed)};
    const QString mov = home.path(QStringLiteral("part.mov"));
};

// One second of red: the capture goes on past the feed's end twice, keeps
// the device's pace, and the frames after the second start are still the
// feed's, at the capture's size.
TEST_P(StandInFeed, PlaysTheCamerasFramesOverAndOver)
{
    ASSERT_TRUE(runFfmpeg(QStringLiteral("-f lavfi -i color=c=red:size=640x480:rate=30 -t 1").split(u' ') +
                          QString::fromLatin1(GetParam().frames).split(u' ') + QStringList{feed}));
    const CaptureDeviceInfo camera = StandInDevices::cameras().constFirst();
    EXPECT_EQ(camera.uniqueID, u"standin:camera-feed");
    EXPECT_EQ(camera.localizedName, u"Stand-in Camera (recorded feed)");

    auto opened = CapturePipeline::open(camera.uniqueID, std::nullopt, mov);
    auto *pipeline = std::get_if<std::unique_ptr<CapturePipeline>>(&opened);
    ASSERT_TRUE(pipeline);
    std::atomic<bool> ended = false;
    std::atomic<bool> failed = false;
    (*pipeline)->start(CapturePipeline::Events{
        .deviceFailed = [&failed](const PlatformError &) { failed = true; },
        .finished = [&ended](const std::optional<PlatformError> &) { ended = true; },
    });
    ASSERT_TRUE(waitFor([&] { return (*pipeline)->keptFrames() >= 80 || failed || ended; }, 60000));
    (*pipeline)->requestStop();
    ASSERT_TRUE(waitFor([&] { return ended.load(); }, 60000));
    EXPECT_FALSE(failed);
    // A feed that went back in time at its restart would lose a second of
    // frames each time; a busy machine's encoder may drop a few of its own.
    EXPECT_LT((*pipeline)->droppedFrames(), (*pipeline)->keptFrames() / 4);
    // The file's clock follows the device's: 30 frames to a second, those a
    // busy machine read too late to keep included.
    EXPECT_NEAR((*pipeline)->videoSeconds(),
                ((*pipeline)->keptFrames() + (*pipeline)->droppedFrames() + (*pipeline)->lateFrames()) / 30.0, 1.0);

    const auto info = readMedia(mov);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 1920);
    EXPECT_EQ(info->height, 1080);
    EXPECT_NEAR(info->framesPerSecond, 30.0, 1.0);
    QByteArray picture;
    ASSERT_TRUE(runFfmpeg(QStringLiteral("-i %1 -vf select=gte(n\\,75),scale=1:1:flags=area -frames:v 1 "
                                         "-f rawvideo -pix_fmt rgb24 -")
                              .arg(mov)
                              .split(u' '),
                          &picture));
    ASSERT_EQ(picture.size(), 3);
    EXPECT_GT(quint8(picture[0]), 200);
    EXPECT_LT(quint8(picture[1]), 60);
    EXPECT_LT(quint8(picture[2]), 60);
}

INSTANTIATE_TEST_SUITE_P(CameraFormats, StandInFeed,
                         testing::Values(CameraFeed{"Mjpeg", "-c:v mjpeg -pix_fmt yuvj422p", "feed.mkv"},
                                         CameraFeed{"Yuyv", "-c:v rawvideo -pix_fmt yuyv422", "feed.nut"}),
                         [](const testing::TestParamInfo<CameraFeed> &info) { return std::string(info.param.name); });

// A camera does not wait for a reader that falls behind: what it could not
// hand over in time is lost, and the next frame read carries the time it was
// taken. A stand-in that kept every frame instead let the file's pictures
// fall ever further behind its sound on a busy machine.
TEST(StandInDevices, ACameraReadTooLateLosesTheFramesItCouldNotKeep)
{
    qputenv("KESTOVA_STANDIN_DEVICES", "1");
    StopSignal stop;
    const auto camera = CaptureInput::open(QStringLiteral("standin:camera"), CaptureInput::Kind::video, stop);
    const auto microphone = CaptureInput::open(QStringLiteral("standin:microphone"), CaptureInput::Kind::audio, stop);
    ASSERT_TRUE(camera && microphone);
    const Av::Frame frame = Av::makeFrame();
    ASSERT_EQ(camera->read(frame.get()), CaptureInput::Result::frame);
    const int64_t firstPts = frame->pts;
    av_frame_unref(frame.get());

    // The camera is not read while the microphone delivers two seconds of
    // sound, at the pace a device keeps.
    int samples = 0;
    while (samples < 2 * 48000) {
        ASSERT_EQ(microphone->read(frame.get()), CaptureInput::Result::frame);
        samples += frame->nb_samples;
        av_frame_unref(frame.get());
    }

    ASSERT_EQ(camera->read(frame.get()), CaptureInput::Result::frame);
    EXPECT_GE(double(frame->pts - firstPts) * av_q2d(camera->timeBase()), 0.9);
    EXPECT_GE(camera->lateFrames(), 20);
}

TEST(StandInDevices, OffersAFeedOnlyWhenNamedAndRefusesOneThatCannotBeRead)
{
    TempHome home;
    qputenv("KESTOVA_STANDIN_DEVICES", "1");
    {
        const ScopedVariable none("KESTOVA_STANDIN_CAMERA_FEED", QByteArray());
        EXPECT_EQ(StandInDevices::cameras().constFirst().uniqueID, u"standin:camera");
        EXPECT_FALSE(StandInDevices::source(QStringLiteral("standin:camera-feed")).has_value());
    }
    const ScopedVariable missing("KESTOVA_STANDIN_CAMERA_FEED",
                                 QFile::encodeName(home.path(QStringLiteral("no-such-feed.mkv"))));
    auto opened = CapturePipeline::open(QStringLiteral("standin:camera-feed"), std::nullopt,
                                        home.path(QStringLiteral("part.mov")));
    ASSERT_TRUE(std::holds_alternative<CapturePipeline::OpenFailure>(opened));
    EXPECT_EQ(std::get<CapturePipeline::OpenFailure>(opened), CapturePipeline::OpenFailure::videoInput);
}

} // namespace
