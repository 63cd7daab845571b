#include "Platform/Notifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

#include <utility>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString appName = QStringLiteral("Kestova Recorder");
const QString askTitle = QStringLiteral("Record this call?");
const QString recordAction = QStringLiteral("kestova.record");
const QString skipAction = QStringLiteral("kestova.skip");
const QString defaultAction = QStringLiteral("default");

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

Notifier::Notifier(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

void Notifier::requestAuthorization()
{
    if (m_listening)
        return;
    m_listening = true;
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(QDBusMessage)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(QDBusMessage)));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isValid())
            m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        w->deleteLater();
    });
}

void Notifier::notify(const QString &summary, const QString &body, const QStringList &actions, uint replacesId,
                      const std::function<void(uint id)> &onPosted)
{
    QDBusMessage message = call(QStringLiteral("Notify"));
    // A server that renders markup would read tags in a body that carries
    // outside text (an application or window name): send it as plain text.
    const QString text = m_bodyMarkup ? body.toHtmlEscaped() : body;
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("com.veltrano.kestovarecorder")}};
    message << appName << replacesId << QString() << summary << text << actions << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [onPosted](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isValid() && onPosted)
            onPosted(reply.value());
        w->deleteLater();
    });
}

void Notifier::close(uint id)
{
    QDBusMessage message = call(QStringLiteral("CloseNotification"));
    message << id;
    m_bus.asyncCall(message);
}

void Notifier::post(const QString &title, const QString &body)
{
    notify(title, body, {}, 0, nullptr);
}

void Notifier::postAsk(const QString &label, const QString &body)
{
    m_withdrawnEarly.remove(label);
    const QStringList actions{defaultAction, QStringLiteral("Record"), recordAction, QStringLiteral("Record"),
                              skipAction,    QStringLiteral("Skip")};
    notify(askTitle, body, actions, m_askIds.value(label, 0), [this, label](uint id) {
        if (m_withdrawnEarly.remove(label)) {
            close(id);
            return;
        }
        if (const auto previous = m_askIds.constFind(label); previous != m_askIds.constEnd())
            m_askLabels.remove(*previous);
        m_askIds.insert(label, id);
        m_askLabels.insert(id, label);
    });
}

void Notifier::withdrawAsk(const QString &label)
{
    const auto id = m_askIds.constFind(label);
    if (id == m_askIds.constEnd()) {
        m_withdrawnEarly.insert(label); // its Notify may still be on the way
        return;
    }
    close(*id);
    m_askLabels.remove(*id);
    m_askIds.erase(id);
}

bool Notifier::fromServer(const QDBusMessage &message) const
{
    const QString owner = m_bus.interface()->serviceOwner(service);
    return !owner.isEmpty() && message.service() == owner;
}

void Notifier::onActionInvoked(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 2 || !fromServer(message))
        return;
    const uint id = arguments[0].toUInt();
    const QString action = arguments[1].toString();
    const auto label = m_askLabels.constFind(id);
    if (label == m_askLabels.constEnd())
        return;
    if (action != recordAction && action != defaultAction && action != skipAction)
        return;
    const QString answered = *label;
    m_askIds.remove(answered);
    m_askLabels.erase(label);
    if (onAskAnswer)
        onAskAnswer(answered, action != skipAction);
}

void Notifier::onNotificationClosed(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 2 || !fromServer(message))
        return;
    // A dismissed ask answers nothing; it only stops being answerable.
    const auto label = m_askLabels.constFind(arguments[0].toUInt());
    if (label == m_askLabels.constEnd())
        return;
    m_askIds.remove(*label);
    m_askLabels.erase(label);
}
