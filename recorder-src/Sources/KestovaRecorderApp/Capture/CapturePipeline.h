#pragma once

#include "Capture/AvHandles.h"
#include "Capture/CaptureInput.h"
#include "Capture/Encoders.h"
#include "Capture/MovieWriter.h"
#include "Capture/PlatformError.h"
#include "Capture/StopSignal.h"
#include "Capture/WorkQueue.h"

#include <QtCore/QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <variant>

// The worker side of one capture: for each device a capture thread (read,
// decode, convert to the encoder's format and clock) and an encoder thread,
// and the movie writer's thread. It knows nothing of the recorder's state;
// it reports through the two events, on its own threads.
class CapturePipeline
{
public:
    struct Events
    {
        // A device failed while capturing (at most once per device).
        std::function<void(const PlatformError &error)> deviceFailed;
        // The movie file has ended (see MovieWriter::FinishHandler).
        MovieWriter::FinishHandler finished;
    };

    enum class OpenFailure { videoInput, audioInput, output };

    // Opens the devices, the encoders and the file on the calling thread.
    // At least one device id must be given.
    static std::variant<std::unique_ptr<CapturePipeline>, OpenFailure>
    open(const std::optional<QString> &cameraId, const std::optional<QString> &microphoneId, const QString &movPath);

    // Stops and joins every thread: may block for the length of a final
    // flush, so it is not run on the main thread.
    ~CapturePipeline();
    CapturePipeline(const CapturePipeline &) = delete;
    CapturePipeline &operator=(const CapturePipeline &) = delete;

    void start(Events events);
    // Ends the devices' reads; what was captured is encoded and the file
    // closed, and then `finished` comes. Never blocks.
    void requestStop() { m_stop.request(); }

    double recordedSeconds() const { return m_writer->recordedSeconds(); }
    // What of it has reached the file (see MovieWriter::fileSeconds).
    double fileSeconds() const { return m_writer->fileSeconds(); }
    // What the camera has delivered to the file.
    double videoSeconds() const { return m_writer->streamSeconds(m_writer->videoStream()); }
    // What each device has delivered so far, encoded or not: on a busy
    // machine the encoder can hold a camera's first seconds back, and the
    // camera is not to blame for that.
    int cameraFrames() const { return m_cameraFrames.load(); }
    int microphoneFrames() const { return m_microphoneFrames.load(); }
    // Frames given up before encoding: an encoder that fell behind, or a
    // camera delivering faster than the file's 30 frames per second.
    int droppedFrames() const { return m_droppedFrames.load(); }
    // Frames of the camera handed to the encoder.
    int keptFrames() const { return m_keptFrames.load(); }
    // Frames the camera lost before the capture could read them (a
    // stand-in's only: a real camera's driver does not tell).
    int lateFrames() const { return m_camera ? m_camera->lateFrames() : 0; }

private:
    CapturePipeline() = default;
    void captureVideo();
    void captureAudio();
    void encode(AVCodecContext *encoder, WorkQueue<Av::Frame> &frames, int stream, const AVBufferRef *hardwareFrames);
    void reportDeviceFailure(const PlatformError &error);
    // Seconds since the capture started, for a device's first frame.
    double sinceStart() const;

    StopSignal m_stop;
    std::unique_ptr<CaptureInput> m_camera;
    std::unique_ptr<CaptureInput> m_microphone;
    std::optional<Encoders::Video> m_videoEncoder;
    Av::CodecContext m_audioEncoder;
    std::unique_ptr<MovieWriter> m_writer;
    WorkQueue<Av::Frame> m_videoFrames{60};
    WorkQueue<Av::Frame> m_audioFrames{200};
    Events m_events;
    std::chrono::steady_clock::time_point m_startedAt;
    std::atomic<int> m_droppedFrames{0};
    std::atomic<int> m_keptFrames{0};
    std::atomic<int> m_cameraFrames{0};
    std::atomic<int> m_microphoneFrames{0};
    std::vector<std::thread> m_threads;
};
