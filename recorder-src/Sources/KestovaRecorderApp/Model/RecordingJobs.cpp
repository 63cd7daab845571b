// The recording jobs of AppModel: the serial chain, the begin and the end of
// a recording.

#include "Model/AppModel.h"

#include "CallNaming.h"
#include "Capture/CaptureEngine.h"
#include "Capture/DeviceCatalog.h"
#include "Capture/Diagnostics.h"
#include "Capture/Log.h"
#include "Capture/Remuxer.h"
#include "DeviceSelection.h"
#include "DiskSpacePolicy.h"
#include "Model/PermissionsModel.h"
#include "Model/Settings.h"
#include "Platform/DiagnosticLog.h"
#include "RecordingNaming.h"
#include "SetupChecklist.h"
#include "SidecarUpdate.h"

#include <QFile>
#include <QPointer>

namespace {

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<QString> fixOf(const QList<SetupItem> &items, const QString &id)
{
    for (const SetupItem &item : items)
        if (item.id == id)
            return item.fix;
    return std::nullopt;
}

std::optional<QString> nameOf(const std::optional<CaptureDeviceInfo> &device)
{
    if (!device)
        return std::nullopt;
    return device->localizedName;
}

} // namespace

// MARK: chain

void AppModel::startRecording(const QString &roomCode)
{
    const QPointer<AppModel> self(this);
    enqueue([self, roomCode](JobDone done) {
        if (!self) {
            done();
            return;
        }
        // The devices as they are now, looked at off the main thread.
        self->m_devices->refresh([self, roomCode, done = std::move(done)] {
            if (self)
                self->beginRecording(roomCode, std::nullopt, false);
            done();
        });
    });
}

void AppModel::stopRecording(RecordingEnd end)
{
    const QPointer<AppModel> self(this);
    enqueue([self, end](JobDone done) {
        if (self)
            self->endRecording(end, std::move(done));
        else
            done();
    });
}

void AppModel::finishBeforeQuit(const QString &reason, std::function<void()> done)
{
    // No new call may begin a recording behind the stop.
    stopPolling();
    const QPointer<AppModel> self(this);
    enqueue([self, reason, done = std::move(done)](JobDone jobDone) {
        if (!self) {
            done();
            return;
        }
        if (self->m_currentBaseName)
            DiagnosticLog::shared().log(QStringLiteral("quit during recording: ") + *self->m_currentBaseName + u' ' +
                                        reason + QStringLiteral("; stopping and keeping it"));
        self->endRecording(RecordingEnd::keep, [self, jobDone = std::move(jobDone), done] {
            // Parts a full disk held up are finished too, if there is room now.
            const auto finished = [jobDone, done] {
                jobDone();
                done();
            };
            if (self)
                self->finishUnfinishedParts(
                    std::make_shared<QList<UnfinishedPart>>(std::exchange(self->m_unfinishedParts, {})), finished);
            else
                finished();
        });
    });
}

void AppModel::enqueue(Job job)
{
    m_jobs.push_back(std::move(job));
    // Never inside the caller: the session asks from within a detection
    // pass, and a job must not run in the middle of it.
    QMetaObject::invokeMethod(this, &AppModel::runNextJob, Qt::QueuedConnection);
}

void AppModel::runNextJob()
{
    if (m_jobRunning || m_jobs.empty())
        return;
    m_jobRunning = true;
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    const QPointer<AppModel> self(this);
    auto finished = std::make_shared<bool>(false);
    job([self, finished] {
        if (!self || *finished)
            return;
        *finished = true;
        self->m_jobRunning = false;
        QMetaObject::invokeMethod(self.data(), &AppModel::runNextJob, Qt::QueuedConnection);
    });
}

// MARK: begin

