#pragma once

#include "CaptureDeviceInfo.h"
#include "Platform/PulseMainLoop.h"

#include <QtCore/QFileSystemWatcher>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <optional>

// The live lists of the cameras and microphones a recording may use, with the
// ones the system prefers. Cameras are the V4L2 capture nodes; microphones
// the sound server's sources that are not monitors; with stand-in devices
// enabled, the generated ones come first and are the defaults. Desk-view
// cameras are never listed. Main thread only.
class DeviceCatalog : public QObject
{
    Q_OBJECT

public:
    // Fills the lists once, then follows device changes: new or removed
    // nodes in /dev and the sound server's source and server events.
    explicit DeviceCatalog(QObject *parent = nullptr);
    ~DeviceCatalog() override;

    const QList<CaptureDeviceInfo> &cameras() const { return m_cameras; }
    const QList<CaptureDeviceInfo> &microphones() const { return m_microphones; }
    const std::optional<CaptureDeviceInfo> &systemDefaultCamera() const { return m_systemDefaultCamera; }
    const std::optional<CaptureDeviceInfo> &systemDefaultMicrophone() const { return m_systemDefaultMicrophone; }

    // Rediscovers everything and announces each value that changed, in the
    // order cameras, microphones, default camera, default microphone.
    // Synchronous (a round trip to the local sound server), never fails.
    void refresh();

Q_SIGNALS:
    void camerasChanged();
    void microphonesChanged();
    void systemDefaultCameraChanged();
    void systemDefaultMicrophoneChanged();

private:
    void followSoundServer();

    QList<CaptureDeviceInfo> m_cameras;
    QList<CaptureDeviceInfo> m_microphones;
    std::optional<CaptureDeviceInfo> m_systemDefaultCamera;
    std::optional<CaptureDeviceInfo> m_systemDefaultMicrophone;

    QFileSystemWatcher m_devWatcher;
    // Coalesces a burst of device events into one refresh.
    QTimer m_changeTimer;
    PulseMainLoop m_pulse;
    bool m_subscribed = false;
};
