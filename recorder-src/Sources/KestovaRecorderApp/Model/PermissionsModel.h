#pragma once

#include "Platform/PermissionProbes.h"

#include <QObject>

// The recorder's camera and microphone access as two flags, both false until
// the first refresh(), and whether set-up needs the user's attention.
// Main thread only.
class PermissionsModel : public QObject
{
    Q_OBJECT

public:
    explicit PermissionsModel(PermissionProbes probes = PermissionProbes::system(), QObject *parent = nullptr);

    bool cameraAuthorized() const { return m_cameraAuthorized; }
    bool microphoneAuthorized() const { return m_microphoneAuthorized; }
    // Browser window titles can be read right now (asked at every call).
    bool windowTitlesAllowed() const;

    // Checks camera and microphone access again and sets both flags.
    void refresh();
    // The launch step that asks for access. Without a consent prompt on
    // this platform it checks again: refresh().
    void requestCameraAndMicrophone();
    // True when the set-up checklist has a fix for the camera or the
    // microphone; window titles never count.
    bool hasProblem() const;

Q_SIGNALS:
    void changed();

private:
    PermissionProbes m_probes;
    bool m_cameraAuthorized = false;
    bool m_microphoneAuthorized = false;
};
