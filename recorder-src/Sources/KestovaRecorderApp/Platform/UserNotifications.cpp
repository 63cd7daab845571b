#include "Platform/UserNotifications.h"

#include "Platform/Notifier.h"

DesktopNotifications::DesktopNotifications() : m_notifier(std::make_unique<Notifier>())
{
    m_notifier->onAskAnswer = [this](const QString &label, bool record) {
        if (onAskAnswer)
            onAskAnswer(label, record);
    };
}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::requestAuthorization()
{
    m_notifier->requestAuthorization();
}

void DesktopNotifications::post(const QString &title, const QString &body)
{
    m_notifier->post(title, body);
}

void DesktopNotifications::postAsk(const QString &label, const QString &body)
{
    m_notifier->postAsk(label, body);
}

void DesktopNotifications::withdrawAsk(const QString &label)
{
    m_notifier->withdrawAsk(label);
}
