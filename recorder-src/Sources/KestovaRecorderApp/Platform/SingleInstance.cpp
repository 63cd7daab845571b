#include "Platform/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "com.veltrano.kestovarecorder.instance")

// Opens `path` without following a link at its end; -1 with errno set on
// failure.
int openLockFile(const QString &path, int flags)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int lockNonBlocking(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QString runtimeFolder)
    : m_bus(std::move(bus)), m_runtimeFolder(std::move(runtimeFolder))
{
}

SingleInstance::~SingleInstance()
{
    if (!m_ownedName.isEmpty() && m_bus.isConnected())
        m_bus.interface()->unregisterService(m_ownedName);
    if (m_lockFd >= 0)
        ::close(m_lockFd); // closing the only descriptor releases the flock
}

SingleInstance::Claim SingleInstance::claim(const QString &ownId, const QStringList &sameAppIds)
{
    if (m_bus.isConnected() && m_bus.interface())
        return claimOnBus(ownId, sameAppIds);
    return claimLockFile(ownId, sameAppIds);
}

SingleInstance::Claim SingleInstance::claimOnBus(const QString &ownId, const QStringList &sameAppIds)
{
    QDBusConnectionInterface *bus = m_bus.interface();
    for (const QString &id : sameAppIds) {
        if (id == ownId)
            continue;
        const QDBusReply<bool> owned = bus->isServiceRegistered(id);
        if (owned.isValid() && owned.value())
            return Claim::alreadyRunning;
    }
    // Asking for the name, not looking first, is what settles a race of two
    // starting processes: the bus hands it to exactly one of them.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
        ownId, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        qCWarning(lcInstance) << "Cannot own the bus name" << ownId << "-" << reply.error().message()
                              << "- using the lock file";
        return claimLockFile(ownId, sameAppIds);
    }
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return Claim::alreadyRunning;
    m_ownedName = ownId;
    return Claim::first;
}

SingleInstance::Claim SingleInstance::claimLockFile(const QString &ownId, const QStringList &sameAppIds)
{
    if (m_runtimeFolder.isEmpty()) {
        qCWarning(lcInstance) << "No session bus and no runtime folder: cannot tell whether the recorder runs";
        return Claim::first;
    }
    for (const QString &id : sameAppIds) {
        if (id == ownId)
            continue;
        // A missing file means no such program has run; a held lock means it
        // runs now. The probe takes a shared lock and gives it back at once.
        const int fd = openLockFile(lockPath(id), O_RDONLY);
        if (fd < 0)
            continue;
        const bool held = lockNonBlocking(fd, LOCK_SH) < 0 && errno == EWOULDBLOCK;
        ::close(fd);
        if (held)
            return Claim::alreadyRunning;
    }
    const int fd = openLockFile(lockPath(ownId), O_RDWR | O_CREAT);
    if (fd < 0) {
        qCWarning(lcInstance) << "Cannot open" << lockPath(ownId) << "-" << qt_error_string(errno);
        return Claim::first;
    }
    if (lockNonBlocking(fd, LOCK_EX) < 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Claim::alreadyRunning;
        qCWarning(lcInstance) << "Cannot lock" << lockPath(ownId) << "-" << qt_error_string(error);
        return Claim::first;
    }
    m_lockFd = fd;
    return Claim::first;
}

QString SingleInstance::lockPath(const QString &id) const
{
    return m_runtimeFolder + u'/' + id + QStringLiteral(".lock");
}
