#include "Model/PermissionsModel.h"

#include "SetupChecklist.h"

#include <utility>

PermissionsModel::PermissionsModel(PermissionProbes probes, QObject *parent)
    : QObject(parent), m_probes(std::move(probes))
{
}

bool PermissionsModel::windowTitlesAllowed() const
{
    return m_probes.windowTitles && m_probes.windowTitles();
}

void PermissionsModel::refresh()
{
    const bool camera = m_probes.camera && m_probes.camera();
    const bool microphone = m_probes.microphone && m_probes.microphone();
    const bool changedState = camera != m_cameraAuthorized || microphone != m_microphoneAuthorized;
    m_cameraAuthorized = camera;
    m_microphoneAuthorized = microphone;
    if (changedState)
        Q_EMIT changed();
}

void PermissionsModel::requestCameraAndMicrophone()
{
    refresh();
}

bool PermissionsModel::hasProblem() const
{
    const QList<SetupItem> items = SetupChecklist::items({.cameraAuthorized = m_cameraAuthorized,
                                                          .microphoneAuthorized = m_microphoneAuthorized,
                                                          .windowTitlesAllowed = windowTitlesAllowed()});
    for (const SetupItem &item : items) {
        if ((item.id == u"camera" || item.id == u"microphone") && item.fix)
            return true;
    }
    return false;
}
