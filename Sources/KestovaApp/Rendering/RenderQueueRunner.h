#pragma once

#include "RenderCatchUp.h"
#include "RenderQueueState.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <optional>

// The one owner of the render queue and the only launcher of reel builds:
// loads and saves renderqueue.json, builds one job at a time on a worker
// thread, and after each job does the bookkeeping that a finished reel asks
// for and calls the callbacks registered for it. Lives on the main thread;
// every callback and hook is called there.
class RenderQueueRunner : public QObject
{
    Q_OBJECT

public:
    // Called with none on success, else the failure text.
    using Completion = std::function<void(const std::optional<QString> &failure)>;
    // What one build came to.
    struct BuildOutcome
    {
        std::optional<QString> failure; // none: the reel was rendered
        bool busy = false;              // another process is building the reel; nothing was done

        BuildOutcome(std::optional<QString> failure = std::nullopt) : failure(std::move(failure)) {}
        BuildOutcome(const QString &failure) : failure(failure) {}
        BuildOutcome(std::nullopt_t) {}
        static BuildOutcome anotherBuild()
        {
            BuildOutcome outcome;
            outcome.busy = true;
            return outcome;
        }
    };
    using BuildStep = std::function<BuildOutcome(const RenderQueueState::Job &, const QString &workspace)>;
    using Clock = std::function<QDateTime()>;
    using Chats = QHash<QString, QList<RenderCatchUp::Message>>; // stem → messages in chat order

    // What the composition root connects after every finished job, in this
    // order; an unset hook does nothing.
    struct Hooks
    {
        std::function<void(const QString &stem)> finishRerenders;   // when the recording has no job left
        std::function<void(const QString &stem)> applyReplacements; // always
        std::function<void(int delaySeconds)> runSoon;              // a scheduler pass soon
        std::function<void()> recordingsChanged;                    // the recordings store's change notice
    };

    // Whether `start` was handed every recording's chat: only then is the
    // one-time catch-up marked done.
    enum class ChatsRead { All, Some };

    static constexpr int schedulerDelaySeconds = 5;
    // A job whose reel another process is building waits this long, queued.
    static constexpr std::chrono::milliseconds busyRetryDelay = std::chrono::seconds(15);
    static constexpr qint64 catchUpMaxAgeSeconds = 14 * 24 * 3600;

    // Loads `file`; a missing or undecodable file is an empty queue (an
    // undecodable one is set aside before the next save). `build` defaults
    // to the reel build step.
    RenderQueueRunner(const QString &file, const QString &workspace, BuildStep build = {}, Clock clock = {},
                      QObject *parent = nullptr);
    ~RenderQueueRunner() override; // waits for a build in progress

    // The application's queue: state/renderqueue.json and the workspace.
    // Kept for the life of the process; the composition root sets its hooks.
    static RenderQueueRunner &shared();

    const RenderQueueState &state() const { return m_state; }
    // Replaces the queue (for the views' dismiss); call save() afterwards.
    void setState(const RenderQueueState &state);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    void setBusyRetryDelay(std::chrono::milliseconds delay) { m_busyRetryDelay = delay; }

    // Once per process: repairs the queue after a restart, runs the chat
    // catch-up once per queue file, saves and starts the next build. Later
    // calls do nothing.
    void start(const Chats &chats, ChatsRead read);
    // Queues the ids as one new batch, saves and pumps. `completion` follows
    // the first id's job, also one that was already pending. The ids (normal
    // form, in order) that were added or were already pending.
    QStringList enqueue(const QString &stem, const QStringList &ids, RenderSpec::Kind kind, Completion completion = {});
    void save();
    void pump();
    // The program is quitting and its children were stopped: no build starts
    // any more, and one cut short is not recorded as failed; it stays saved
    // as rendering, so the next start queues it again. Logs which render was
    // stopped and waits (up to `timeout`) for the build's thread to return.
    void stop(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    bool isBuilding() const { return m_running; }

    // The reel build step (ReelBuildStep.cpp): blocking, off the main thread.
    static BuildOutcome render(const RenderQueueState::Job &job, const QString &workspace);
    // The clip ids of the stem's reels that read as whole videos: a reel
    // file counts only when it probes as a video (a half-written or broken
    // file has no index to probe).
    static QSet<QString> wholeReelIDs(const QString &stem, const QString &workspace);
    struct RunOutput
    {
        int code = -1;
        QString output; // standard output and error together
        bool crashed = false; // ended by a signal
    };
    // `arguments` (the script first) with the workspace's python under
    // /usr/bin/nice -n 15, in `ws`, with the pipeline environment and
    // KV_ALLOWED_STEM=<stem>.
    static RunOutput run(const QStringList &arguments, const QString &stem, const QString &ws);
    // Adds "- <title>" to ws/history.md unless that line is there already.
    static void appendHistory(const QString &title, const QString &ws);

Q_SIGNALS:
    void stateChanged();

private:
    void load();
    void complete(const RenderQueueState::Job &job, const BuildOutcome &outcome);
    void waitForOtherBuild(const RenderQueueState::Job &job);
    QString newBatch() const;
    QDateTime now() const { return m_clock(); }

    RenderQueueState m_state;
    bool m_started = false;
    bool m_running = false;
    bool m_setAsideBeforeSave = false;
    bool m_waiting = false;   // for another process's build of a reel
    bool m_stopping = false;  // the program is quitting
    QSet<QString> m_waitedOn; // "<stem>/<ID>" of jobs that found their reel being built elsewhere
    std::chrono::milliseconds m_busyRetryDelay = busyRetryDelay;
    QHash<QString, QList<Completion>> m_completions; // "<stem>/<ID>"
    QString m_file;
    QString m_workspace;
    BuildStep m_build;
    Clock m_clock;
    Hooks m_hooks;
    QThreadPool m_worker;
};
