#include "Capture/DeviceCatalog.h"

#include "Capture/StandInDevices.h"
#include "DeviceSelection.h"
#include "Platform/DiagnosticLog.h"
#include "Platform/PulseMainLoop.h"
#include "Platform/V4l2Cameras.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QHash>

namespace {

using PulseSources::SoundServer;

std::optional<CaptureDeviceInfo> firstWithId(const QList<CaptureDeviceInfo> &devices, const QString &uniqueID)
{
    if (uniqueID.isEmpty())
        return std::nullopt;
    for (const CaptureDeviceInfo &device : devices)
        if (device.uniqueID == uniqueID)
            return device;
    return std::nullopt;
}

template <typename T> bool assign(T &field, T value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

QString soundServerText(SoundServer server)
{
    switch (server) {
    case SoundServer::running:
        return QStringLiteral("running");
    case SoundServer::notRunning:
        return QStringLiteral("not running");
    case SoundServer::notAnswering:
        return QStringLiteral("not answering");
    }
    return QString();
}

// This machine's cameras and microphones. look() runs on the catalogue's
// worker thread only; stopFollowing() after the worker has finished.
class LiveDiscovery
{
public:
    // `onChange` runs on the sound server's loop thread for every source or
    // server event; it must only hand the news on.
    explicit LiveDiscovery(std::function<void()> onChange)
        : m_pulse(QByteArrayLiteral("Kestova Recorder devices")), m_onChange(std::move(onChange))
    {
    }

    DeviceDiscovery look()
    {
        const PulseSources::Snapshot sound = PulseSources::query(m_pulse);
        // Follow the server once it answers (a hung one would hold every
        // look up twice); one that went away and comes back needs the
        // subscription again.
        if (sound.server == SoundServer::running && !m_subscribed)
            m_subscribed = m_pulse.subscribe(
                static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
                [this](pa_subscription_event_type_t, uint32_t) { m_onChange(); });
        if (sound.server == SoundServer::notRunning)
            m_subscribed = false;

        const V4l2Cameras::Scan scan = V4l2Cameras::discover();
        DeviceDiscovery found{.cameras = scan.cameras,
                              .cameraNodesRefused = scan.refusedNodes > 0,
                              .soundServer = sound.server,
                              .microphones = sound.microphones,
                              .defaultMicrophoneId = sound.defaultSourceName,
                              .refusedMicrophoneIDs = {}};
        if (sound.server == SoundServer::notAnswering)
            found.microphones.reset();
        else
            found.refusedMicrophoneIDs = refusedAmong(sound.microphones);

        if (StandInDevices::enabled()) {
            found.cameras = StandInDevices::cameras() + found.cameras;
            if (found.microphones)
                found.microphones = StandInDevices::microphones() + *found.microphones;
            found.defaultMicrophoneId = StandInDevices::microphones().constFirst().uniqueID;
        }
        return found;
    }

    void stopFollowing() { m_pulse.unsubscribe(); }

private:
    // The sources whose server refuses to let this program record. A source
    // that accepted once is not asked again (each question opens a stream,
    // which desktop microphone indicators show); one that refused is asked
    // at every look, so a permission granted later is noticed.
    QSet<QString> refusedAmong(const QList<CaptureDeviceInfo> &sources)
    {
        QSet<QString> accepted;
        QSet<QString> refused;
        for (const CaptureDeviceInfo &source : sources) {
            if (m_accepted.contains(source.uniqueID)) {
                accepted.insert(source.uniqueID);
                continue;
            }
            const std::optional<bool> answer = PulseSources::acceptsRecording(m_pulse, source.uniqueID.toUtf8());
            if (answer == true)
                accepted.insert(source.uniqueID);
            else if (answer == false)
                refused.insert(source.uniqueID);
        }
        m_accepted = accepted;
        return refused;
    }

    PulseMainLoop m_pulse;
    std::function<void()> m_onChange;
    bool m_subscribed = false;
    QSet<QString> m_accepted;
};

} // namespace

DeviceCatalog::DeviceCatalog(QObject *parent) : QObject(parent)
{
    m_worker.setMaxThreadCount(1);
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(100);
    connect(&m_changeTimer, &QTimer::timeout, this, [this] { refresh(); });
    auto live = std::make_shared<LiveDiscovery>([timer = &m_changeTimer] {
        QMetaObject::invokeMethod(timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    });
    m_discover = [live] { return live->look(); };
    m_stopFollowing = [live] { live->stopFollowing(); };
    refresh();
    // A camera plugged in or out adds or removes its /dev/video node.
    m_devWatcher.addPath(QStringLiteral("/dev"));
    connect(&m_devWatcher, &QFileSystemWatcher::directoryChanged, &m_changeTimer, qOverload<>(&QTimer::start));
}

DeviceCatalog::DeviceCatalog(Discover discover, QObject *parent) : QObject(parent), m_discover(std::move(discover))
{
    m_worker.setMaxThreadCount(1);
    refresh();
}

DeviceCatalog::~DeviceCatalog()
{
    // A look in progress uses the discovery; each of its questions is
    // bounded in time.
    m_worker.waitForDone();
    // After this the loop thread calls nothing of ours any more.
    if (m_stopFollowing)
        m_stopFollowing();
}

void DeviceCatalog::refresh(std::function<void()> then)
{
    if (then)
        m_waiting.append(std::move(then));
    if (m_looking) {
        m_lookAgain = true;
        return;
    }
    startLook();
}

void DeviceCatalog::startLook()
{
    m_looking = true;
    QList<std::function<void()>> waiting = std::exchange(m_waiting, {});
    QtConcurrent::run(&m_worker, m_discover)
        .then(this, [this, waiting = std::move(waiting)](const DeviceDiscovery &found) {
            m_looking = false;
            publish(found);
            if (std::exchange(m_lookAgain, false))
                startLook();
            for (const std::function<void()> &then : waiting)
                then();
        });
}

void DeviceCatalog::publish(const DeviceDiscovery &found)
{
    QList<CaptureDeviceInfo> cameras = DeviceSelection::selectable(found.cameras);
    // Linux has no system camera of choice: the first camera is the default.
    std::optional<CaptureDeviceInfo> defaultCamera;
    if (!cameras.isEmpty())
        defaultCamera = cameras.constFirst();
    // Microphones the server did not answer for stay as they were.
    QList<CaptureDeviceInfo> microphones = m_microphones;
    std::optional<CaptureDeviceInfo> defaultMicrophone = m_systemDefaultMicrophone;
    QSet<QString> refused = m_refusedMicrophoneIDs;
    if (found.microphones) {
        microphones = DeviceSelection::selectable(*found.microphones);
        defaultMicrophone = firstWithId(microphones, found.defaultMicrophoneId);
        refused = found.refusedMicrophoneIDs;
    }

    const bool camerasChanged = assign(m_cameras, std::move(cameras));
    const bool microphonesChanged = assign(m_microphones, std::move(microphones));
    const bool defaultCameraChanged = assign(m_systemDefaultCamera, std::move(defaultCamera));
    const bool defaultMicrophoneChanged = assign(m_systemDefaultMicrophone, std::move(defaultMicrophone));
    bool accessChanged = !std::exchange(m_published, true);
    accessChanged = assign(m_cameraNodesRefused, found.cameraNodesRefused) || accessChanged;
    if (assign(m_soundServer, found.soundServer)) {
        accessChanged = true;
        DiagnosticLog::shared().log(QStringLiteral("sound server: ") + soundServerText(m_soundServer));
    }
    accessChanged = assign(m_refusedMicrophoneIDs, std::move(refused)) || accessChanged;
    if (camerasChanged)
        Q_EMIT this->camerasChanged();
    if (microphonesChanged)
        Q_EMIT this->microphonesChanged();
    if (defaultCameraChanged)
        Q_EMIT systemDefaultCameraChanged();
    if (defaultMicrophoneChanged)
        Q_EMIT systemDefaultMicrophoneChanged();
    if (accessChanged)
        Q_EMIT this->accessChanged();
}

DeviceAccess DeviceCatalog::cameraAccess(const std::optional<CaptureDeviceInfo> &chosen) const
{
    if (!m_published)
        return DeviceAccess::unknown;
    if (chosen)
        return DeviceAccess::granted;
    return m_cameraNodesRefused ? DeviceAccess::denied : DeviceAccess::notFound;
}

DeviceAccess DeviceCatalog::microphoneAccess(const std::optional<CaptureDeviceInfo> &chosen) const
{
    if (!m_published)
        return DeviceAccess::unknown;
    if (chosen)
        return m_refusedMicrophoneIDs.contains(chosen->uniqueID) ? DeviceAccess::denied : DeviceAccess::granted;
    switch (m_soundServer) {
    case SoundServer::notRunning:
        return DeviceAccess::noSoundServer;
    case SoundServer::notAnswering:
        return DeviceAccess::unknown;
    case SoundServer::running:
        break;
    }
    return DeviceAccess::notFound;
}
