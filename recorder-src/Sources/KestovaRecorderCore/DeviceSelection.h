#pragma once

#include "CaptureDeviceInfo.h"

#include <QList>
#include <QString>

#include <optional>

// The device a recording uses, and whether that is not the one asked for.
struct DeviceResolution
{
    std::optional<CaptureDeviceInfo> device;
    bool fallbackUsed = false;

    friend bool operator==(const DeviceResolution &, const DeviceResolution &) = default;
};

// Which camera or microphone a recording takes: the preferred device, else
// the system default, else the first built-in one, else the first one.
// Desk-view cameras are never chosen.
namespace DeviceSelection {

// True when `name` contains "desk view" in any mix of case.
bool isDeskView(const QString &name);

// `devices` without the desk-view ones, order kept.
QList<CaptureDeviceInfo> selectable(const QList<CaptureDeviceInfo> &devices);

// One kind of device at a time (cameras or microphones).
DeviceResolution resolve(const std::optional<QString> &preferredUniqueID,
                         const std::optional<QString> &systemDefaultUniqueID, const QList<CaptureDeviceInfo> &among);

} // namespace DeviceSelection
