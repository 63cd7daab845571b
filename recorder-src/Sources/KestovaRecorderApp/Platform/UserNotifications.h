#pragma once

#include <QString>

#include <functional>
#include <memory>

class Notifier;

// The recorder's notifications as its model uses them: plain notices and
// the "Record this call?" ask with its answer. Main thread only.
class UserNotifications
{
public:
    virtual ~UserNotifications() = default;

    // The user's answer to the ask of a label: record or not.
    std::function<void(const QString &label, bool record)> onAskAnswer;

    // Starts listening for answers; a second call changes nothing.
    virtual void requestAuthorization() = 0;
    virtual void post(const QString &title, const QString &body) = 0;
    virtual void postAsk(const QString &label, const QString &body) = 0;
    virtual void withdrawAsk(const QString &label) = 0;
};

// The desktop's notification server through Notifier.
class DesktopNotifications final : public UserNotifications
{
public:
    DesktopNotifications();
    ~DesktopNotifications() override;

    void requestAuthorization() override;
    void post(const QString &title, const QString &body) override;
    void postAsk(const QString &label, const QString &body) override;
    void withdrawAsk(const QString &label) override;

private:
    std::unique_ptr<Notifier> m_notifier;
};
