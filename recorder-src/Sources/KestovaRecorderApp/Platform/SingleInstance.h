#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

// Makes sure only one recorder runs per user session. With a session bus the
// running recorder owns its application id as a D-Bus name; a process that
// finds that name, or any other id of the same program, owned by a live
// process is the second one. Without a session bus the running recorder holds
// an exclusive flock(2) on "<id>.lock" in the runtime folder instead.
//
// Typical use, before anything visible is built:
//   SingleInstance instance(QDBusConnection::sessionBus(),
//                           QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
//   if (instance.claim(ownId, AppInfo::sameAppBundleIdentifiers(ownId)) == SingleInstance::Claim::alreadyRunning)
//       return 0;
// The name or lock stays held for the object's life; a process that ends
// releases both by itself.
class SingleInstance final
{
public:
    enum class Claim { first, alreadyRunning };

    SingleInstance(QDBusConnection bus, QString runtimeFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Claims `ownId` for this process unless one of `sameAppIds` (which may
    // include `ownId`) is held by another process. When neither the bus nor
    // the runtime folder can be used the program is let run (a recorder that
    // does not start is worse than two), with a warning in the log.
    Claim claim(const QString &ownId, const QStringList &sameAppIds);

private:
    Claim claimOnBus(const QString &ownId, const QStringList &sameAppIds);
    Claim claimLockFile(const QString &ownId, const QStringList &sameAppIds);
    QString lockPath(const QString &id) const;

    QDBusConnection m_bus;
    QString m_runtimeFolder;
    QString m_ownedName; // the D-Bus name held, if any
    int m_lockFd = -1;   // the locked file's descriptor, if any
};
