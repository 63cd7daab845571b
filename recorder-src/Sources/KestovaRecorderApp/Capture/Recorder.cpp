#include "Capture/Recorder.h"

#include "Capture/CaptureEngine.h"
#include "Capture/CapturePipeline.h"
#include "Capture/Diagnostics.h"
#include "Capture/Log.h"
#include "Capture/Remuxer.h"
#include "DoubleText.h"
#include "Platform/DiagnosticLog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

#include <cmath>

namespace {

// Runs `work` on the main thread, unless the recorder is gone by then. The
// guard is copied here and only read on the main thread.
template <typename Work> void onMainThread(const QPointer<Recorder> &guard, Work work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, work = std::move(work)]() mutable {
            if (guard)
                work(guard.data());
        },
        Qt::QueuedConnection);
}

QString nameOr(const std::optional<CaptureDeviceInfo> &device)
{
    return device ? device->localizedName : QStringLiteral("none");
}

QString userInfoText(const PlatformError &error)
{
    if (!error.underlying)
        return QStringLiteral("{}");
    return QStringLiteral("{underlying=%1 %2}").arg(error.underlying->domain).arg(error.underlying->code);
}

// Logs the end of a file; on the writer's thread, like the report itself.
void logFinish(const QString &movPath, const std::optional<PlatformError> &error)
{
    const QString name = QFileInfo(movPath).fileName();
    const QString state = Diagnostics::fileState(movPath);
    if (!error) {
        qCInfo(Log::capture, "recording finished: %s %s, no error", qUtf8Printable(name), qUtf8Printable(state));
        DiagnosticLog::shared().log(QStringLiteral("recording finished: %1 %2 error=none").arg(name, state));
        return;
    }
    qCCritical(Log::capture, "recording finished with error: %s %s", qUtf8Printable(name), qUtf8Printable(state));
    qCCritical(Log::capture,
               "recording finish error: domain=%s code=%lld underlying=%s %lld successfullyFinished=unset "
               "description=%s",
               qUtf8Printable(error->domain), static_cast<long long>(error->code),
               error->underlying ? qUtf8Printable(error->underlying->domain) : "none",
               static_cast<long long>(error->underlying ? error->underlying->code : 0),
               qUtf8Printable(error->description));
    qCCritical(Log::capture, "recording finish userInfo: %s", qUtf8Printable(userInfoText(*error)));
    DiagnosticLog::shared().log(QStringLiteral("recording finished: %1 %2 error=%3 userInfo=%4")
                                    .arg(name, state, Diagnostics::describe(*error), userInfoText(*error)));
}

} // namespace

Recorder::Recorder(QObject *parent) : QObject(parent)
{
    m_watchdog.setSingleShot(false);
    connect(&m_watchdog, &QTimer::timeout, this, &Recorder::watchdogTick);
    m_finishTimer.setSingleShot(true);
    connect(&m_finishTimer, &QTimer::timeout, this, &Recorder::fileEndMissing);
}

Recorder::~Recorder()
{
    releaseCapture(true);
}

int Recorder::droppedFrames() const
{
    return m_pipeline ? m_pipeline->droppedFrames() : m_lastDroppedFrames;
}

