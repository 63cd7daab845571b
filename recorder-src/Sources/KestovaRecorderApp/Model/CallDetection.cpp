// AppModel's detection loop: the poll, the tick and the microphone monitor
// feed the call detector, whose events reach the session controller and the
// "record this call?" question; the session's state comes back as the
// capture warning and the last recording error.

#include "Model/AppModel.h"

#include "CallCatalog.h"
#include "Model/PermissionsModel.h"
#include "Model/Settings.h"
#include "Platform/DiagnosticLog.h"
#include "Platform/MicrophoneUsers.h"
#include "Platform/UserNotifications.h"

PermissionProbes AppModel::catalogueProbes()
{
    // Only called after construction, when the catalogue and the settings
    // exist; the probes live in a child of this model.
    return PermissionProbes{
        .camera = [this] { return m_devices->cameraAccess(selectedCamera()); },
        .microphone = [this] { return m_devices->microphoneAccess(selectedMicrophone()); },
        .windowTitles = PermissionProbes::windowTitlesOfThisSession(),
    };
}

void AppModel::startPolling()
{
    if (m_pollTimer.isActive())
        return;
    m_pollTimer.start();
    m_tickTimer.start();
    poll();
    m_mic->start();
}

void AppModel::stopPolling()
{
    m_mic->stop();
    m_pollTimer.stop();
    m_tickTimer.stop();
}

void AppModel::poll()
{
    m_lastMicSnapshot = m_mic->snapshot();
    m_permissions->refresh();
    m_devices->refresh();
    evaluateCalls(false);
    lookForRoom();
}

void AppModel::evaluateCalls(bool readMic)
{
    if (readMic)
        m_lastMicSnapshot = m_mic->snapshot();

    CallDetectorConfig config;
    config.startAfter = 5;
    config.stopAfter = 20;
    config.unconfirmedStartAfter = 20;
    config.disabledFamilies = m_settings->disabledCallFamilies();
    config.askBeforeRecording = m_settings->askBeforeRecording();
    m_callDetector.setConfig(config);

    QList<MicUser> snapshot;
    snapshot.reserve(m_lastMicSnapshot.size());
    for (const MicUser &user : std::as_const(m_lastMicSnapshot)) {
        MicUser copy = user;
        const std::optional<CallAppFamily> family = CallCatalog::family(user.bundleID);
        if (family && family->isBrowser)
            copy.windowTitles = m_mic->windowTitles(user.bundleID);
        snapshot.append(copy);
    }

    const std::optional<QString> pendingLabel = m_pendingAskLabel;
    handleDetectorEvents(m_callDetector.update(snapshot, m_dateProvider->now()));

    if (pendingLabel) {
        const CallDetector::Phase &phase = m_callDetector.phase();
        const bool stillAsking = phase.kind == CallDetector::Phase::Kind::asking && phase.label == *pendingLabel;
        if (!stillAsking) {
            m_notifier->withdrawAsk(*pendingLabel);
            if (m_pendingAskLabel == pendingLabel)
                m_pendingAskLabel.reset();
        }
    }

    tellSession();
    refreshStatusLine();
}

void AppModel::tellSession()
{
    if (const std::optional<QString> label = m_callDetector.activeLabel())
        m_session.handle(DetectorState::inCall(*label));
    else
        m_session.handle(DetectorState::noRoomTab());
}

void AppModel::handleDetectorEvents(const QList<CallDetectorEvent> &events)
{
    for (const CallDetectorEvent &event : events) {
        switch (event.kind) {
        case CallDetectorEvent::Kind::start: {
            const CallSource source = event.source.value_or(CallSource::manual());
            m_labelSources.insert(event.label, source);
            DiagnosticLog::shared().log(QStringLiteral("call detected: ") + source.app + QStringLiteral(" [") +
                                        source.bundleID + QStringLiteral("] site=") +
                                        source.site.value_or(QStringLiteral("-")) + QStringLiteral(" \u2192 ") +
                                        event.label);
            break;
        }
        case CallDetectorEvent::Kind::ask: {
            const CallSource source = event.source.value_or(CallSource::manual());
            m_labelSources.insert(event.label, source);
            m_pendingAskLabel = event.label;
            m_notifier->postAsk(event.label, callName(source) + QStringLiteral(" is using the microphone."));
            break;
        }
        case CallDetectorEvent::Kind::stop:
            DiagnosticLog::shared().log(QStringLiteral("call ended: ") + event.label);
            break;
        }
    }
}

void AppModel::answerAsk(const QString &label, bool record)
{
    m_pendingAskLabel.reset();
    if (const std::optional<CallDetectorEvent> event =
            m_callDetector.answer(label, record ? AskAnswer::record : AskAnswer::skip))
        handleDetectorEvents({*event});
    tellSession();
}

void AppModel::sessionStateDidChange(const SessionState &state)
{
    if (m_sessionState != state) {
        m_sessionState = state;
        Q_EMIT sessionStateChanged();
    }
    if (state.isRecording())
        setLastRecordingError(std::nullopt);
    else if (m_callDetector.activeLabel())
        // The session stopped for a reason of its own (a refused start, a
        // failure that ended the recording): the detector follows without a
        // second stop reaching the session.
        m_callDetector.manualStop(m_dateProvider->now());
    if (!state.isRecording())
        endRoomWait();
    if (state.kind() == SessionState::Kind::idle) {
        m_failureCountByRoom.clear();
        m_roomFailureCountByRoom.clear();
        m_waitedFailureCountByRoom.clear();
        m_blockedCameras.clear();
        m_blockedMicrophones.clear();
        setCaptureWarning(std::nullopt);
    }
    refreshStatusLine();
}

void AppModel::setCaptureWarning(const std::optional<QString> &warning)
{
    if (m_captureWarning != warning) {
        m_captureWarning = warning;
        Q_EMIT captureWarningChanged();
    }
    if (warning)
        setLastRecordingError(warning);
}

void AppModel::setLastRecordingError(const std::optional<QString> &error)
{
    if (m_lastRecordingError == error)
        return;
    m_lastRecordingError = error;
    Q_EMIT lastRecordingErrorChanged();
}
