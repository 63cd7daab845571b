#pragma once

#include <QDBusConnection>

class QObject;

// The desktop's "reduce motion" wish. Linux desktops keep it as GNOME's
// org.gnome.desktop.interface enable-animations (false = reduce motion),
// published through the XDG desktop portal's Settings interface; without a
// portal the gsettings tool is asked. A desktop that has no such setting
// means motion is fine.
namespace ReduceMotion {

bool isOn(const QDBusConnection &bus = QDBusConnection::sessionBus());

// Calls `slot` (a slot without arguments, as SLOT() gives it) of `receiver`
// whenever the portal reports a changed desktop setting, so the receiver can
// read isOn() again. Without a portal nothing is ever called.
void watch(QObject *receiver, const char *slot, const QDBusConnection &bus = QDBusConnection::sessionBus());

} // namespace ReduceMotion