void Recorder::setStatus(const RecorderStatus &status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

QString Recorder::currentFileName() const
{
    return m_currentMovPath ? QFileInfo(*m_currentMovPath).fileName() : QStringLiteral("?");
}

std::optional<RecorderError> Recorder::start(const std::optional<CaptureDeviceInfo> &camera,
                                             const std::optional<CaptureDeviceInfo> &microphone, const QString &movPath)
{
    if (m_status.kind == RecorderStatus::Kind::recording)
        return RecorderError::alreadyRecording();
    if (!camera && !microphone)
        return RecorderError::noInputsAvailable();

    auto opened = CapturePipeline::open(camera ? std::optional(camera->uniqueID) : std::nullopt,
                                        microphone ? std::optional(microphone->uniqueID) : std::nullopt, movPath);
    if (const auto *failure = std::get_if<CapturePipeline::OpenFailure>(&opened)) {
        switch (*failure) {
        case CapturePipeline::OpenFailure::videoInput:
            return RecorderError::cannotAddVideoInput();
        case CapturePipeline::OpenFailure::audioInput:
            return RecorderError::cannotAddAudioInput();
        case CapturePipeline::OpenFailure::output:
            return RecorderError::cannotAddOutput();
        }
    }

    m_pipeline = std::move(std::get<std::unique_ptr<CapturePipeline>>(opened));
    m_currentMovPath = movPath;
    m_recordingDidFinish = false;
    m_isStopping = false;
    m_lastRecordingFinishError.reset();
    const qint64 generation = ++m_startGeneration;
    setStatus(RecorderStatus::recording(QDateTime::currentDateTime()));
    DiagnosticLog::shared().log(QStringLiteral("recorder start: %1 video=%2 audio=%3")
                                    .arg(QFileInfo(movPath).fileName(), nameOr(camera), nameOr(microphone)));

    const QPointer<Recorder> guard(this);
    m_pipeline->start(CapturePipeline::Events{
        .deviceFailed =
            [guard, generation](const PlatformError &error) {
                onMainThread(guard, [generation, error](Recorder *self) { self->deviceFailed(generation, error); });
            },
        .finished =
            [guard, generation, movPath](const std::optional<PlatformError> &error) {
                logFinish(movPath, error);
                onMainThread(guard,
                             [generation, error](Recorder *self) { self->recordingFinished(generation, error); });
            },
    });
    const bool expectsVideo = camera.has_value();
    const bool expectsSound = microphone.has_value();
    onMainThread(guard, [expectsVideo, expectsSound, generation](Recorder *self) {
        self->startWatchdog(expectsVideo, expectsSound, generation);
    });
    return std::nullopt;
}

void Recorder::startWatchdog(bool expectsVideo, bool expectsSound, qint64 generation)
{
    if (generation != m_startGeneration || !m_pipeline || m_isStopping ||
        m_status.kind != RecorderStatus::Kind::recording)
        return;
    m_watchGeneration = generation;
    m_watchClock.start();
    m_stallDetector.emplace(QDateTime::currentDateTime(), m_timing.stallAfterSeconds);
    m_awaitingVideo = expectsVideo;
    m_awaitingSound = expectsSound;
    m_watchdog.start(m_timing.watchdogInterval);
}

void Recorder::watchdogTick()
{
    if (m_watchGeneration != m_startGeneration || !m_pipeline || m_isStopping ||
        m_status.kind != RecorderStatus::Kind::recording) {
        m_watchdog.stop();
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Progress is what reaches the file, what a crash would keep: media
    // the encoders hand over can pile up in the muxer behind a stream that
    // falls behind, with nothing past the file's header for as long.
    const double recorded = m_pipeline->fileSeconds();
    // Each device is judged by its own stream: a silent microphone must not
    // be taken for a camera without pictures, nor the other way round.
    if ((m_awaitingVideo || m_awaitingSound) &&
        m_watchClock.elapsed() >= qint64(m_timing.noFramesAfterSeconds * 1000)) {
        if (m_awaitingVideo && m_pipeline->cameraFrames() == 0) {
            fail(RecorderError::noFramesReceived());
            return;
        }
        if (m_awaitingSound && m_pipeline->microphoneFrames() == 0) {
            fail(RecorderError::noSoundReceived());
            return;
        }
        m_awaitingVideo = false;
        m_awaitingSound = false;
    }
    const std::optional<qint64> size =
        m_currentMovPath ? Diagnostics::fileSize(*m_currentMovPath) : std::optional<qint64>();
    if (m_stallDetector->observe(recorded, size, now)) {
        const int limit = int(m_timing.stallAfterSeconds);
        DiagnosticLog::shared().log(QStringLiteral("stall: %1 recorded=%2s size=%3 no progress for %4s")
                                        .arg(currentFileName(), KVSupport::DoubleText::describe(recorded))
                                        .arg(size.value_or(-1))
                                        .arg(limit));
        // Where it stuck: a device, the encoders, or the muxer waiting on a
        // stream that fell behind.
        DiagnosticLog::shared().log(
            QStringLiteral("stall detail: %1 camera frames=%2 late=%3 microphone frames=%4 dropped=%5 encoded=%6s "
                           "video=%7s")
                .arg(currentFileName())
                .arg(m_pipeline->cameraFrames())
                .arg(m_pipeline->lateFrames())
                .arg(m_pipeline->microphoneFrames())
                .arg(m_pipeline->droppedFrames())
                .arg(KVSupport::DoubleText::describe(m_pipeline->recordedSeconds()),
                     KVSupport::DoubleText::describe(m_pipeline->videoSeconds())));
        fail(RecorderError::stalled(limit));
    }
}

void Recorder::fail(const RecorderError &error)
{
    if (m_status.kind != RecorderStatus::Kind::recording || m_isStopping)
        return;
    DiagnosticLog::shared().log(QStringLiteral("recorder failed: %1 %2").arg(currentFileName(), error.userMessage()));
    releaseCapture(true);
    setStatus(RecorderStatus::failed(error));
    if (m_onFailure)
        m_onFailure(error);
}

void Recorder::releaseCapture(bool stoppingOutput)
{
    m_watchdog.stop();
    m_stallDetector.reset();
    if (!m_pipeline)
        return;
    std::shared_ptr<CapturePipeline> pipeline = std::exchange(m_pipeline, {});
    m_lastDroppedFrames = pipeline->droppedFrames();
    if (stoppingOutput)
        pipeline->requestStop();
    // Joining the capture threads may wait for a final flush: not here.
    QThreadPool::globalInstance()->start([pipeline]() mutable { pipeline.reset(); });
}

void Recorder::deviceFailed(qint64 generation, const PlatformError &error)
{
    if (generation != m_startGeneration || !m_pipeline)
        return;
    fail(RecorderError::sessionRuntimeFailure(error.description.isEmpty() ? QStringLiteral("unknown error")
                                                                          : error.description));
}

void Recorder::recordingFinished(qint64 generation, const std::optional<PlatformError> &error)
{
    // After a failure the capture is released, but its file still ends
    // here, and whoever waits for that is told.
    if (generation != m_startGeneration)
        return;
    const bool capturing = m_pipeline != nullptr;
    const bool stopping = m_isStopping;
    m_recordingDidFinish = true;
    m_lastRecordingFinishError = error;
    m_finishTimer.stop();
    // A waiting stop runs at once and clears the stopping flag itself.
    for (const auto &waiter : std::exchange(m_fileEndWaiters, {}))
        waiter(true);
    if (stopping || !capturing)
        return;
    // The file ended with nobody asking.
    fail(error ? RecorderError::sessionRuntimeFailure(error->description)
               : RecorderError::recordingStoppedUnexpectedly(QStringLiteral("no error reported")));
}

void Recorder::whenFileEnded(std::function<void(bool ended)> done)
{
    if (m_recordingDidFinish || m_startGeneration == 0) {
        const QPointer<Recorder> guard(this);
        onMainThread(guard, [done = std::move(done)](Recorder *) { done(true); });
        return;
    }
    m_fileEndWaiters.push_back(std::move(done));
    if (!m_finishTimer.isActive())
        m_finishTimer.start(m_timing.finishWait);
}

void Recorder::fileEndMissing()
{
    if (m_fileEndWaiters.empty())
        return;
    // The file never reported its end. Go on without it, so one lost report
    // does not hold up every later recording; the waiters know the file may
    // not be whole.
    DiagnosticLog::shared().log(QStringLiteral("recording finish missing: %1 no end report after %2 s; going on")
                                    .arg(currentFileName())
                                    .arg(m_timing.finishWait.count() / 1000.0));
    m_lastRecordingFinishError = PlatformError{.domain = QStringLiteral("kestova.capture"),
                                               .code = -1,
                                               .description = QStringLiteral("The recording did not report its end."),
                                               .underlying = std::nullopt};
    for (const auto &waiter : std::exchange(m_fileEndWaiters, {}))
        waiter(false);
}

void Recorder::stopCapture(std::function<void(bool ended)> then)
{
    m_watchdog.stop();
    auto finish = [this, then = std::move(then)](bool ended) {
        releaseCapture(false);
        m_currentMovPath.reset();
        m_isStopping = false;
        then(ended);
    };
    if (m_recordingDidFinish) {
        finish(true);
        return;
    }
    m_fileEndWaiters.push_back(std::move(finish));
    if (!m_finishTimer.isActive())
        m_finishTimer.start(m_timing.finishWait);
    m_pipeline->requestStop();
}

void Recorder::stopAndKeep(const QString &finalMp4, KeepHandler done)
{
    if (!m_currentMovPath || !m_pipeline || m_isStopping) {
        done(RecorderError::notRecording());
        return;
    }
    m_isStopping = true;
    const QString movPath = *m_currentMovPath;
    const QPointer<Recorder> guard(this);
    stopCapture([this, guard, movPath, finalMp4, done = std::move(done)](bool ended) {
        if (!ended) {
            // Converting a file its writer may still add to would keep a
            // part of it and delete the rest with the .mov.
            setStatus(RecorderStatus::idle());
            done(unfinishedFileError());
            return;
        }
        QThreadPool::globalInstance()->start([guard, movPath, finalMp4, done] {
            const std::optional<RecorderError> error = Remuxer::remuxToMP4(movPath, finalMp4);
            onMainThread(guard, [error, done](Recorder *self) {
                self->setStatus(RecorderStatus::idle());
                done(error);
            });
        });
    });
}

void Recorder::stopAndDiscard(std::function<void()> done)
{
    const auto finished = [done] {
        if (done)
            done();
    };
    if (m_isStopping) {
        finished();
        return;
    }
    const std::optional<QString> movPath = m_currentMovPath;
    const auto discard = [this, movPath, finished] {
        if (movPath)
            QFile::remove(*movPath);
        setStatus(RecorderStatus::idle());
        finished();
    };
    if (m_pipeline) {
        m_isStopping = true;
        stopCapture([discard](bool) { discard(); });
        return;
    }
    releaseCapture(false);
    m_currentMovPath.reset();
    m_isStopping = false;
    discard();
}
