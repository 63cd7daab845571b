#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The recorder's login item: the XDG autostart entry
// "<XDG_CONFIG_HOME>/autostart/com.veltrano.kestovarecorder.desktop" that
// starts the recorder's executable at login. The recorder's own "Launch at
// Login" switch and the content program's keep-alive (where the session has
// no systemd user manager) write this one file, with this one text.
namespace KVSupport::RecorderLoginItem {

// Where the entry lives under a config folder.
QString entryPath(const QString &configHome);

// The entry's text for an executable (its Exec line quoted per the
// desktop-entry rules, so blanks or quotes in the path cannot split it).
QByteArray entryText(const QString &executablePath);

// Whether an entry's text leaves it on: desktops switch an entry off in
// place ("Hidden=true", "X-GNOME-Autostart-enabled=false").
bool isSwitchedOn(const QByteArray &text);

// Writes the entry for `executablePath` (an ordinary atomic write: the
// autostart folder is the desktop's, shared with other programs), or
// removes it; the error's text when that failed.
std::optional<QString> write(const QString &configHome, const QString &executablePath);
std::optional<QString> remove(const QString &configHome);

} // namespace KVSupport::RecorderLoginItem
