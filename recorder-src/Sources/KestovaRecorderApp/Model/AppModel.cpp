#include "Model/AppModel.h"

#include "CallCatalog.h"
#include "Capture/CaptureEngine.h"
#include "Capture/DeviceCatalog.h"
#include "Capture/Remuxer.h"
#include "DeviceSelection.h"
#include "Model/PermissionsModel.h"
#include "Model/Settings.h"
#include "Platform/AppInfo.h"
#include "Platform/DiagnosticLog.h"
#include "Platform/LaunchAtLogin.h"
#include "Platform/MicrophoneUsers.h"
#include "Platform/UserNotifications.h"
#include "SidecarStore.h"
#include "UserDefaults.h"

#include <KVSupport/ByteCount.h>
#include <KVSupport/InternetDate.h>

#include <QDesktopServices>
#include <QLocale>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {

const QString notificationTitle = QStringLiteral("Kestova Recorder");

template <typename T> std::optional<QString> uniqueIdOf(const std::optional<T> &device)
{
    if (!device)
        return std::nullopt;
    return device->uniqueID;
}

} // namespace

AppModel::AppModel(RecordingsFolder folder, Settings *settings, std::shared_ptr<const DateProvider> dateProvider,
                   Services services, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_dateProvider(std::move(dateProvider)),
      m_fileSystem(services.fileSystem ? std::move(services.fileSystem) : std::make_shared<const FileSystemAccess>()),
      m_remux(services.remux ? std::move(services.remux) : Remux(&Remuxer::remuxToMP4)),
      m_settings(settings ? settings
                          : new Settings(UserDefaults::standard(QString::fromUtf16(AppInfo::recorderId)), this)),
      m_devices(services.discoverDevices ? new DeviceCatalog(std::move(services.discoverDevices), this)
                                         : new DeviceCatalog(this)),
      m_permissions(new PermissionsModel(services.permissionProbes.value_or(catalogueProbes()), this)),
      m_launchAtLogin(new LaunchAtLogin(services.launchAtLoginExecutable, this)),
      m_engine(services.engine ? std::move(services.engine) : std::make_unique<LiveCaptureEngine>()),
      m_notifier(services.notifications ? std::move(services.notifications) : std::make_unique<DesktopNotifications>()),
      m_mic(services.microphoneUsers ? std::move(services.microphoneUsers) : std::make_unique<LiveMicrophoneUsers>()),
      m_session(m_dateProvider, 1)
{
    m_permissions->refresh();

    m_session.setDelegate(this);
    const QPointer<AppModel> self(this);
    m_session.onStateChange = [self](const SessionState &state) {
        if (self)
            self->sessionStateDidChange(state);
    };
    m_notifier->onAskAnswer = [self](const QString &label, bool record) {
        if (self)
            self->answerAsk(label, record);
    };
    m_mic->isOwnCaptureRunning = [self] { return self && self->m_sessionState.isRecording(); };
    m_mic->onChange = [self] {
        if (self)
            self->evaluateCalls(true);
    };
    m_engine->onFailure = [self](const RecorderError &error) {
        if (self)
            self->handleCaptureFailure(error);
    };

    // Device looks finish off the main thread: what they found changes the
    // access to the chosen devices and the names in the status line.
    for (auto signal : {&DeviceCatalog::camerasChanged, &DeviceCatalog::microphonesChanged,
                        &DeviceCatalog::systemDefaultCameraChanged, &DeviceCatalog::systemDefaultMicrophoneChanged,
                        &DeviceCatalog::accessChanged})
        connect(m_devices, signal, this, [this] {
            m_permissions->refresh();
            refreshStatusLine();
        });
    for (auto signal : {&Settings::preferredVideoDeviceIDChanged, &Settings::preferredAudioDeviceIDChanged})
        connect(m_settings, signal, m_permissions, &PermissionsModel::refresh);

    m_pollTimer.setInterval(pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &AppModel::poll);
    m_tickTimer.setInterval(tickIntervalMs);
    connect(&m_tickTimer, &QTimer::timeout, this, [this] { evaluateCalls(false); });

    m_folder.createIfNeeded(*m_fileSystem);
    refreshFolderSize();
    refreshStatusLine();
}

AppModel::~AppModel()
{
    // Members are torn down before the QObject base clears the guards the
    // callbacks hold, so cut them first: nothing may call into a model that
    // is half gone.
    m_session.onStateChange = nullptr;
    m_engine->onFailure = nullptr;
    m_mic->onChange = nullptr;
    m_mic->isOwnCaptureRunning = nullptr;
    m_notifier->onAskAnswer = nullptr;
}

// MARK: detection loop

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
    if (state.kind() == SessionState::Kind::idle) {
        m_failureCountByRoom.clear();
        m_blockedCameraIDs.clear();
        m_blockedMicrophoneIDs.clear();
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

void AppModel::post(const QString &body)
{
    m_notifier->post(notificationTitle, body);
}

QTimeZone AppModel::timeZone() const
{
    return QTimeZone::systemTimeZone();
}

void AppModel::remuxInBackground(const QString &movPath, const QString &mp4Path,
                                 std::function<void(std::optional<RecorderError>)> done)
{
    // A model destroyed meanwhile drops the result: the continuation is tied
    // to it.
    QtConcurrent::run(m_remux, movPath, mp4Path).then(this, std::move(done));
}

void AppModel::writeSidecar(const Sidecar &sidecar, const QString &baseName)
{
    // A failed write never ends or blocks a recording.
    SidecarStore::write(sidecar, m_folder.sidecarURL(baseName), timeZone());
}

// MARK: menu actions

void AppModel::recordNowFromMenu()
{
    if (m_sessionState.isRecording())
        return;
    m_lastMicSnapshot = m_mic->snapshot();
    if (const std::optional<CallDetectorEvent> event = m_callDetector.manualStart())
        handleDetectorEvents({*event});
    tellSession();
    refreshStatusLine();
}

void AppModel::setAutoRecord(const QString &familyID, bool enabled)
{
    QSet<QString> families = m_settings->disabledCallFamilies();
    if (enabled)
        families.remove(familyID);
    else
        families.insert(familyID);
    m_settings->setDisabledCallFamilies(families);
}

void AppModel::openRecordingsFolder()
{
    m_folder.createIfNeeded(*m_fileSystem);
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_folder.root));
}

// MARK: texts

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
    const QString line =
        statusLine(state, elapsed, camera, microphone, currentCallName(), m_pendingAskLabel.has_value());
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
    return (wasExplicit ? QStringLiteral("Preferred") : QStringLiteral("System default")) + u' ' + kind +
           QStringLiteral(" was unavailable; used ") + used + QStringLiteral(" instead.");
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
