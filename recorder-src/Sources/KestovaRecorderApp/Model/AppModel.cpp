// The recorder's model: its services, its set-up and tear-down, what the
// recording jobs ask of it, and the menu's actions. The detection loop and
// the texts the menu shows are in files of their own.

#include "Model/AppModel.h"

#include "Capture/CaptureEngine.h"
#include "Capture/DeviceCatalog.h"
#include "Capture/Remuxer.h"
#include "Model/PermissionsModel.h"
#include "Model/Settings.h"
#include "Platform/AppInfo.h"
#include "Platform/LaunchAtLogin.h"
#include "Platform/MicrophoneUsers.h"
#include "Platform/UserNotifications.h"
#include "SidecarStore.h"
#include "UserDefaults.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString notificationTitle = QStringLiteral("Kestova Recorder");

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
    // A call waiting for room on the disk records nothing meanwhile.
    m_mic->isOwnCaptureRunning = [self] { return self && self->m_sessionState.isRecording() && !self->m_roomWait; };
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
    // The folder's size follows the recording's file as it grows; no
    // folder event tells of a file written to.
    connect(&m_tickTimer, &QTimer::timeout, this, [this] {
        evaluateCalls(false);
        if (m_sessionState.isRecording())
            refreshFolderSize();
    });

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

AppModel::Writing AppModel::writing() const
{
    Writing now;
    if (m_currentBaseName)
        now.baseNames.append(*m_currentBaseName);
    // An interrupted recording is written until the repair has converted it.
    if (m_repairingBaseName && !now.baseNames.contains(*m_repairingBaseName))
        now.baseNames.append(*m_repairingBaseName);
    QSet<QString> waiting;
    for (const UnfinishedPart &part : m_unfinishedParts)
        waiting.insert(part.baseName);
    for (const QString &baseName : m_finishingBaseNames) {
        if (!waiting.contains(baseName) && !now.baseNames.contains(baseName))
            now.baseNames.append(baseName);
    }
    now.baseNames.sort();
    if (m_roomWait && m_sessionState.isRecording())
        now.pausedAfter = m_roomWait->previousBaseName;
    return now;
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

bool AppModel::writeSidecar(const Sidecar &sidecar, const QString &baseName)
{
    // A failed write never ends or blocks a recording.
    return !SidecarStore::write(sidecar, m_folder.sidecarURL(baseName), timeZone());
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
