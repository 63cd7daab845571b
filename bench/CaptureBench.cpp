// The capture and remux side of bench/run-capture-bench.sh: a plain tool,
// timed from outside against the `ffmpeg` program doing the same work.
//
//   CaptureBench capture <seconds> <feed> <movie.mov>   a camera feed (MJPEG or
//       raw frames, played by the stand-in camera) and the stand-in microphone
//   CaptureBench remux <movie.mov> <movie.mp4>          stream copy with verification

#include "Capture/CapturePipeline.h"
#include "Capture/Encoders.h"
#include "Capture/Remuxer.h"
#include "Capture/StandInDevices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>

namespace {

int capture(double seconds, const QString &feedPath, const QString &movPath)
{
    qputenv("KESTOVA_STANDIN_DEVICES", "1");
    qputenv("KESTOVA_STANDIN_CAMERA_FEED", QFile::encodeName(feedPath));
    auto opened = CapturePipeline::open(StandInDevices::cameras().constFirst().uniqueID,
                                        StandInDevices::microphones().constFirst().uniqueID, movPath);
    auto *pipeline = std::get_if<std::unique_ptr<CapturePipeline>>(&opened);
    if (!pipeline) {
        std::fprintf(stderr, "capture could not start\n");
        return 1;
    }
    std::promise<bool> finished;
    std::future<bool> clean = finished.get_future();
    (*pipeline)->start(CapturePipeline::Events{
        .deviceFailed =
            [](const PlatformError &error) {
                std::fprintf(stderr, "device failed: %s\n", qUtf8Printable(error.description));
            },
        .finished = [&finished](const std::optional<PlatformError> &error) { finished.set_value(!error); },
    });
    // As many frames as ffmpeg's `-t` gives, however long they take to come.
    const int frames = int(std::lround(seconds * av_q2d(Encoders::frameRate)));
    while ((*pipeline)->keptFrames() < frames &&
           clean.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    }
    (*pipeline)->requestStop();
    const bool ended = clean.get();
    std::printf("recorded=%.3f frames=%d dropped=%d late=%d\n", (*pipeline)->recordedSeconds(),
                (*pipeline)->keptFrames(), (*pipeline)->droppedFrames(), (*pipeline)->lateFrames());
    return ended && (*pipeline)->keptFrames() >= frames ? 0 : 1;
}

// The whole process is timed from outside, as ffmpeg's is: its start-up is
// part of what a remux costs.
int remux(const QString &movPath, const QString &mp4Path)
{
    if (const std::optional<RecorderError> error = Remuxer::remuxToMP4(movPath, mp4Path)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error->userMessage()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 5 && arguments[1] == u"capture")
        return capture(arguments[2].toDouble(), arguments[3], arguments[4]);
    if (arguments.size() == 4 && arguments[1] == u"remux")
        return remux(arguments[2], arguments[3]);
    std::fprintf(stderr, "usage: CaptureBench capture <seconds> <feed> <movie.mov> | remux <movie.mov> <movie.mp4>\n");
    return 2;
}
