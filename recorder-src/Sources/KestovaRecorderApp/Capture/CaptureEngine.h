#pragma once

#include "Capture/PlatformError.h"
#include "CaptureDeviceInfo.h"
#include "RecorderError.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The error of a kept stop whose file never reported its end: it was not
// converted, because its writer may still add to it.
inline RecorderError unfinishedFileError()
{
    return RecorderError::remuxFailed(QStringLiteral("The capture did not finish writing the file."));
}

// What the recorder's model needs of the capture engine: start one part of a
// call into a .mov, stop it and keep it as .mp4 or throw it away, and hear
// of a capture that broke by itself. Main thread only; completions and
// failures are delivered on the main thread.
class CaptureEngine
{
public:
    virtual ~CaptureEngine() = default;

    // Called once per started capture that fails by itself, after the
    // capture has been released; never for a problem during a requested
    // stop.
    std::function<void(const RecorderError &error)> onFailure;

    // Starts capturing the given devices (at least one) into `movPath`.
    // Returns once the capture is set up; the error when nothing started.
    virtual std::optional<RecorderError> start(const std::optional<CaptureDeviceInfo> &camera,
                                               const std::optional<CaptureDeviceInfo> &microphone,
                                               const QString &movPath) = 0;

    // Ends the capture and remuxes the .mov to `mp4Path` (the .mov goes only
    // when the .mp4 is complete); `done` gets none on success, `notRecording`
    // when nothing was capturing, or the remux's error.
    virtual void stopAndKeep(const QString &mp4Path, std::function<void(std::optional<RecorderError>)> done) = 0;

    // Ends any capture and deletes its .mov, then calls `done`.
    virtual void stopAndDiscard(std::function<void()> done) = 0;

    // Calls `done` once the last capture's .mov is whole: its writer has
    // finished the file (after a failure it goes on flushing for a while).
    // At once when it already is; `ended` false when the engine gave up
    // waiting, and the file may still grow.
    virtual void whenFileEnded(std::function<void(bool ended)> done) = 0;

    // What the movie file reported when the last capture finished; none
    // when it reported no error. Reset by every start.
    virtual std::optional<PlatformError> lastRecordingFinishError() const = 0;
};

class Recorder;

// The FFmpeg capture engine.
class LiveCaptureEngine final : public CaptureEngine
{
public:
    LiveCaptureEngine();
    ~LiveCaptureEngine() override;

    std::optional<RecorderError> start(const std::optional<CaptureDeviceInfo> &camera,
                                       const std::optional<CaptureDeviceInfo> &microphone,
                                       const QString &movPath) override;
    void stopAndKeep(const QString &mp4Path, std::function<void(std::optional<RecorderError>)> done) override;
    void stopAndDiscard(std::function<void()> done) override;
    void whenFileEnded(std::function<void(bool ended)> done) override;
    std::optional<PlatformError> lastRecordingFinishError() const override;

private:
    std::unique_ptr<Recorder> m_recorder;
};
