#pragma once

#include "AIError.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AIHealth;

// The AI problem banner's view model: the error's symbol and texts, and its
// two buttons (without "Try again" where no retry can help). "Try again"
// runs the banner's own retry action when it has one, else the health
// monitor's retry; "Copy details" puts the error's support text on the
// clipboard and leaves the problem set.
class AIProblemBannerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the view that shows the banner")
    Q_PROPERTY(QString kind READ kind NOTIFY errorChanged)
    Q_PROPERTY(QUrl symbol READ symbol NOTIFY errorChanged)
    Q_PROPERTY(QString title READ title NOTIFY errorChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY errorChanged)
    // Whether "Try again" can help: not for a copy without a service address,
    // which no retry gives one (config.json is read once, at start).
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY errorChanged)

public:
    AIProblemBannerModel(AIError error, AIHealth *health, std::function<void()> retry = {}, QObject *parent = nullptr);

    void setError(const AIError &error);
    // The action "Try again" runs in place of the health monitor's retry.
    void setRetry(std::function<void()> retry) { m_retry = std::move(retry); }
    const AIError &error() const { return m_error; }

    QString kind() const { return AIError::rawValue(m_error.kind); }
    QUrl symbol() const;
    QString title() const { return m_error.title(); }
    QString explanation() const { return m_error.explanation(); }
    bool canRetry() const { return !m_error.noAddress; }

    // The symbol's name for each kind ("wifi.slash", "cloud.bolt", …).
    static QString symbolName(AIError::Kind kind);

    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void copyDetails();

Q_SIGNALS:
    void errorChanged();

private:
    AIError m_error;
    QPointer<AIHealth> m_health;
    std::function<void()> m_retry;
};
