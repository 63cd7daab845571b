#include "Model/PermissionsModel.h"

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
    const auto ask = [](const std::function<DeviceAccess()> &probe, DeviceAccess last) {
        const DeviceAccess answer = probe ? probe() : DeviceAccess::unknown;
        return answer == DeviceAccess::unknown ? last : answer;
    };
    const DeviceAccess camera = ask(m_probes.camera, m_cameraAccess);
    const DeviceAccess microphone = ask(m_probes.microphone, m_microphoneAccess);
    const bool changedState = camera != m_cameraAccess || microphone != m_microphoneAccess;
    m_cameraAccess = camera;
    m_microphoneAccess = microphone;
    if (changedState)
        Q_EMIT changed();
}

void PermissionsModel::requestCameraAndMicrophone()
{
    refresh();
}

SetupChecklist::Permissions PermissionsModel::checklistPermissions() const
{
    return {.camera = m_cameraAccess, .microphone = m_microphoneAccess, .windowTitlesAllowed = windowTitlesAllowed()};
}

bool PermissionsModel::hasProblem() const
{
    for (const SetupItem &item : SetupChecklist::items(checklistPermissions())) {
        if ((item.id == u"camera" || item.id == u"microphone") && item.fix)
            return true;
    }
    return false;
}
