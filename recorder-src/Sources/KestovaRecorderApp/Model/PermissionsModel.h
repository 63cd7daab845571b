#pragma once

#include "Platform/PermissionProbes.h"
#include "SetupChecklist.h"

#include <QObject>

// The recorder's access to the camera and the microphone a recording would
// use, unknown until the first refresh(), and whether set-up needs the
// user's attention. Main thread only.
class PermissionsModel : public QObject
{
    Q_OBJECT

public:
    explicit PermissionsModel(PermissionProbes probes, QObject *parent = nullptr);

    DeviceAccess cameraAccess() const { return m_cameraAccess; }
    DeviceAccess microphoneAccess() const { return m_microphoneAccess; }
    bool cameraAuthorized() const { return m_cameraAccess == DeviceAccess::granted; }
    bool microphoneAuthorized() const { return m_microphoneAccess == DeviceAccess::granted; }
    // Browser window titles can be read right now (asked at every call).
    bool windowTitlesAllowed() const;

    // Asks the probes again; an unknown answer keeps the last one.
    void refresh();
    // The launch step that asks for access. Without a consent prompt on
    // this platform it checks again: refresh().
    void requestCameraAndMicrophone();
    // True when the set-up checklist has a fix for the camera or the
    // microphone (denied, or no sound server); a missing device and window
    // titles never count.
    bool hasProblem() const;
    // The checklist as it stands now.
    SetupChecklist::Permissions checklistPermissions() const;

Q_SIGNALS:
    void changed();

private:
    PermissionProbes m_probes;
    DeviceAccess m_cameraAccess = DeviceAccess::unknown;
    DeviceAccess m_microphoneAccess = DeviceAccess::unknown;
};
