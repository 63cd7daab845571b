#pragma once

#include "Capture/PlatformError.h"
#include "CaptureDeviceInfo.h"
#include "RecorderError.h"
#include "StallDetector.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CapturePipeline;

// What the capture engine is doing, as its owner sees it.
struct RecorderStatus
{
    enum class Kind { idle, recording, failed };

    Kind kind = Kind::idle;
    QDateTime since;                    // recording: when the start succeeded
    std::optional<RecorderError> error; // failed: why

    static RecorderStatus idle() { return {}; }
    static RecorderStatus recording(const QDateTime &since) { return {Kind::recording, since, std::nullopt}; }
    static RecorderStatus failed(const RecorderError &error) { return {Kind::failed, {}, error}; }

    friend bool operator==(const RecorderStatus &, const RecorderStatus &) = default;
};

// The capture engine: records one part of a call, camera and microphone,
// into one QuickTime movie, watches that the file keeps growing, reports a
// failure once, and on request stops and either converts the movie to
// MPEG-4 or deletes it. Its state lives on the main thread; capture,
// encoding and writing run on the pipeline's threads and report back with
// queued calls.
class Recorder : public QObject
{
    Q_OBJECT

public:
    // The engine's clocks; tests may shorten them.
    struct Timing
    {
        std::chrono::milliseconds watchdogInterval{2000};
        double noFramesAfterSeconds = 5;
        double stallAfterSeconds = 10;
        // How long a stop waits for the file's end before going on without it.
        std::chrono::milliseconds finishWait{15000};
    };

    using FailureHandler = std::function<void(const RecorderError &error)>;
    using KeepHandler = std::function<void(const std::optional<RecorderError> &error)>;

    explicit Recorder(QObject *parent = nullptr);
    ~Recorder() override;

    const RecorderStatus &status() const { return m_status; }
    // Called on the main thread, at most once per started capture, after
    // `status` has become failed; never for a problem during a stop.
    void setOnFailure(FailureHandler handler) { m_onFailure = std::move(handler); }
    void setTiming(const Timing &timing) { m_timing = timing; }
    // The error of the file's last end report (none when it had none).
    const std::optional<PlatformError> &lastRecordingFinishError() const { return m_lastRecordingFinishError; }
    // Frames the running or last capture gave up before encoding.
    int droppedFrames() const;

    // Starts capturing into `movPath`; when it returns none, `status` is
    // recording. Errors: alreadyRecording, noInputsAvailable,
    // cannotAddVideoInput, cannotAddAudioInput, cannotAddOutput.
    std::optional<RecorderError> start(const std::optional<CaptureDeviceInfo> &camera,
                                       const std::optional<CaptureDeviceInfo> &microphone, const QString &movPath);

    // Ends the capture and converts the movie to `finalMp4`; `done` gets
    // none on success, notRecording, or the conversion's error unchanged.
    // A file that does not report its end within `finishWait` is not
    // converted (its writer may still be adding to it): the error then says
    // so and the .mov stays.
    void stopAndKeep(const QString &finalMp4, KeepHandler done);
    // Ends any capture and deletes its movie; `done` comes when it is over.
    void stopAndDiscard(std::function<void()> done = {});

    // Calls `done` on the main thread once the last capture's file has
    // ended (its writer has flushed and written the end of the file), at
    // once when it already has or nothing was ever started. After a failure
    // the writer is still finishing the file: only then is it whole. `ended`
    // is false when no end report came within `finishWait`.
    void whenFileEnded(std::function<void(bool ended)> done);

Q_SIGNALS:
    void statusChanged();

private:
    void setStatus(const RecorderStatus &status);
    void startWatchdog(bool expectsVideo, bool expectsSound, qint64 generation);
    void watchdogTick();
    void fail(const RecorderError &error);
    void releaseCapture(bool stoppingOutput);
    void recordingFinished(qint64 generation, const std::optional<PlatformError> &error);
    void deviceFailed(qint64 generation, const PlatformError &error);
    void stopCapture(std::function<void(bool ended)> then);
    void fileEndMissing();
    QString currentFileName() const;

    RecorderStatus m_status;
    FailureHandler m_onFailure;
    std::optional<PlatformError> m_lastRecordingFinishError;
    Timing m_timing;

    std::shared_ptr<CapturePipeline> m_pipeline;
    std::optional<QString> m_currentMovPath;
    bool m_recordingDidFinish = false;
    bool m_isStopping = false;
    qint64 m_startGeneration = 0;
    int m_lastDroppedFrames = 0;
    // Who waits for the file's end report (a stop, the owner after a
    // failure), and the bound on that wait.
    std::vector<std::function<void(bool ended)>> m_fileEndWaiters;
    QTimer m_finishTimer;

    QTimer m_watchdog;
    qint64 m_watchGeneration = 0;
    QElapsedTimer m_watchClock;
    std::optional<StallDetector> m_stallDetector;
    // A device whose first media the watchdog still waits for.
    bool m_awaitingVideo = false;
    bool m_awaitingSound = false;
};
