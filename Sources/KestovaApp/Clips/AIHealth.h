#pragma once

#include "AIError.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

// The application's one current AI problem: the last failure of the AI
// service after which automatic work waits until the service answers again.
// While a problem is set automatic runs pause, the problem banner shows, a
// one-shot timer retries after the error's delay, and coming back to the
// application retries an offline problem at once. Main thread.
class AIHealth : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    // `second` is the length of one second of retry delay (tests shorten it).
    explicit AIHealth(QObject *parent = nullptr, std::chrono::milliseconds second = std::chrono::seconds(1));

    const std::optional<AIError> &problem() const { return m_problem; }
    bool pausesAutomaticRuns() const { return m_problem && m_problem->pausesAI(); }
    bool hasResumeAction() const { return bool(m_resume); }
    // The pending automatic retry's delay, none without one.
    std::optional<std::chrono::milliseconds> pendingRetry() const;

    // Logs the error; one that pauses becomes the problem, `resume` (when
    // given) replaces the waiting work, and the retry timer starts afresh.
    void report(const AIError &error, Action resume = {});
    // An AI call succeeded: the problem and its waiting work are dropped.
    void reportSuccess();
    // The user's "Try again" (and a return to the application while
    // offline): clears the problem, runs the waiting work, then lets
    // automatic discovery take its next step.
    void retry();
    // "Kestova <version>: <kind>\n<details>" on the clipboard.
    void copyDetails(const AIError &error);
    // The application became active.
    void applicationBecameActive();

Q_SIGNALS:
    void problemChanged();
    // After every retry: automatic discovery takes its next step.
    void retried();

private:
    void retryTimerFired();
    void resumeAndContinue();
    void clearProblem();
    void stopTimer();

    const std::chrono::milliseconds m_second;
    std::optional<AIError> m_problem;
    Action m_resume;
    QPointer<QTimer> m_retryTimer;
    // The timer may run waiting work once; after that the work waits for the
    // user, a return to the application or a success, so that a search that
    // keeps failing offline is not sent again every two minutes.
    bool m_timerMayResume = true;
};
