// AppModel's texts: the status line, the recordings folder's size, the
// names of the call and of the chosen devices, and the notes a recording's
// sidecar and log carry.

#include "Model/AppModel.h"

#include "CallCatalog.h"
#include "DeviceSelection.h"
#include "Model/Settings.h"

#include <KVSupport/ByteCount.h>
#include <KVSupport/InternetDate.h>

#include <cmath>

namespace {

template <typename T> std::optional<QString> uniqueIdOf(const std::optional<T> &device)
{
    if (!device)
        return std::nullopt;
    return device->uniqueID;
}

// "Preferred camera", "System default microphone": the device a recording
// asked for, as the notes name it.
QString askedDeviceText(const QString &kind, bool wasExplicit)
{
    return (wasExplicit ? QStringLiteral("Preferred") : QStringLiteral("System default")) + u' ' + kind;
}

} // namespace

void AppModel::refreshStatusLine()
{
    std::optional<double> elapsed;
    if (const std::optional<QDateTime> &startedAt = m_session.recordingStartedAt())
        elapsed = double(startedAt->msecsTo(m_dateProvider->now())) / 1000.0;
    const QString camera = m_currentSidecar ? cameraText(m_currentSidecar->videoDevice) : selectedCameraName();
    const QString microphone =
        m_currentSidecar ? microphoneText(m_currentSidecar->audioDevice) : selectedMicrophoneName();
    // A call the user stopped recording (or chose not to record) goes on
    // while the detector holds it back: it is a call not being recorded,
    // whatever state the session went back to.
    SessionState state = m_sessionState;
    if (state.kind() == SessionState::Kind::idle &&
        m_callDetector.phase().kind == CallDetector::Phase::Kind::suppressed)
        state = SessionState::armed(QString());
    // Between two parts of a call, while the disk has no room for the next.
    QString line =
        m_roomWait && state.isRecording()
            ? QStringLiteral("Recording paused \u2014 waiting for free disk space")
            : statusLine(state, elapsed, camera, microphone, currentCallName(), m_pendingAskLabel.has_value());
    // The part that went on once the disk had room again says so while it
    // records: what the recorder does, not a warning.
    if (!m_roomWait && state.isRecording() && m_currentBaseName && m_currentBaseName == m_resumedWithRoom)
        line += QStringLiteral(" \u2014 room on the disk again, going on in ") + *m_currentBaseName;
    if (line == m_statusLine)
        return;
    m_statusLine = line;
    Q_EMIT statusLineChanged();
}

void AppModel::refreshFolderSize()
{
    const QString text = byteCountText(m_folder.totalSizeBytes(*m_fileSystem));
    if (text == m_folderSizeText)
        return;
    m_folderSizeText = text;
    Q_EMIT folderSizeTextChanged();
}

std::optional<QString> AppModel::currentCallName() const
{
    const std::optional<QString> room = m_sessionState.roomCode();
    if (!room)
        return std::nullopt;
    const auto source = m_labelSources.constFind(*room);
    if (source == m_labelSources.cend())
        return std::nullopt;
    return callName(*source);
}

std::optional<CaptureDeviceInfo> AppModel::selectedCamera() const
{
    return DeviceSelection::resolve(m_settings->preferredVideoDeviceID(), uniqueIdOf(m_devices->systemDefaultCamera()),
                                    m_devices->cameras())
        .device;
}

std::optional<CaptureDeviceInfo> AppModel::selectedMicrophone() const
{
    return DeviceSelection::resolve(m_settings->preferredAudioDeviceID(),
                                    uniqueIdOf(m_devices->systemDefaultMicrophone()), m_devices->microphones())
        .device;
}

QString AppModel::selectedCameraName() const
{
    const std::optional<CaptureDeviceInfo> camera = selectedCamera();
    return camera ? camera->localizedName : QStringLiteral("No camera");
}

QString AppModel::selectedMicrophoneName() const
{
    const std::optional<CaptureDeviceInfo> microphone = selectedMicrophone();
    return microphone ? microphone->localizedName : QStringLiteral("No microphone");
}

QString AppModel::callName(const CallSource &source)
{
    // The names users know the programs by; the sidecar keeps the stored one.
    const QString app = CallCatalog::displayName(source.familyID, source.app);
    switch (source.kind) {
    case CallSource::Kind::app:
        return app;
    case CallSource::Kind::other:
        return source.app;
    case CallSource::Kind::browser:
        return source.site ? app + QStringLiteral(" (") + *source.site + u')' : app;
    case CallSource::Kind::manual:
        return QStringLiteral("Manual recording");
    }
    return source.app;
}

