#pragma once

#include <QDBusConnection>

#include <optional>

// Whether the desktop shows tray icons, found the way the recorder finds it
// when it starts: a StatusNotifier host registered with the session bus's
// watcher, or an XEmbed tray owning the X screen's "_NET_SYSTEM_TRAY_S<n>"
// selection. Before the recorder runs (or when it doesn't say where it is)
// this is what tells whether it will live in the tray or in its own window.
class DesktopTray
{
public:
    // No bus: only an XEmbed tray can answer.
    explicit DesktopTray(std::optional<QDBusConnection> bus);

    // Blocks on the bus and the X server: asked off the main thread.
    bool shows() const;

private:
    bool statusNotifierHost() const;
    static bool xembedTray();

    std::optional<QDBusConnection> m_bus;
};
