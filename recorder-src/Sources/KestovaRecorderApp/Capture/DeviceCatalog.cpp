#include "Capture/DeviceCatalog.h"

#include "Capture/StandInDevices.h"
#include "DeviceSelection.h"
#include "Platform/PulseSources.h"
#include "Platform/V4l2Cameras.h"

namespace {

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

} // namespace

DeviceCatalog::DeviceCatalog(QObject *parent) : QObject(parent), m_pulse(QByteArrayLiteral("Kestova Recorder devices"))
{
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(100);
    connect(&m_changeTimer, &QTimer::timeout, this, &DeviceCatalog::refresh);
    refresh();
    // A camera plugged in or out adds or removes its /dev/video node.
    m_devWatcher.addPath(QStringLiteral("/dev"));
    connect(&m_devWatcher, &QFileSystemWatcher::directoryChanged, &m_changeTimer, qOverload<>(&QTimer::start));
}

DeviceCatalog::~DeviceCatalog()
{
    // After this the loop thread calls nothing of ours any more.
    m_pulse.unsubscribe();
}

void DeviceCatalog::followSoundServer()
{
    if (m_subscribed)
        return;
    // Runs on the sound server's loop thread: hand the event to the main
    // thread, where a queued call to a destroyed catalogue is dropped.
    m_subscribed = m_pulse.subscribe(
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
        [this](pa_subscription_event_type_t, uint32_t) {
            QMetaObject::invokeMethod(&m_changeTimer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
        });
}

void DeviceCatalog::refresh()
{
    followSoundServer();
    const PulseSources::Snapshot sound = PulseSources::query(m_pulse);
    // A server that went away and came back needs its subscription again.
    if (sound.microphones.isEmpty() && sound.defaultSourceName.isEmpty())
        m_subscribed = false;

    QList<CaptureDeviceInfo> cameras = V4l2Cameras::discover();
    QList<CaptureDeviceInfo> microphones = sound.microphones;
    QString defaultMicrophoneId = sound.defaultSourceName;
    if (StandInDevices::enabled()) {
        cameras = StandInDevices::cameras() + cameras;
        microphones = StandInDevices::microphones() + microphones;
        defaultMicrophoneId = StandInDevices::microphones().constFirst().uniqueID;
    }
    cameras = DeviceSelection::selectable(cameras);
    microphones = DeviceSelection::selectable(microphones);

    // Linux has no system camera of choice: the first camera is the default.
    std::optional<CaptureDeviceInfo> defaultCamera;
    if (!cameras.isEmpty())
        defaultCamera = cameras.constFirst();
    std::optional<CaptureDeviceInfo> defaultMicrophone = firstWithId(microphones, defaultMicrophoneId);

    const bool camerasChanged = assign(m_cameras, std::move(cameras));
    const bool microphonesChanged = assign(m_microphones, std::move(microphones));
    const bool defaultCameraChanged = assign(m_systemDefaultCamera, std::move(defaultCamera));
    const bool defaultMicrophoneChanged = assign(m_systemDefaultMicrophone, std::move(defaultMicrophone));
    if (camerasChanged)
        Q_EMIT this->camerasChanged();
    if (microphonesChanged)
        Q_EMIT this->microphonesChanged();
    if (defaultCameraChanged)
        Q_EMIT systemDefaultCameraChanged();
    if (defaultMicrophoneChanged)
        Q_EMIT systemDefaultMicrophoneChanged();
}
