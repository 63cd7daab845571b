#include "DeviceSelection.h"

#include <algorithm>

namespace DeviceSelection {

namespace {

std::optional<CaptureDeviceInfo> findByID(const QList<CaptureDeviceInfo> &devices, const QString &uniqueID)
{
    const auto found = std::find_if(devices.cbegin(), devices.cend(), [&uniqueID](const CaptureDeviceInfo &device) {
        return device.uniqueID == uniqueID;
    });
    if (found == devices.cend())
        return std::nullopt;
    return *found;
}

} // namespace

bool isDeskView(const QString &name)
{
    return name.contains(u"desk view", Qt::CaseInsensitive);
}

QList<CaptureDeviceInfo> selectable(const QList<CaptureDeviceInfo> &devices)
{
    QList<CaptureDeviceInfo> result;
    std::copy_if(devices.cbegin(), devices.cend(), std::back_inserter(result),
                 [](const CaptureDeviceInfo &device) { return !isDeskView(device.localizedName); });
    return result;
}

DeviceResolution resolve(const std::optional<QString> &preferredUniqueID,
                         const std::optional<QString> &systemDefaultUniqueID, const QList<CaptureDeviceInfo> &among)
{
    const QList<CaptureDeviceInfo> candidates = selectable(among);
    if (preferredUniqueID) {
        if (auto preferred = findByID(candidates, *preferredUniqueID))
            return DeviceResolution{.device = preferred, .fallbackUsed = false};
    }
    if (systemDefaultUniqueID) {
        if (auto systemDefault = findByID(candidates, *systemDefaultUniqueID))
            return DeviceResolution{.device = systemDefault, .fallbackUsed = preferredUniqueID.has_value()};
    }
    const bool askedFor = preferredUniqueID.has_value() || systemDefaultUniqueID.has_value();
    const auto builtIn = std::find_if(candidates.cbegin(), candidates.cend(),
                                      [](const CaptureDeviceInfo &device) { return device.isBuiltIn; });
    if (builtIn != candidates.cend())
        return DeviceResolution{.device = *builtIn, .fallbackUsed = askedFor};
    if (!candidates.isEmpty())
        return DeviceResolution{.device = candidates.first(), .fallbackUsed = askedFor};
    return DeviceResolution{.device = std::nullopt, .fallbackUsed = askedFor};
}

} // namespace DeviceSelection
