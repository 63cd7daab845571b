#include "Capture/CaptureEngine.h"

#include "Capture/Recorder.h"

LiveCaptureEngine::LiveCaptureEngine() : m_recorder(std::make_unique<Recorder>())
{
    m_recorder->setOnFailure([this](const RecorderError &error) {
        if (onFailure)
            onFailure(error);
    });
}

LiveCaptureEngine::~LiveCaptureEngine() = default;

std::optional<RecorderError> LiveCaptureEngine::start(const std::optional<CaptureDeviceInfo> &camera,
                                                      const std::optional<CaptureDeviceInfo> &microphone,
                                                      const QString &movPath)
{
    return m_recorder->start(camera, microphone, movPath);
}

void LiveCaptureEngine::stopAndKeep(const QString &mp4Path, std::function<void(std::optional<RecorderError>)> done)
{
    m_recorder->stopAndKeep(mp4Path,
                            [done = std::move(done)](const std::optional<RecorderError> &error) { done(error); });
}

void LiveCaptureEngine::stopAndDiscard(std::function<void()> done)
{
    m_recorder->stopAndDiscard(std::move(done));
}

void LiveCaptureEngine::whenFileEnded(std::function<void(bool ended)> done)
{
    m_recorder->whenFileEnded(std::move(done));
}

std::optional<PlatformError> LiveCaptureEngine::lastRecordingFinishError() const
{
    return m_recorder->lastRecordingFinishError();
}
