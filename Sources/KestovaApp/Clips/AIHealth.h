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
// While a problem is set automatic runs pause, a one-shot timer retries
// after the error's delay, and coming back to the application retries an
// offline problem at once. The problem banner shows it while it is the
// service's newest answer. Main thread.
class AIHealth : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    // `second` is the length of one second of retry delay (tests shorten it).
    explicit AIHealth(QObject *parent = nullptr, std::chrono::milliseconds second = std::chrono::seconds(1));

    const std::optional<AIError> &problem() const { return m_problem; }
    // The problem while no later failure of another kind was reported: what
    // the banner tells. A reply too large or unreadable after a busy one is
    // told in its own words, though the pause goes on holding automatic
    // runs back until its retry.
    std::optional<AIError> newestProblem() const { return m_problemIsNewest ? m_problem : std::nullopt; }
    bool pausesAutomaticRuns() const { return m_problem && m_problem->pausesAI(); }
    bool hasResumeAction() const { return bool(m_resume); }
    // The pending automatic retry's delay, none without one.
    std::optional<std::chrono::milliseconds> pendingRetry() const;

    // Logs the error; one that pauses becomes the problem, `resume` (when
    // given) replaces the waiting work, and the retry timer starts afresh;
    // one that doesn't leaves the pause as it is, no longer the newest answer.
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
    // `problem` or `newestProblem` changed.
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
    bool m_problemIsNewest = false;
    Action m_resume;
    QPointer<QTimer> m_retryTimer;
    // The timer may run waiting work once; after that the work waits for the
    // user, a return to the application or a success, so that a search that
    // keeps failing offline is not sent again every two minutes.
    bool m_timerMayResume = true;
};
