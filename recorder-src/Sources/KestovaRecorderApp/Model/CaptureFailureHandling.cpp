// AppModel's handling of a capture that broke by itself: the broken part is
// finished on disk and the call may go on in a new file.

#include "Model/AppModel.h"

#include "Capture/CaptureEngine.h"
#include "Capture/DeviceCatalog.h"
#include "Capture/Remuxer.h"
#include "Platform/DiagnosticLog.h"
#include "RecordingNaming.h"
#include "SidecarUpdate.h"

#include <QLocale>
#include <QPointer>

CaptureFailureKind AppModel::failureKind(const RecorderError &error)
{
    switch (error.kind()) {
    case RecorderError::Kind::sessionRuntimeFailure:
    case RecorderError::Kind::recordingStoppedUnexpectedly:
    case RecorderError::Kind::stalled:
        return CaptureFailureKind::writingStopped;
    case RecorderError::Kind::cannotAddVideoInput:
    case RecorderError::Kind::noFramesReceived:
    case RecorderError::Kind::noSoundReceived:
        return CaptureFailureKind::deviceDead;
    case RecorderError::Kind::remuxFailed:
    case RecorderError::Kind::alreadyRecording:
    case RecorderError::Kind::notRecording:
    case RecorderError::Kind::noInputsAvailable:
    case RecorderError::Kind::cannotAddAudioInput:
    case RecorderError::Kind::cannotAddOutput:
        break;
    }
    return CaptureFailureKind::fatal;
}

void AppModel::handleCaptureFailure(const RecorderError &error)
{
    const QPointer<AppModel> self(this);
    enqueue([self, error](JobDone done) {
        if (self)
            self->processCaptureFailure(error, std::move(done));
        else
            done();
    });
}

void AppModel::processCaptureFailure(const RecorderError &error, JobDone done)
{
    const std::optional<QString> room = m_sessionState.roomCode();
    const QString key = room.value_or(QString());
    const qint64 count = m_failureCountByRoom.value(key, 0) + 1;
    m_failureCountByRoom.insert(key, count);

    const CaptureFailureKind kind = failureKind(error);
    const bool stillInCall = kind != CaptureFailureKind::fatal && m_sessionState.isRecording() && room.has_value();
    const RecoveryDecision decision =
        CaptureRecoveryPolicy::decide(kind, int(std::min<qint64>(count, std::numeric_limits<int>::max())), stillInCall);
    DiagnosticLog::shared().log(
        QStringLiteral("capture failure #") + QString::number(count) + QStringLiteral(" in room ") +
        room.value_or(QStringLiteral("-")) + QStringLiteral(": ") + error.userMessage() + QStringLiteral(" file=") +
        m_currentBaseName.value_or(QStringLiteral("-")) + QStringLiteral(" decision=") + decision.description());

    if (!m_currentBaseName || !m_currentSidecar) {
        post(error.userMessage());
        m_session.recordingDidFail(AfterFailure::muteRoom);
        done();
        return;
    }

    const QString brokenBaseName = *std::exchange(m_currentBaseName, std::nullopt);
    const Sidecar sidecar = *std::exchange(m_currentSidecar, std::nullopt);

    std::optional<QString> newBaseName;
    if (decision.restart) {
        // A dead microphone is the microphone's fault: the camera, which
        // delivered, stays in use and the next part records without it.
        if (error.kind() == RecorderError::Kind::noSoundReceived) {
            for (const CaptureDeviceInfo &microphone : m_devices->microphones())
                if (microphone.localizedName == sidecar.audioDevice) {
                    m_blockedMicrophones.insert(microphone.uniqueID, {microphone.localizedName, error.kind()});
                    break;
                }
        } else if (decision.blockCurrentCamera) {
            for (const CaptureDeviceInfo &camera : m_devices->cameras())
                if (camera.localizedName == sidecar.videoDevice) {
                    m_blockedCameras.insert(camera.uniqueID, {camera.localizedName, error.kind()});
                    break;
                }
        }
        // The broken part's files still exist, so a failure in the minute
        // the part started gets that minute's next counted name.
        newBaseName = RecordingNaming::uniqueBaseName(m_dateProvider->now(), m_folder.root, timeZone(), *m_fileSystem);
    }

    const QPointer<AppModel> self(this);
    finaliseAfterCaptureFailure(
        brokenBaseName, sidecar, error, newBaseName,
        [self, brokenBaseName, newBaseName, room, decision, error, done = std::move(done)] {
            if (!self)
                return;
            const QString time =
                QLocale::system().toString(self->m_dateProvider->now().toLocalTime().time(), QLocale::ShortFormat);
            if (newBaseName) {
                self->setCaptureWarning(QStringLiteral("Capture problem at ") + time + QStringLiteral(": ") +
                                        error.userMessage() + QStringLiteral(" Recording continues in ") +
                                        *newBaseName + u'.');
                self->post(error.userMessage() + QStringLiteral(" Restarting capture into a new file."));
            } else {
                self->setCaptureWarning(QStringLiteral("Recording stopped at ") + time + QStringLiteral(": ") +
                                        error.userMessage());
                self->post(error.userMessage());
            }
            if (newBaseName && room) {
                // Within this job: no start or stop can come in between, and
                // the session stays in its recording state.
                self->beginRecording(
                    *room, RecordingContinuation{.previousBaseName = brokenBaseName, .baseName = *newBaseName},
                    decision.audioOnly);
            } else {
                self->m_session.recordingDidFail(AfterFailure::muteRoom);
                self->refreshStatusLine();
            }
            done();
        });
}

