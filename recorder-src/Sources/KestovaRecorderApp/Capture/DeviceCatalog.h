#pragma once

#include "CaptureDeviceInfo.h"
#include "Platform/PulseSources.h"
#include "SetupChecklist.h"

#include <QtCore/QFileSystemWatcher>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <optional>

// What one look at the machine's devices found.
struct DeviceDiscovery
{
    QList<CaptureDeviceInfo> cameras = {};
    // A video node exists that this user may not open.
    bool cameraNodesRefused = false;
    PulseSources::SoundServer soundServer = PulseSources::SoundServer::running;
    // None when the sound server did not answer: the microphones are then
    // not known, and the last ones found stay.
    std::optional<QList<CaptureDeviceInfo>> microphones = QList<CaptureDeviceInfo>();
    QString defaultMicrophoneId = {};
    // Microphones whose sound server refused to let this program record.
    QSet<QString> refusedMicrophoneIDs = {};

    friend bool operator==(const DeviceDiscovery &, const DeviceDiscovery &) = default;
};

// The live lists of the cameras and microphones a recording may use, with the
// ones the system prefers, and whether the ones a recording would use may be
// opened. Cameras are the V4L2 capture nodes; microphones the sound server's
// sources that are not monitors; with stand-in devices enabled, the
// generated ones come first and are the defaults. Desk-view cameras are
// never listed.
//
// The catalogue lives on the main thread; every look at the devices runs on
// a worker thread of its own, so a sound server that hangs never stalls the
// main thread (its questions are bounded, and an unanswered look keeps what
// was known).
class DeviceCatalog : public QObject
{
    Q_OBJECT

public:
    // One look at the devices; runs on the catalogue's worker thread.
    using Discover = std::function<DeviceDiscovery()>;

    // This machine's devices: looks once at once, then follows device
    // changes (new or removed nodes in /dev, the sound server's source and
    // server events).
    explicit DeviceCatalog(QObject *parent = nullptr);
    // Devices as `discover` finds them; looks once at once.
    explicit DeviceCatalog(Discover discover, QObject *parent = nullptr);
    ~DeviceCatalog() override;

    const QList<CaptureDeviceInfo> &cameras() const { return m_cameras; }
    const QList<CaptureDeviceInfo> &microphones() const { return m_microphones; }
    const std::optional<CaptureDeviceInfo> &systemDefaultCamera() const { return m_systemDefaultCamera; }
    const std::optional<CaptureDeviceInfo> &systemDefaultMicrophone() const { return m_systemDefaultMicrophone; }

    // Looks again off the main thread and then announces each value that
    // changed, in the order cameras, microphones, default camera, default
    // microphone, access. `then`, when given, runs on the main thread once a
    // look that began after this call has been published. Never fails.
    void refresh(std::function<void()> then = {});
    // True until the first look has been published.
    bool isLooking() const { return !m_published; }

    // Access to `chosen`, the camera a recording would use (none: no camera
    // resolved): granted for a listed camera; without one, denied when a
    // video node refused this user, else not found. Unknown before the
    // first look.
    DeviceAccess cameraAccess(const std::optional<CaptureDeviceInfo> &chosen) const;
    // Access to `chosen`, the microphone a recording would use: denied when
    // its server refused a record stream, else granted; without one, no
    // sound server, unknown (no answer) or not found.
    DeviceAccess microphoneAccess(const std::optional<CaptureDeviceInfo> &chosen) const;

Q_SIGNALS:
    void camerasChanged();
    void microphonesChanged();
    void systemDefaultCameraChanged();
    void systemDefaultMicrophoneChanged();
    // What cameraAccess() or microphoneAccess() answer may have changed.
    void accessChanged();

private:
    void startLook();
    void publish(const DeviceDiscovery &found);

    Discover m_discover;
    // Stops the live discovery's event subscription; null otherwise.
    std::function<void()> m_stopFollowing;

    QList<CaptureDeviceInfo> m_cameras;
    QList<CaptureDeviceInfo> m_microphones;
    std::optional<CaptureDeviceInfo> m_systemDefaultCamera;
    std::optional<CaptureDeviceInfo> m_systemDefaultMicrophone;
    bool m_cameraNodesRefused = false;
    PulseSources::SoundServer m_soundServer = PulseSources::SoundServer::running;
    QSet<QString> m_refusedMicrophoneIDs;
    bool m_published = false;

    // One thread: looks never overlap.
    QThreadPool m_worker;
    bool m_looking = false;
    bool m_lookAgain = false;
    // Waiting for the next look to be published.
    QList<std::function<void()>> m_waiting;

    QFileSystemWatcher m_devWatcher;
    // Coalesces a burst of device events into one refresh.
    QTimer m_changeTimer;
};
