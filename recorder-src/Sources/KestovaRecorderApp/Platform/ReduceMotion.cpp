#include "Platform/ReduceMotion.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");
constexpr int portalTimeoutMs = 1000;
constexpr int toolTimeoutMs = 2000;

// The portal's Read wraps the value in one variant more than ReadOne does.
QVariant unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<bool> animationsFromPortal(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << gnomeInterface << animationsKey;
    const QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariant value = unwrap(reply.arguments().constFirst());
    if (value.userType() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

std::optional<bool> animationsFromGSettings()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(tool, {QStringLiteral("get"), gnomeInterface, animationsKey});
    if (!process.waitForFinished(toolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    const QByteArray answer = process.readAllStandardOutput().trimmed();
    if (answer == "true")
        return true;
    if (answer == "false")
        return false;
    return std::nullopt;
}

} // namespace

namespace ReduceMotion {

bool isOn(const QDBusConnection &bus)
{
    std::optional<bool> animations = animationsFromPortal(bus);
    if (!animations)
        animations = animationsFromGSettings();
    return animations.has_value() && !*animations;
}

void watch(QObject *receiver, const char *slot, const QDBusConnection &bus)
{
    QDBusConnection connection = bus;
    if (connection.isConnected())
        connection.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), receiver,
                           slot);
}

} // namespace ReduceMotion