void AppModel::beginRecording(const QString &roomCode, const std::optional<RecordingContinuation> &continuation,
                              bool audioOnly)
{
    DiagnosticLog &log = DiagnosticLog::shared();
    log.log(QStringLiteral("begin recording: room=") + roomCode + QStringLiteral(" continuing=") +
            (continuation ? continuation->previousBaseName : QStringLiteral("-")) + QStringLiteral(" audioOnly=") +
            flagText(audioOnly));

    const auto refuse = [&](const QString &reason) {
        log.log(QStringLiteral("begin refused: room=") + roomCode + QStringLiteral(" ") + reason);
        // A call that was to go on after a capture failure ends here: the
        // warning that said it goes on must not stay.
        if (continuation)
            setCaptureWarning(QStringLiteral("Recording stopped: ") + reason);
        post(reason);
        m_session.recordingDidFail(AfterFailure::muteRoom);
    };

    // Without its folder no device could write the call: said as such, not
    // as a full disk or as cameras that would not open.
    if (const std::optional<QString> error = m_folder.createIfNeeded(*m_fileSystem)) {
        refuse(QStringLiteral("The recordings folder %1 can't be made (%2) \u2014 not recording this call.")
                   .arg(m_folder.root, *error));
        return;
    }

    const DiskSpaceVerdict verdict = DiskSpacePolicy::verdict(m_folder.root, *m_fileSystem);
    if (continuation && m_sessionState.isRecording() && m_sessionState.roomCode() == roomCode) {
        // A call under way goes on while the disk has room for it: the
        // verdict's line is for starting a call. Below the floor it is not
        // given up either: it goes on once there is room. Its start was
        // told of the disk already.
        if (!DiskSpacePolicy::allowsContinuing(verdict.freeBytes())) {
            log.log(QStringLiteral("begin refused: room=") + roomCode + QStringLiteral(" ") +
                    roomWaitText(verdict.freeBytes()));
            waitForRoom(RoomWait{.roomCode = roomCode,
                                 .previousBaseName = continuation->previousBaseName,
                                 .baseName = continuation->baseName,
                                 .audioOnly = audioOnly},
                        roomWaitText(verdict.freeBytes()));
            return;
        }
    } else if (!verdict.allowsRecording()) {
        refuse(verdict.message().value_or(QStringLiteral("Not enough free disk space.")));
        return;
    } else if (const std::optional<QString> warning = verdict.message()) {
        post(*warning);
    }

    // This platform has no consent prompt to wait for: access is what the
    // devices a recording would use answer now. A device that is not there
    // is no refusal: the recording goes on without it.
    m_permissions->refresh();
    const QList<SetupItem> checklist = SetupChecklist::items(m_permissions->checklistPermissions());
    const std::optional<QString> cameraFix = fixOf(checklist, QStringLiteral("camera"));
    const std::optional<QString> microphoneFix = fixOf(checklist, QStringLiteral("microphone"));
    const bool cameraDenied = m_permissions->cameraAccess() == DeviceAccess::denied;
    if (m_permissions->microphoneAccess() == DeviceAccess::denied) {
        QString message = QStringLiteral("Microphone access is denied, so nothing could be recorded.");
        if (microphoneFix)
            message += u' ' + *microphoneFix;
        refuse(message);
        return;
    }

    QList<CaptureDeviceInfo> cameras;
    if (!cameraDenied)
        for (const CaptureDeviceInfo &camera : m_devices->cameras())
            if (!m_blockedCameras.contains(camera.uniqueID))
                cameras.append(camera);
    const std::optional<QString> defaultCameraId =
        m_devices->systemDefaultCamera() ? std::optional(m_devices->systemDefaultCamera()->uniqueID) : std::nullopt;
    const std::optional<QString> defaultMicrophoneId =
        m_devices->systemDefaultMicrophone() ? std::optional(m_devices->systemDefaultMicrophone()->uniqueID)
                                             : std::nullopt;
    const DeviceResolution camera =
        DeviceSelection::resolve(m_settings->preferredVideoDeviceID(), defaultCameraId, cameras);
    QList<CaptureDeviceInfo> microphones = m_devices->microphones();
    microphones.removeIf(
        [this](const CaptureDeviceInfo &device) { return m_blockedMicrophones.contains(device.uniqueID); });
    const DeviceResolution microphone =
        DeviceSelection::resolve(m_settings->preferredAudioDeviceID(), defaultMicrophoneId, microphones);

    const QDateTime startedAt = m_dateProvider->now();
    const QString baseName = continuation
                                 ? continuation->baseName
                                 : RecordingNaming::uniqueBaseName(startedAt, m_folder.root, timeZone(), *m_fileSystem);

    std::optional<CallSource> source;
    if (const auto found = m_labelSources.constFind(roomCode); found != m_labelSources.cend())
        source = *found;

    Sidecar sidecar{
        .roomCode = QString(),
        .startedAt = startedAt,
        .endedAt = std::nullopt,
        .videoDevice = nameOf(camera.device).value_or(QStringLiteral("none")),
        .audioDevice = nameOf(microphone.device).value_or(QStringLiteral("none")),
        .fallbackUsed = camera.fallbackUsed || microphone.fallbackUsed,
        .interrupted = false,
        .notes = {},
        .source = source,
        .callName = CallNaming::name(source, startedAt, timeZone()),
    };
    if (continuation)
        sidecar = SidecarUpdate::noting(sidecar, QStringLiteral("continues ") + continuation->previousBaseName +
                                                     QStringLiteral(".mp4 after capture failure"));
    // A device asked for and not used: one the recorder set aside during
    // this call is named with what it did; any other was not there.
    const auto fallbackNote = [](const QString &kind, const std::optional<QString> &preferredId,
                                 const std::optional<QString> &defaultId,
                                 const QHash<QString, SetAsideDevice> &setAside, const QString &used) {
        const std::optional<QString> &asked = preferredId ? preferredId : defaultId;
        const auto found = asked ? setAside.constFind(*asked) : setAside.cend();
        if (found != setAside.cend())
            return setAsideDeviceNote(kind, preferredId.has_value(), found->name, found->failure, used);
        return unavailableDeviceNote(kind, preferredId.has_value(), used);
    };
    if (camera.fallbackUsed && camera.device)
        sidecar = SidecarUpdate::noting(sidecar,
                                        fallbackNote(QStringLiteral("camera"), m_settings->preferredVideoDeviceID(),
                                                     defaultCameraId, m_blockedCameras, camera.device->localizedName));
    if (!microphone.device) {
        sidecar =
            SidecarUpdate::noting(sidecar, QStringLiteral("No microphone was available; recorded without audio."));
        sidecar.fallbackUsed = true;
    } else if (microphone.fallbackUsed) {
        sidecar = SidecarUpdate::noting(sidecar, fallbackNote(QStringLiteral("microphone"),
                                                              m_settings->preferredAudioDeviceID(), defaultMicrophoneId,
                                                              m_blockedMicrophones, microphone.device->localizedName));
    }

    m_currentBaseName = baseName;
    m_currentSidecar = sidecar;
    writeSidecar(sidecar, baseName);

    // The resolved camera, the other cameras in list order, and last no
    // camera at all.
    QList<std::optional<CaptureDeviceInfo>> candidates;
    if (!audioOnly) {
        if (camera.device)
            candidates.append(camera.device);
        for (const CaptureDeviceInfo &other : std::as_const(cameras))
            if (!camera.device || other.uniqueID != camera.device->uniqueID)
                candidates.append(other);
    }
    candidates.append(std::nullopt);

    const QString movPath = m_folder.movURL(baseName);
    std::optional<std::optional<CaptureDeviceInfo>> started;
    for (const std::optional<CaptureDeviceInfo> &candidate : std::as_const(candidates)) {
        if (!m_engine->start(candidate, microphone.device, movPath)) {
            started = candidate;
            break;
        }
    }

    if (!started) {
        log.log(QStringLiteral("nothing could be opened for ") + baseName);
        if (continuation)
            setCaptureWarning(QStringLiteral("Recording stopped: no camera or microphone could be reopened."));
        const QString message = QStringLiteral("Could not open any camera or microphone. Nothing was recorded.");
        setLastRecordingError(message);
        post(message);
        sidecar = SidecarUpdate::noting(
            sidecar, QStringLiteral("No camera or microphone could be opened; nothing was recorded."));
        sidecar = SidecarUpdate::finished(sidecar, m_dateProvider->now());
        writeSidecar(sidecar, baseName);
        m_currentBaseName.reset();
        m_currentSidecar.reset();
        m_session.recordingDidFail(AfterFailure::muteRoom);
        refreshStatusLine();
        return;
    }

    // The file's time begins with the capture: opening the devices and the
    // encoders can take seconds on a busy machine, and none of them are in
    // the file.
    sidecar.startedAt = m_dateProvider->now();
    const std::optional<CaptureDeviceInfo> &used = *started;
    if (!used || !camera.device || used->uniqueID != camera.device->uniqueID) {
        sidecar = SidecarUpdate::noting(sidecar, cameraFallbackNote(nameOf(camera.device), nameOf(used), cameraDenied));
        sidecar.videoDevice = nameOf(used).value_or(QStringLiteral("none"));
        sidecar.fallbackUsed = true;
    }
    writeSidecar(sidecar, baseName);
    m_currentSidecar = sidecar;
    log.log(QStringLiteral("recording: ") + baseName + QStringLiteral(" video=") + sidecar.videoDevice +
            QStringLiteral(" audio=") + sidecar.audioDevice + QStringLiteral(" fallback=") +
            flagText(sidecar.fallbackUsed));
    if (sidecar.fallbackUsed) {
        if (!used) {
            QString message = QStringLiteral("Recording audio only, with no camera: ") + sidecar.audioDevice + u'.';
            if (cameraDenied && cameraFix)
                message += u' ' + *cameraFix;
            post(message);
        } else {
            post(QStringLiteral("Recording with ") + sidecar.videoDevice + QStringLiteral(" / ") +
                 microphoneText(sidecar.audioDevice) + u'.');
        }
    }
    refreshStatusLine();
}

