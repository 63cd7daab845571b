#pragma once

#include <QList>
#include <QString>

#include <optional>

// One row of the recorder's set-up checklist.
struct SetupItem
{
    QString id;
    QString title;
    // How to grant the permission; present exactly when it is missing.
    std::optional<QString> fix;

    friend bool operator==(const SetupItem &, const SetupItem &) = default;
};

// The recorder's three-row permission checklist, shown by the menu and the
// first-run window.
namespace SetupChecklist {

struct Permissions
{
    bool cameraAuthorized = false;
    bool microphoneAuthorized = false;
    // Browser window titles can be read (an X11 session).
    bool windowTitlesAllowed = false;
};

// "camera", "microphone", "windowTitles", in this order.
QList<SetupItem> items(const Permissions &permissions);

} // namespace SetupChecklist
