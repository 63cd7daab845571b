// AppModel's handling of a capture that broke by itself: the broken part is
// finished on disk and the call may go on in a new file.

#include "Model/AppModel.h"

#include "Capture/CaptureEngine.h"
#include "Capture/DeviceCatalog.h"
#include "DiskSpacePolicy.h"
#include "Platform/DiagnosticLog.h"
#include "RecordingNaming.h"
#include "SidecarUpdate.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace {

// A message as the first of two sentences: the platform's descriptions
// ("No space left on device") come without a full stop.
QString asSentence(const QString &text)
{
    if (text.endsWith(u'.') || text.endsWith(u'!') || text.endsWith(u'?'))
        return text;
    return text + u'.';
}

} // namespace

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
    // The engine has let go of the capture, but its writer is still putting
    // the last fragment and the end of the file on the disk: whether the
    // file ended for want of room is known, and the .mov is converted, only
    // once it is whole.
    const QPointer<AppModel> self(this);
    m_engine->whenFileEnded([self, error, count, done = std::move(done)](bool fileEnded) mutable {
        if (self)
            self->decideAfterCaptureFailure(error, count, fileEnded, std::move(done));
    });
}

void AppModel::decideAfterCaptureFailure(const RecorderError &error, qint64 count, bool fileEnded, JobDone done)
{
    const std::optional<QString> room = m_sessionState.roomCode();
    const QString key = room.value_or(QString());

    // Only a file that ended for want of room is a full disk: it says
    // nothing of the devices. Any other failure is the devices' or the
    // writer's, however little room the disk has left.
    const std::optional<PlatformError> fileError = m_engine->lastRecordingFinishError();
    CaptureFailureKind kind = failureKind(error);
    if (kind != CaptureFailureKind::fatal && fileError && fileError->isNoSpace())
        kind = CaptureFailureKind::noRoom;
    const qint64 roomCount = m_roomFailureCountByRoom.value(key, 0) + (kind == CaptureFailureKind::noRoom ? 1 : 0);
    m_roomFailureCountByRoom.insert(key, roomCount);
    const bool inCall = m_sessionState.isRecording() && room.has_value();
    const bool stillInCall = kind != CaptureFailureKind::fatal && inCall;
    // A disk with too little room for the call to go on (one that filled up
    // broke this part): the call waits for room, and the broken part's note
    // names no part after it.
    const qint64 freeBytes = DiskSpacePolicy::freeBytes(m_folder.root, *m_fileSystem).value_or(0);
    const bool waitsForRoom = stillInCall && !DiskSpacePolicy::allowsContinuing(freeBytes);
    const qint64 waitedCount = m_waitedFailureCountByRoom.value(key, 0) + (waitsForRoom ? 1 : 0);
    m_waitedFailureCountByRoom.insert(key, waitedCount);
    const auto asInt = [](qint64 value) { return int(std::min<qint64>(value, std::numeric_limits<int>::max())); };

    const RecoveryDecision decision =
        CaptureRecoveryPolicy::decide(kind, asInt(count), stillInCall, asInt(roomCount), asInt(waitedCount));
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
        if (error.kind() == RecorderError::Kind::noSoundReceived && kind != CaptureFailureKind::noRoom) {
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
    if (waitsForRoom)
        newBaseName.reset();

    const QPointer<AppModel> self(this);
    finaliseAfterCaptureFailure(
        brokenBaseName, sidecar, error, newBaseName, room, fileEnded,
        [self, brokenBaseName, newBaseName, room, inCall, decision, error, waitsForRoom, freeBytes,
         done = std::move(done)] {
            if (!self)
                return;
            if (waitsForRoom && decision.restart) {
                self->waitForRoom(RoomWait{.roomCode = *room,
                                           .previousBaseName = brokenBaseName,
                                           .baseName = std::nullopt,
                                           .audioOnly = decision.audioOnly},
                                  asSentence(error.userMessage()) + u' ' + roomWaitText(freeBytes));
                done();
                return;
            }
            const QString time =
                QLocale::system().toString(self->m_dateProvider->now().toLocalTime().time(), QLocale::ShortFormat);
            if (newBaseName) {
                self->setCaptureWarning(QStringLiteral("Capture problem at ") + time + QStringLiteral(": ") +
                                        asSentence(error.userMessage()) + QStringLiteral(" Recording continues in ") +
                                        *newBaseName + u'.');
                self->post(asSentence(error.userMessage()) + QStringLiteral(" Restarting capture into a new file."));
            } else {
                self->setCaptureWarning(QStringLiteral("Recording stopped at ") + time + QStringLiteral(": ") +
                                        error.userMessage());
                // The call goes on without its recording: said, so that no
                // one takes it for recorded.
                self->post(inCall ? asSentence(error.userMessage()) + QStringLiteral(" This call is no longer being "
                                                                                     "recorded.")
                                  : error.userMessage());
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
                                           const std::optional<QString> &continuedIn,
                                           const std::optional<QString> &roomCode, bool fileEnded,
                                           std::function<void()> done)
{
    // The part ends when its capture broke off, however long it takes to
    // put it on the disk.
    const QDateTime endedAt = m_dateProvider->now();
    const Sidecar finished = SidecarUpdate::finished(
        SidecarUpdate::noting(sidecar, captureFailureNote(endedAt, error.userMessage(), continuedIn, timeZone())),
        endedAt);
    m_finishingBaseNames.insert(baseName);
    convertPartialRecording(baseName, finished, roomCode, fileEnded, std::move(done));
}

void AppModel::convertPartialRecording(const QString &baseName, const Sidecar &finished,
                                       const std::optional<QString> &roomCode, bool fileEnded,
                                       std::function<void()> done)
{
    UnfinishedPart part{.baseName = baseName,
                        .sidecar = finished,
                        .converted = true,
                        .sidecarWritten = false,
                        .wholeRecording = false,
                        .roomCode = roomCode};
    if (!m_fileSystem->exists(m_folder.movURL(baseName)))
        part.sidecar = SidecarUpdate::noting(part.sidecar, QStringLiteral("No partial recording file was found."));
    else if (!fileEnded)
        part.sidecar = SidecarUpdate::noting(
            part.sidecar, QStringLiteral("The partial recording was still being written; the .mov was left in place."));
    else
        part.converted = false;
    finishPart(part, std::move(done));
}
