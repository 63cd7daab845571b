#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QDBusMessage;

// The recorder's desktop notifications (org.freedesktop.Notifications):
// plain notices and the "Record this call?" ask with the actions Record and
// Skip. A click on an ask's Record action or on the ask itself answers
// "record", Skip answers "skip", a dismissal answers nothing.
//
// An answer counts only when it comes from the current owner of the
// notifications name and names an ask this process posted and has not
// withdrawn: any other session peer can emit the same signal, and must not
// be able to start a camera recording. Main thread only.
class Notifier : public QObject
{
    Q_OBJECT

public:
    explicit Notifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Called with the call's label and whether to record.
    std::function<void(const QString &label, bool record)> onAskAnswer;

    // Listens for the server's answers and reads whether it renders markup
    // in bodies. The desktop has no notification consent to ask for. A
    // second call changes nothing.
    void requestAuthorization();
    // A notice; every call shows a new one.
    void post(const QString &title, const QString &body);
    // The ask for a call; a second ask for the same label replaces the first.
    void postAsk(const QString &label, const QString &body);
    // Closes the ask of `label`; never fails.
    void withdrawAsk(const QString &label);

private Q_SLOTS:
    void onActionInvoked(const QDBusMessage &message);
    void onNotificationClosed(const QDBusMessage &message);

private:
    void notify(const QString &summary, const QString &body, const QStringList &actions, uint replacesId,
                const std::function<void(uint id)> &onPosted);
    void close(uint id);
    bool fromServer(const QDBusMessage &message) const;

    QDBusConnection m_bus;
    bool m_listening = false;
    bool m_bodyMarkup = false;
    // Asks that are shown, by server id, and the id of each label's ask.
    QHash<uint, QString> m_askLabels;
    QHash<QString, uint> m_askIds;
    // Labels whose ask was withdrawn before the server answered its Notify.
    QSet<QString> m_withdrawnEarly;
};