// MARK: end

void AppModel::endRecording(RecordingEnd end, JobDone done)
{
    if (!m_currentBaseName || !m_currentSidecar) {
        done();
        return;
    }
    const QString baseName = *std::exchange(m_currentBaseName, std::nullopt);
    const Sidecar sidecar = *std::exchange(m_currentSidecar, std::nullopt);
    // Until it is finished, the repair at launch must not take it for an
    // interrupted recording.
    m_finishingBaseNames.insert(baseName);
    DiagnosticLog::shared().log(QStringLiteral("end recording: ") + baseName + QStringLiteral(" keep=") +
                                flagText(end == RecordingEnd::keep));

    const QPointer<AppModel> self(this);
    if (end == RecordingEnd::discard) {
        m_engine->stopAndDiscard([self, baseName, done = std::move(done)] {
            if (!self)
                return;
            QFile::remove(self->m_folder.sidecarURL(baseName));
            QFile::remove(self->m_folder.mp4URL(baseName));
            self->finishEnd(baseName);
            done();
        });
        return;
    }

    qCInfo(Log::capture, "stop and keep: %s", qUtf8Printable(baseName));
    const QString movPath = m_folder.movURL(baseName);
    const QString mp4Path = m_folder.mp4URL(baseName);
    // The file ends where the capture is asked to stop: what the stop and
    // the conversion take afterwards (seconds on a busy machine) is not in it.
    const QDateTime endedAt = m_dateProvider->now();
    m_engine->stopAndKeep(mp4Path, [self, baseName, sidecar, endedAt, movPath, mp4Path,
                                    done = std::move(done)](std::optional<RecorderError> error) {
        if (!self)
            return;
        // An engine that failed before this stop reached it has nothing to
        // stop, but its partial .mov is still there: convert it, once its
        // writer has finished it, rather than report a conversion that was
        // never tried.
        if (error && error->kind() == RecorderError::Kind::notRecording && self->m_fileSystem->exists(movPath)) {
            self->m_engine->whenFileEnded([self, baseName, sidecar, endedAt, movPath, mp4Path, done](bool ended) {
                if (!self)
                    return;
                if (!ended) {
                    self->finishKeep(baseName, sidecar, endedAt, unfinishedFileError());
                    done();
                    return;
                }
                self->remuxInBackground(
                    movPath, mp4Path,
                    [self, baseName, sidecar, endedAt, done](std::optional<RecorderError> remuxError) {
                        if (!self)
                            return;
                        self->finishKeep(baseName, sidecar, endedAt, remuxError);
                        done();
                    });
            });
            return;
        }
        self->finishKeep(baseName, sidecar, endedAt, error);
        done();
    });
}

