#pragma once

// An update engine whose checks and preparations wait until the test
// answers them, so that a test decides what happens while they run.

#include "Updates/UpdateEngine.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <thread>

class FakeUpdateEngine final : public UpdateEngine
{
public:
    using Prepared = std::variant<QString, AppUpdate::Failure>;

    FakeUpdateEngine() = default;
    // An engine that answers every check with `everyCheck` at once: for
    // views that show a check's outcome and must reach no update host.
    explicit FakeUpdateEngine(const Updates::CheckResult &everyCheck) : m_everyCheck(everyCheck) {}
    ~FakeUpdateEngine() override { close(); }

    const TrustedURL::Hosts &hosts() const override { return m_hosts; }
    QString programFolder() const override { return QStringLiteral("/opt/Kestova Content System"); }
    bool canReplaceProgram() const override { return replaceable; }

    Updates::CheckResult check() override
    {
        ++checks;
        const Updates::CheckResult result =
            m_everyCheck ? *m_everyCheck : take(m_checkAnswers).value_or(Updates::CheckResult{});
        ++answered;
        return result;
    }
    std::optional<AppUpdate::Failure> checkRunningCopy() override
    {
        QMutexLocker lock(&m_mutex);
        return runningCopy;
    }
    Prepared prepare(const AppUpdate::Release &release, const QUrl &from,
                     const std::function<void(double)> &progress) override
    {
        {
            QMutexLocker lock(&m_mutex);
            prepared.append({release, from});
            m_progress = progress;
        }
        m_changed.wakeAll();
        return take(m_prepareAnswers).value_or(Prepared(AppUpdate::Failure::system(QStringLiteral("closed"))));
    }
    void discard(const QString &staged) override
    {
        QMutexLocker lock(&m_mutex);
        discarded.append(staged);
    }
    std::optional<AppUpdate::Failure> launchHelper(const QString &staged) override
    {
        QMutexLocker lock(&m_mutex);
        helpers.append(staged);
        return helperFailure;
    }

    // Answers the oldest waiting (or the next) check or preparation.
    void answerCheck(const Updates::CheckResult &result) { give(m_checkAnswers, result); }
    void answerPrepare(const Prepared &result) { give(m_prepareAnswers, result); }
    // A download report from a thread of the engine's, as a real one comes.
    void reportProgress(double fraction)
    {
        std::function<void(double)> progress;
        {
            QMutexLocker lock(&m_mutex);
            progress = m_progress;
        }
        std::thread([progress, fraction] { progress(fraction); }).join();
    }
    int preparations()
    {
        QMutexLocker lock(&m_mutex);
        return int(prepared.size());
    }
    // Every waiting call returns (a failure), for the end of a test.
    void close()
    {
        QMutexLocker lock(&m_mutex);
        m_closed = true;
        m_changed.wakeAll();
    }

    std::atomic<int> checks{0};   // started
    std::atomic<int> answered{0}; // returned
    std::atomic<bool> replaceable{true};
    std::optional<AppUpdate::Failure> runningCopy;
    std::optional<AppUpdate::Failure> helperFailure;
    QList<std::pair<AppUpdate::Release, QUrl>> prepared;
    QStringList discarded;
    QStringList helpers;

private:
    template <typename T> std::optional<T> take(std::deque<T> &answers)
    {
        QMutexLocker lock(&m_mutex);
        while (answers.empty() && !m_closed)
            m_changed.wait(&m_mutex);
        if (answers.empty())
            return std::nullopt;
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
    template <typename T> void give(std::deque<T> &answers, const T &answer)
    {
        QMutexLocker lock(&m_mutex);
        answers.push_back(answer);
        m_changed.wakeAll();
    }

    const TrustedURL::Hosts m_hosts{.makers = {QStringLiteral("kestova.app")}, .objectStore = QString()};
    QMutex m_mutex;
    QWaitCondition m_changed;
    const std::optional<Updates::CheckResult> m_everyCheck;
    std::deque<Updates::CheckResult> m_checkAnswers;
    std::deque<Prepared> m_prepareAnswers;
    std::function<void(double)> m_progress;
    bool m_closed = false;
};
