#pragma once

#include "Capture/AvHandles.h"
#include "Capture/PlatformError.h"
#include "Capture/StopSignal.h"

#include <QtCore/QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

// One opened camera or microphone with its decoder, read on a capture thread:
// a V4L2 node, a sound-server source, or a stand-in (read at real-time pace).
// Reads never block past a stop request.
class CaptureInput
{
public:
    enum class Kind { video, audio };
    enum class Result { frame, stopped, ended, failed };

    // Opens the device of `uniqueID` on the calling thread; null when it
    // cannot be opened (the reason goes to the diagnostic log).
    static std::unique_ptr<CaptureInput> open(const QString &uniqueID, Kind kind, const StopSignal &stop);

    CaptureInput(const CaptureInput &) = delete;
    CaptureInput &operator=(const CaptureInput &) = delete;

    // The next decoded frame into `frame` (pts in `timeBase()`). `ended`:
    // the device has nothing more; `failed`: see `error()`.
    Result read(AVFrame *frame);

    const PlatformError &error() const { return m_error; }
    // Frames a stand-in camera lost because they were read too late (see
    // m_dropsLateFrames). Any thread.
    int lateFrames() const { return m_lateFrames.load(); }
    AVRational timeBase() const;
    const AVCodecContext *decoder() const { return m_decoder.get(); }

private:
    CaptureInput(const StopSignal &stop) : m_stop(stop) {}
    Result paced(AVFrame *frame);
    // When a frame of `pts` is due; only once the first frame has come.
    std::chrono::steady_clock::time_point dueAt(int64_t pts) const;
    // A looping stand-in's way back to its start; false when it has none.
    bool startOver();
    void continueTimeline(AVPacket *packet);

    const StopSignal &m_stop;
    Av::Input m_format;
    Av::CodecContext m_decoder;
    Av::Packet m_packet = Av::makePacket();
    PlatformError m_error;
    bool m_draining = false;

    // Stand-ins only: deliver at the pace of a live device, and go quiet
    // after `m_freezesAfter` seconds of media.
    bool m_paced = false;
    std::optional<double> m_freezesAfter;
    double m_pace = 1.0;
    std::optional<int64_t> m_firstPts;
    std::chrono::steady_clock::time_point m_firstAt;
    // Stand-in cameras only: a frame read later than a live camera keeps
    // its frames is lost, as it is to a reader that falls behind a camera,
    // so the frames' times keep to the clock however busy the machine is.
    bool m_dropsLateFrames = false;
    std::atomic<int> m_lateFrames{0};

    // Looping stand-ins only: the packets' times are moved on by
    // `m_loopOffset` each round, past `m_loopEnd`, the end of the last frame
    // given so far. `m_frameTicks` is one frame's length where a packet
    // does not say.
    bool m_loops = false;
    bool m_roundBegun = false;
    std::optional<int64_t> m_loopEnd;
    int64_t m_loopOffset = 0;
    int64_t m_frameTicks = 1;
};
