#pragma once

#include <QString>

#include <optional>

// A way an earlier version had a recorder started with the session, which
// must go: a systemd user unit in the user's unit folder, or an XDG autostart
// entry. Usable from any thread.
class OlderRegistration
{
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    // "<unitFolder>/<name>.service", stopped and disabled through `systemctl`.
    static OlderRegistration userUnit(const QString &unitFolder, const QString &name, const QString &systemctl);
    // "<autostartFolder>/<desktopId>.desktop".
    static OlderRegistration autostartEntry(const QString &autostartFolder, const QString &desktopId);

    QString path() const { return m_path; }
    // `enabled` while its file is there, else `notRegistered`.
    Status status() const;
    bool isRegistered() const;
    // Stops and disables a unit (the tool's answer is not needed: the unit
    // may not be loaded at all), then removes its file and every link to it
    // in the unit folder's ".wants" folders. None on success, else the
    // system's words for what could not be removed.
    std::optional<QString> unregister() const;

private:
    OlderRegistration(QString path, QString systemctl) : m_path(std::move(path)), m_systemctl(std::move(systemctl)) {}

    QString m_path;
    QString m_systemctl; // empty for an autostart entry
};
