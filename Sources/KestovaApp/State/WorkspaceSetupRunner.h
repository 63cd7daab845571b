#pragma once

#include "State/Workspace.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

// The application's only way to start a workspace set-up: one run at a
// time. A request made while a run goes on joins it (the lines so far at
// once, then the later lines and the same result); a request made after a
// run has ended starts a new one. Across processes a run holds flock(2) on
// state/workspace-setup.lock, so a second program waits for the first.
//
// Lives on the main thread; the set-up runs on a worker thread of its own
// and every callback comes back on the main thread.
class WorkspaceSetupRunner : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<std::optional<Workspace::SetupError>(const Workspace::SetupProgress &)>;
    using Progress = std::function<void(const QString &)>;
    using Finished = std::function<void(const std::optional<Workspace::SetupError> &)>;

    // `job` is the set-up itself: Workspace::setUp with the application's
    // resource bundle unless a test gives another.
    explicit WorkspaceSetupRunner(Job job = {}, QObject *parent = nullptr);
    ~WorkspaceSetupRunner() override; // waits for a run in progress

    // Kept for the life of the process: a set-up still running at quit is
    // not waited for.
    static WorkspaceSetupRunner &shared();

    // Starts a run or joins the one in progress. `progress` and `finished`
    // are called on the main thread while `context` lives (always when it is
    // null); the lines a
    // joining request missed are handed to `progress` before this returns.
    void request(QObject *context, Progress progress = {}, Finished finished = {});

    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // Another process holds the set-up lock; this run starts when it ends.
    void waitingForLock();

private:
    struct Waiter
    {
        QPointer<QObject> context;
        bool guarded = false;
        Progress progress;
        Finished finished;

        bool alive() const { return !guarded || context; }
    };

    void line(const QString &text);
    void finish(const std::optional<Workspace::SetupError> &result);

    Job m_job;
    bool m_running = false;
    QStringList m_lines;
    QList<Waiter> m_waiters;
    QThreadPool m_worker;
};
