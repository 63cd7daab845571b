#include "Clips/AIHealth.h"

#include "State/AIErrorLog.h"
#include "State/AppVersion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

AIHealth::AIHealth(QObject *parent, std::chrono::milliseconds second) : QObject(parent), m_second(second)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationBecameActive();
        });
    }
}

std::optional<std::chrono::milliseconds> AIHealth::pendingRetry() const
{
    if (!m_retryTimer || !m_retryTimer->isActive())
        return std::nullopt;
    return m_retryTimer->intervalAsDuration();
}

void AIHealth::report(const AIError &error, Action resume)
{
    AIErrorLog::write(error);
    if (!error.pausesAI()) {
        if (m_problem && std::exchange(m_problemIsNewest, false))
            Q_EMIT problemChanged();
        return;
    }
    m_problem = error;
    m_problemIsNewest = true;
    if (resume)
        m_resume = std::move(resume);
    stopTimer();
    if (const auto delay = error.autoRetryDelay(QDateTime::currentDateTimeUtc())) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setSingleShot(true);
        m_retryTimer->setInterval(m_second * *delay);
        connect(m_retryTimer, &QTimer::timeout, this, &AIHealth::retryTimerFired);
        m_retryTimer->start();
    }
    Q_EMIT problemChanged();
}

void AIHealth::reportSuccess()
{
    m_timerMayResume = true;
    m_resume = {};
    if (!m_problem)
        return;
    clearProblem();
}

void AIHealth::retry()
{
    m_timerMayResume = true;
    resumeAndContinue();
}

void AIHealth::retryTimerFired()
{
    if (m_timerMayResume) {
        m_timerMayResume = false;
        resumeAndContinue();
        return;
    }
    clearProblem();
    Q_EMIT retried();
}

void AIHealth::resumeAndContinue()
{
    const Action action = std::exchange(m_resume, {});
    clearProblem();
    if (action)
        action();
    Q_EMIT retried();
}

void AIHealth::stopTimer()
{
    // Also called from the timer's own timeout: deleted later, never now.
    if (m_retryTimer) {
        m_retryTimer->stop();
        m_retryTimer->deleteLater();
        m_retryTimer = nullptr;
    }
}

void AIHealth::clearProblem()
{
    stopTimer();
    if (m_problem) {
        m_problem.reset();
        Q_EMIT problemChanged();
    }
}

void AIHealth::copyDetails(const AIError &error)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QStringLiteral("Kestova ") + AppVersion::current() + QStringLiteral(": ") +
                       AIError::rawValue(error.kind) + QLatin1Char('\n') + error.details);
}

void AIHealth::applicationBecameActive()
{
    if (m_problem && m_problem->kind == AIError::Kind::Offline)
        retry();
}
