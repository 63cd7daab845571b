#pragma once

#include <QString>
#include <QStringList>

#include <variant>

// Starts a program that must outlive its starter: the update helper that
// waits for the program to quit, and the program the helper reopens. A
// program started by D-Bus activation may sit in a systemd unit whose
// remaining processes are ended with it, so the program goes into a
// transient unit of its own ("systemd-run --user --collect", with the
// caller's environment) when the user's service manager takes it, and is
// otherwise started in a new session (setsid) with its standard input and
// output on /dev/null. The caller's environment is the user's
// (KVSupport::UserEnvironment): not what the caller set for itself alone.
namespace DetachedLaunch {

enum class Way { TransientUnit, NewSession };

// `program` is an absolute path. How it was started, or the reason when it
// can't be.
std::variant<Way, QString> start(const QString &program, const QStringList &arguments, const QString &description);

} // namespace DetachedLaunch
