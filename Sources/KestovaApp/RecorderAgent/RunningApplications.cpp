#include "RecorderAgent/RunningApplications.h"

#include "RecorderBus.h"
#include "UserEnvironment.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace {

QString stripDeleted(QString path)
{
    // A running program whose file was replaced shows its old path this way.
    static const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

// The unique name of the connection that owns `name` now; empty without one.
QString busOwner(const QDBusConnection &bus, const QString &name)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    call << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().toString();
}

std::optional<qint64> busOwnerPid(const QDBusConnection &bus, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    call << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt; // no owner
    return reply.arguments().constFirst().toLongLong();
}

} // namespace

std::optional<RunningApplication> RunningApplications::firstLive(const QString &applicationId) const
{
    const QList<RunningApplication> found = live(applicationId);
    if (found.isEmpty())
        return std::nullopt;
    return found.constFirst();
}

QList<RunningApplication> RunningApplications::live(const QString &applicationId) const
{
    QList<RunningApplication> result;
    for (const RunningApplication &application : list(applicationId)) {
        if (!application.terminated)
            result.append(application);
    }
    return result;
}

SystemRunningApplications::SystemRunningApplications(std::optional<QDBusConnection> bus,
                                                     QHash<QString, QStringList> executablesById)
    : m_bus(std::move(bus)), m_executablesById(std::move(executablesById))
{
}

RunningApplication SystemRunningApplications::describe(qint64 pid)
{
    RunningApplication application;
    application.pid = pid;
    const QString proc = QStringLiteral("/proc/") + QString::number(pid);
    application.executable = stripDeleted(QFileInfo(proc + QStringLiteral("/exe")).symLinkTarget());
    QFile stat(proc + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        application.terminated = true; // gone
        return application;
    }
    // "pid (comm) S ...": the state follows the last ")", as comm may hold one.
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 'X';
    application.terminated = state == 'Z' || state == 'X';
    return application;
}

QList<RunningApplication> SystemRunningApplications::list(const QString &applicationId) const
{
    if (m_bus && m_bus->isConnected()) {
        const std::optional<qint64> pid = busOwnerPid(*m_bus, applicationId);
        if (!pid || *pid <= 0)
            return {};
        return {describe(*pid)};
    }
    QStringList wanted;
    for (const QString &path : m_executablesById.value(applicationId)) {
        if (!path.isEmpty())
            wanted.append(QFileInfo(path).absoluteFilePath());
    }
    if (wanted.isEmpty())
        return {};
    QList<RunningApplication> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const RunningApplication application = describe(pid);
        if (!application.executable.isEmpty() && wanted.contains(application.executable))
            found.append(application);
    }
    return found;
}

void SystemRunningApplications::terminate(const RunningApplication &application) const
{
    if (application.pid > 0)
        ::kill(static_cast<pid_t>(application.pid), SIGTERM);
}

bool SystemRunningApplications::launch(const QString &executable) const
{
    // Qt starts a detached program in a session of its own; with the
    // user's environment, not what this program set for itself.
    QProcess process;
    process.setProgram(executable);
    process.setProcessEnvironment(KVSupport::UserEnvironment::forChildren());
    process.setWorkingDirectory(QDir::rootPath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

QString SystemRunningApplications::presence(const QString &applicationId, qint64 pid) const
{
    if (!m_bus || !m_bus->isConnected())
        return {};
    {
        const QMutexLocker lock(&m_presenceMutex);
        const auto known = m_presenceById.constFind(applicationId);
        if (known != m_presenceById.cend() && known->first == pid)
            return known->second;
    }
    const QDBusMessage call =
        QDBusMessage::createMethodCall(applicationId, KVSupport::RecorderBus::objectPath,
                                       KVSupport::RecorderBus::interface, KVSupport::RecorderBus::whereMethod);
    const QDBusMessage reply = m_bus->call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {}; // an older recorder, or one on its way up
    const QString answer = reply.arguments().constFirst().toString();
    if (answer != KVSupport::RecorderBus::inTray && answer != KVSupport::RecorderBus::inWindow)
        return {};
    const QMutexLocker lock(&m_presenceMutex);
    m_presenceById.insert(applicationId, {pid, answer});
    return answer;
}

bool SystemRunningApplications::needsAttention(const QString &applicationId) const
{
    if (!m_bus || !m_bus->isConnected())
        return false;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(applicationId, KVSupport::RecorderBus::objectPath,
                                       KVSupport::RecorderBus::interface, KVSupport::RecorderBus::attentionMethod);
    const QDBusMessage reply = m_bus->call(call, QDBus::Block, 5000);
    // An older recorder doesn't know the question: it needs nothing said.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toBool();
}

std::optional<RunningApplications::Writing> SystemRunningApplications::writing(const QString &applicationId,
                                                                               qint64 pid) const
{
    if (!m_bus || !m_bus->isConnected())
        return std::nullopt;
    // Asked of the one connection that is the process found running, by its
    // unique name: a name that changed hands meanwhile is not heard.
    const QString owner = busOwner(*m_bus, applicationId);
    if (owner.isEmpty() || busOwnerPid(*m_bus, owner) != pid)
        return std::nullopt;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(owner, KVSupport::RecorderBus::objectPath, KVSupport::RecorderBus::interface,
                                       KVSupport::RecorderBus::writingMethod);
    const QDBusMessage reply = m_bus->call(call, QDBus::Block, 5000);
    // An older recorder doesn't know the question.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.service() != owner || reply.arguments().size() != 2 ||
        reply.arguments().at(0).metaType() != QMetaType::fromType<QStringList>() ||
        reply.arguments().at(1).metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return Writing{.baseNames = reply.arguments().at(0).toStringList(),
                   .pausedAfter = reply.arguments().at(1).toString()};
}

bool SystemRunningApplications::findsEveryCopy() const
{
    return m_bus && m_bus->isConnected();
}