QString AppModel::elapsedText(double seconds)
{
    // Whole seconds; a clock gone wrong must not turn into an undefined
    // integer conversion.
    constexpr double largest = 1e12;
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::min(seconds, largest)) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString AppModel::statusLine(const SessionState &state, std::optional<double> elapsedSeconds, const QString &camera,
                             const QString &microphone, const std::optional<QString> &callName, bool waitingForAnswer)
{
    switch (state.kind()) {
    case SessionState::Kind::armed:
        return QStringLiteral("Not recording this call");
    case SessionState::Kind::idle:
        return waitingForAnswer ? QStringLiteral("Call detected \u2014 record it? (see notification)")
                                : QStringLiteral("Idle \u2014 watching for calls");
    case SessionState::Kind::recording:
        break;
    }
    QString line = QStringLiteral("Recording ") + elapsedText(elapsedSeconds.value_or(0)) + QStringLiteral(" \u2014 ");
    if (callName)
        line += *callName + QStringLiteral(" \u2014 ");
    return line + camera + QStringLiteral(" / ") + microphone;
}

// The sidecar says "none" for a device that is not recording; the user
// reads the same words as for a device that is not there.
QString AppModel::cameraText(const QString &videoDevice)
{
    return videoDevice == u"none" ? QStringLiteral("No camera") : videoDevice;
}

QString AppModel::microphoneText(const QString &audioDevice)
{
    return audioDevice == u"none" ? QStringLiteral("No microphone") : audioDevice;
}

QString AppModel::byteCountText(qint64 bytes)
{
    return KVSupport::ByteCount::fileStyle(bytes, KVSupport::ByteCount::Units::BytesAndUp);
}

QString AppModel::unavailableDeviceNote(const QString &kind, bool wasExplicit, const QString &used)
{
    return askedDeviceText(kind, wasExplicit) + QStringLiteral(" was unavailable; used ") + used +
           QStringLiteral(" instead.");
}

QString AppModel::setAsideDeviceNote(const QString &kind, bool wasExplicit, const QString &name,
                                     RecorderError::Kind failure, const QString &used)
{
    QString what = QStringLiteral("failed");
    switch (failure) {
    case RecorderError::Kind::stalled:
        what = QStringLiteral("stalled");
        break;
    case RecorderError::Kind::noFramesReceived:
        what = QStringLiteral("delivered no frames");
        break;
    case RecorderError::Kind::noSoundReceived:
        what = QStringLiteral("delivered no sound");
        break;
    case RecorderError::Kind::sessionRuntimeFailure:
    case RecorderError::Kind::remuxFailed:
    case RecorderError::Kind::recordingStoppedUnexpectedly:
    case RecorderError::Kind::alreadyRecording:
    case RecorderError::Kind::notRecording:
    case RecorderError::Kind::noInputsAvailable:
    case RecorderError::Kind::cannotAddVideoInput:
    case RecorderError::Kind::cannotAddAudioInput:
    case RecorderError::Kind::cannotAddOutput:
        break;
    }
    return askedDeviceText(kind, wasExplicit) + u' ' + name + u' ' + what +
           QStringLiteral(" and was set aside for this call; used ") + used + QStringLiteral(" instead.");
}

QString AppModel::cameraFallbackNote(const std::optional<QString> &resolved, const std::optional<QString> &used,
                                     bool accessDenied)
{
    if (resolved && used)
        return QStringLiteral("Camera ") + *resolved + QStringLiteral(" refused to open; recorded with ") + *used +
               u'.';
    if (resolved)
        return QStringLiteral("Camera ") + *resolved + QStringLiteral(" refused to open; recorded audio only.");
    if (used)
        return QStringLiteral("No camera was resolved; recorded with ") + *used + u'.';
    return accessDenied ? QStringLiteral("Camera access is denied; recorded audio only.")
                        : QStringLiteral("No camera was available; recorded audio only.");
}

QString AppModel::captureFailureNote(const QDateTime &at, const QString &message,
                                     const std::optional<QString> &continuedIn, const QTimeZone &timeZone)
{
    QString note = QStringLiteral("capture failed at ") +
                   KVSupport::InternetDate::format(KVSupport::InternetDate::inZone(at, timeZone)) +
                   QStringLiteral(": ") + message;
    if (continuedIn)
        note += QStringLiteral("; continued in ") + *continuedIn + QStringLiteral(".mp4");
    return note;
}