void AppModel::finishKeep(const QString &baseName, const Sidecar &sidecar, const QDateTime &endedAt,
                          const std::optional<RecorderError> &error)
{
    if (error == Remuxer::noRoomError()) {
        // Room was short, nothing failed: the .mov waits for its copy as a
        // part a full disk broke off does, and is converted once there is
        // room. Until then the repair at launch leaves it alone.
        postponeConversion(UnfinishedPart{.baseName = baseName,
                                          .sidecar = SidecarUpdate::finished(sidecar, endedAt),
                                          .converted = false,
                                          .sidecarWritten = false,
                                          .wholeRecording = true});
        post(keptUntilRoomText(QStringLiteral("The recording"), baseName));
        refreshStatusLine();
        return;
    }
    if (error) {
        keepWhateverWasRecorded(baseName, sidecar, endedAt, *error);
    } else {
        qCInfo(Log::capture, "kept: %s.mp4 %s", qUtf8Printable(baseName),
               qUtf8Printable(Diagnostics::fileState(m_folder.mp4URL(baseName))));
        writeSidecar(SidecarUpdate::finished(sidecar, endedAt), baseName);
    }
    finishEnd(baseName);
}

void AppModel::finishEnd(const QString &baseName)
{
    m_finishingBaseNames.remove(baseName);
    refreshFolderSize();
    refreshStatusLine();
}

