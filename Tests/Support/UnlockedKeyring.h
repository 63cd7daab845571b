#pragma once

#include "WaitFor.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QProcessEnvironment>

// Starts gnome-keyring-daemon (its Secret Service only) on the session bus
// that `environment` names, unlocked with `password`: with an empty one the
// daemon makes no login keyring and asks a prompter that can't run in a
// test. True once `bus` (a connection to that session bus) sees the
// service. The daemon leaves with its bus.
inline bool startUnlockedKeyring(const QProcessEnvironment &environment, const QDBusConnection &bus,
                                 const QByteArray &password)
{
    QProcess daemon;
    daemon.setProcessEnvironment(environment);
    daemon.setStandardOutputFile(QProcess::nullDevice());
    daemon.start(QStringLiteral("gnome-keyring-daemon"),
                 {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!daemon.waitForStarted(30000))
        return false;
    daemon.write(password);
    daemon.closeWriteChannel();
    if (!daemon.waitForFinished(60000))
        return false;
    return waitFor([&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
                   60000);
}
