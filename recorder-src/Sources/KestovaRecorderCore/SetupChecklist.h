#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the recorder may do with the camera or the microphone it would use.
enum class DeviceAccess {
    // Not known yet, or the sound server gave no answer in time.
    unknown,
    granted,
    // There is no such device: recordings go on without it.
    notFound,
    // The device exists but may not be opened (a locked camera node, a sound
    // server that refuses to record).
    denied,
    // Microphones only: no sound server runs for this user.
    noSoundServer,
};

// One row of the recorder's set-up checklist.
struct SetupItem
{
    QString id;
    QString title;
    // How to grant the permission; present exactly when it is missing.
    std::optional<QString> fix;
    // Neither granted nor missing: there is no such device, or its state is
    // not known yet. Such a row asks nothing of the user.
    bool neutral = false;

    friend bool operator==(const SetupItem &, const SetupItem &) = default;
};

// The recorder's three-row permission checklist, shown by the menu and the
// first-run window.
namespace SetupChecklist {

struct Permissions
{
    DeviceAccess camera = DeviceAccess::unknown;
    DeviceAccess microphone = DeviceAccess::unknown;
    // Browser window titles can be read (an X11 session).
    bool windowTitlesAllowed = false;
};

// "camera", "microphone", "windowTitles", in this order.
QList<SetupItem> items(const Permissions &permissions);

} // namespace SetupChecklist
