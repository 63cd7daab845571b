// The capture and remux side of bench/run-capture-bench.sh: a plain tool,
// timed from outside against the `ffmpeg` program doing the same work.
//
//   CaptureBench capture <seconds> <movie.mov>   stand-in camera and microphone
//   CaptureBench remux <movie.mov> <movie.mp4>   stream copy with verification

#include "Capture/CapturePipeline.h"
#include "Capture/Remuxer.h"
#include "Capture/StandInDevices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

namespace {

int capture(double seconds, const QString &movPath)
{
    qputenv("KESTOVA_STANDIN_DEVICES", "1");
    auto opened = CapturePipeline::open(StandInDevices::cameras().constFirst().uniqueID,
                                        StandInDevices::microphones().constFirst().uniqueID, movPath);
    auto *pipeline = std::get_if<std::unique_ptr<CapturePipeline>>(&opened);
    if (!pipeline) {
        std::fprintf(stderr, "capture could not start\n");
        return 1;
    }
    std::promise<bool> finished;
    (*pipeline)->start(CapturePipeline::Events{
        .deviceFailed =
            [](const PlatformError &error) {
                std::fprintf(stderr, "device failed: %s\n", qUtf8Printable(error.description));
            },
        .finished = [&finished](const std::optional<PlatformError> &error) { finished.set_value(!error); },
    });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    (*pipeline)->requestStop();
    const bool clean = finished.get_future().get();
    std::printf("recorded=%.3f dropped=%d\n", (*pipeline)->recordedSeconds(), (*pipeline)->droppedFrames());
    return clean ? 0 : 1;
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
    if (arguments.size() == 4 && arguments[1] == u"capture")
        return capture(arguments[2].toDouble(), arguments[3]);
    if (arguments.size() == 4 && arguments[1] == u"remux")
        return remux(arguments[2], arguments[3]);
    std::fprintf(stderr, "usage: CaptureBench capture <seconds> <movie.mov> | remux <movie.mov> <movie.mp4>\n");
    return 2;
}
