#include "App/ApplicationService.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QLoggingCategory>
#include <QVariantMap>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "kestova.instance")

QString interfaceName()
{
    return QStringLiteral("org.freedesktop.Application");
}

} // namespace

// org.freedesktop.Application: every way in brings the window forward.
class ApplicationAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(ApplicationService *service) : QDBusAbstractAdaptor(service), m_service(service) {}

public Q_SLOTS:
    void Activate(const QVariantMap & /*platformData*/) { Q_EMIT m_service->activated(); }
    void Open(const QStringList & /*uris*/, const QVariantMap & /*platformData*/) { Q_EMIT m_service->activated(); }
    void ActivateAction(const QString & /*action*/, const QVariantList & /*parameter*/,
                        const QVariantMap & /*platformData*/)
    {
        Q_EMIT m_service->activated();
    }

private:
    ApplicationService *m_service;
};

ApplicationService::ApplicationService(QDBusConnection bus, QString runtimeFolder, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_runtimeFolder(std::move(runtimeFolder))
{
}

ApplicationService::~ApplicationService()
{
    if (m_ownsName)
        m_bus.interface()->unregisterService(QString::fromUtf16(applicationId));
    if (m_exported)
        m_bus.unregisterObject(QString::fromUtf16(objectPath));
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

ApplicationService::Claim ApplicationService::claim()
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return claimLockFile();

    new ApplicationAdaptor(this);
    m_exported = m_bus.registerObject(QString::fromUtf16(objectPath), this);
    // Asking for the name, not looking first, settles a race of two starts:
    // the bus gives it to exactly one of them.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
        QString::fromUtf16(applicationId), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_ownsName = true;
        return Claim::first;
    }
    if (m_exported) {
        m_bus.unregisterObject(QString::fromUtf16(objectPath));
        m_exported = false;
    }
    if (!reply.isValid()) {
        qCWarning(lcInstance) << "Cannot own the bus name:" << reply.error().message() << "- using the lock file";
        return claimLockFile();
    }
    return Claim::alreadyRunning;
}

ApplicationService::Claim ApplicationService::claimLockFile()
{
    if (m_runtimeFolder.isEmpty()) {
        qCWarning(lcInstance) << "No session bus and no runtime folder: cannot tell whether Kestova runs";
        return Claim::first;
    }
    const QString path = m_runtimeFolder + u'/' + QString::fromUtf16(applicationId) + QStringLiteral(".lock");
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        qCWarning(lcInstance) << "Cannot open" << path << "-" << qt_error_string(errno);
        return Claim::first;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Claim::alreadyRunning;
        qCWarning(lcInstance) << "Cannot lock" << path << "-" << qt_error_string(error);
        return Claim::first;
    }
    m_lockFd = fd;
    return Claim::first;
}

bool ApplicationService::activateRunning(int timeoutMs) const
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage activate = QDBusMessage::createMethodCall(
        QString::fromUtf16(applicationId), QString::fromUtf16(objectPath), interfaceName(), QStringLiteral("Activate"));
    activate.setArguments({QVariantMap()});
    const QDBusMessage answer = m_bus.call(activate, QDBus::Block, timeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage;
}

#include "ApplicationService.moc"