void AppModel::keepWhateverWasRecorded(const QString &baseName, const Sidecar &sidecar, const QDateTime &endedAt,
                                       const RecorderError &error)
{
    const QString movPath = m_folder.movURL(baseName);
    const std::optional<qint64> movSize = Diagnostics::fileSize(movPath);
    const QString reason = error.kind() == RecorderError::Kind::remuxFailed ? error.text() : error.userMessage();
    const std::optional<PlatformError> finishError = m_engine->lastRecordingFinishError();
    const QString finish = finishError ? Diagnostics::describe(*finishError) : QStringLiteral("no error reported");
    qCCritical(Log::capture, "stop and keep failed: %s error=%s; .mov %s; .mp4 %s; capture finished with: %s",
               qUtf8Printable(baseName), qUtf8Printable(reason), qUtf8Printable(Diagnostics::fileState(movPath)),
               qUtf8Printable(Diagnostics::fileState(m_folder.mp4URL(baseName))), qUtf8Printable(finish));

    QString note;
    QString message;
    // A .mov with a header and not one frame is no recording to keep.
    if (movSize && *movSize > 0 && error != Remuxer::noFramesError()) {
        note = movKeptNote(baseName, reason);
        message = movKeptMessage(baseName);
    } else {
        note = QStringLiteral("No video file was written; capture finished with: ") + finish;
        message = QStringLiteral("The recording ") + baseName + QStringLiteral(" was lost: no video file was written.");
    }
    writeSidecar(SidecarUpdate::finished(SidecarUpdate::noting(sidecar, note), endedAt), baseName);
    setLastRecordingError(message);
    post(message);
}

QString AppModel::movKeptNote(const QString &baseName, const QString &reason)
{
    return QStringLiteral("MP4 conversion failed (") + reason + QStringLiteral("); kept the original recording as ") +
           baseName + QStringLiteral(".mov");
}

QString AppModel::movKeptMessage(const QString &baseName)
{
    return QStringLiteral("The MP4 conversion failed, so the recording was kept as ") + baseName +
           QStringLiteral(".mov.");
}