void AppModel::finaliseAfterCaptureFailure(const QString &baseName, const Sidecar &sidecar, const RecorderError &error,
                                           const std::optional<QString> &continuedIn, std::function<void()> done)
{
    const QDateTime endedAt = m_dateProvider->now();
    const Sidecar noted =
        SidecarUpdate::noting(sidecar, captureFailureNote(endedAt, error.userMessage(), continuedIn, timeZone()));
    m_finishingBaseNames.insert(baseName);
    const QPointer<AppModel> self(this);
    // The engine has let go of the capture, but its writer is still putting
    // the last fragment and the end of the file on the disk: the .mov is
    // converted only once it is whole.
    m_engine->whenFileEnded([self, baseName, noted, endedAt, done = std::move(done)](bool ended) {
        if (!self)
            return;
        self->convertPartialRecording(baseName, noted, endedAt, ended, std::move(done));
    });
}

void AppModel::convertPartialRecording(const QString &baseName, const Sidecar &noted, const QDateTime &endedAt,
                                       bool fileEnded, std::function<void()> done)
{
    const auto finish = [this, baseName, endedAt, done](const Sidecar &finished) {
        writeSidecar(SidecarUpdate::finished(finished, endedAt), baseName);
        m_finishingBaseNames.remove(baseName);
        refreshFolderSize();
        done();
    };
    const QString movPath = m_folder.movURL(baseName);
    if (!m_fileSystem->exists(movPath)) {
        finish(SidecarUpdate::noting(noted, QStringLiteral("No partial recording file was found.")));
        return;
    }
    if (!fileEnded) {
        finish(SidecarUpdate::noting(
            noted, QStringLiteral("The partial recording was still being written; the .mov was left in place.")));
        return;
    }
    const QPointer<AppModel> self(this);
    remuxInBackground(
        movPath, m_folder.mp4URL(baseName), [self, noted, finish](std::optional<RecorderError> remuxError) {
            if (!self)
                return;
            if (!remuxError)
                finish(noted);
            else if (*remuxError == Remuxer::noFramesError())
                finish(SidecarUpdate::noting(noted, QStringLiteral("The partial recording holds no frames.")));
            else
                finish(SidecarUpdate::noting(
                    noted, QStringLiteral("Converting the partial recording to .mp4 failed; the .mov was left in "
                                          "place.")));
        });
}
