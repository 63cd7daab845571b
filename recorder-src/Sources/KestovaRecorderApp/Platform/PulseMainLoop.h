#pragma once

#include <QByteArray>
#include <QDeadlineTimer>

#include <functional>
#include <memory>

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/operation.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

// One client connection to the sound server (PulseAudio or PipeWire-Pulse)
// with libpulse's threaded main loop. libpulse runs its callbacks on the
// loop's own thread with the loop lock held; every function below says
// which lock it takes and whether it blocks.
//
// The server is the one libpulse finds by itself (PULSE_SERVER, then the
// user's runtime folder); the loop never spawns a server.
//
// Every blocking call waits at most `answerTimeoutMs` for the server: a
// server that hangs (stopped, overloaded) gives `timedOut`, and its
// connection is dropped so the next call starts afresh. Blocking calls
// belong off the main thread; one thread at a time may use a loop.
class PulseMainLoop
{
public:
    static constexpr int answerTimeoutMs = 3000;

    // How a blocking call ended.
    enum class Outcome {
        done,
        // No server to talk to: none runs, or it refused the connection.
        noServer,
        // The request could not be started or the server failed it.
        failed,
        // The server did not answer within answerTimeoutMs.
        timedOut,
    };

    // Runs on the loop thread with the loop lock held; must not block.
    using SubscriptionCallback = std::function<void(pa_subscription_event_type_t type, uint32_t index)>;

    // Creates nothing yet. No lock, never blocks.
    explicit PulseMainLoop(QByteArray clientName);
    // Stops the loop thread and drops the connection. Takes the loop lock
    // to disconnect, then joins the loop thread: must not be called on the
    // loop thread.
    ~PulseMainLoop();
    PulseMainLoop(const PulseMainLoop &) = delete;
    PulseMainLoop &operator=(const PulseMainLoop &) = delete;

    // Makes sure a ready connection exists: starts the loop thread on first
    // use and connects again after the server went away. Takes the loop
    // lock and BLOCKS until the context is ready, has failed (a missing
    // server fails at once) or `deadline` passed. `done` when the connection
    // is ready. Not on the loop thread.
    Outcome ensureConnected(QDeadlineTimer deadline = QDeadlineTimer(answerTimeoutMs));

    // Starts one request with the loop lock held (`start` receives the
    // ready context and returns the operation it began, or null) and BLOCKS
    // until that operation is done, the connection fails or answerTimeoutMs
    // passed (connecting included); a late answer is cancelled. The
    // request's own callback runs on the loop thread with the lock held and
    // must call `signal()` when it is done.
    Outcome run(const std::function<pa_operation *(pa_context *)> &start);

    // Wakes a caller blocked in `run()`. Only from a libpulse callback
    // (the loop lock is held there). Never blocks.
    void signal();

    // The loop's lock, for callers that need to touch libpulse objects of
    // this connection outside `run()`. Re-entrant in libpulse terms only
    // from other threads than the loop thread.
    void lock();
    void unlock();
    // Waits (lock held) until a libpulse callback calls `signal()` or
    // `deadline` passes; false once it has passed.
    bool waitUntil(const QDeadlineTimer &deadline);
    // Drops the connection (lock held), for a server that stopped answering.
    void disconnectLocked();
    pa_context *context() const;

    // Subscribes to the server's change events of `mask`; `callback` runs
    // on the loop thread with the lock held for every event. Replaces an
    // earlier subscription. Takes the lock and BLOCKS until the server has
    // acknowledged (at most answerTimeoutMs). Returns whether the
    // subscription is in place; without a connection it is made by the next
    // successful ensureConnected().
    bool subscribe(pa_subscription_mask_t mask, SubscriptionCallback callback);
    // Ends the subscription. Takes the lock and BLOCKS until acknowledged
    // (at most answerTimeoutMs); afterwards the callback is never called
    // again.
    void unsubscribe();

private:
    struct LoopDeleter
    {
        void operator()(pa_threaded_mainloop *loop) const noexcept;
    };
    struct ContextDeleter
    {
        void operator()(pa_context *context) const noexcept;
    };

    static void onContextState(pa_context *context, void *self);
    static void onSubscriptionEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t index, void *self);
    Outcome connectLocked(const QDeadlineTimer &deadline);

    QByteArray m_clientName;
    // Destroyed in reverse order: the context before the loop.
    std::unique_ptr<pa_threaded_mainloop, LoopDeleter> m_loop;
    std::unique_ptr<pa_context, ContextDeleter> m_context;
    bool m_loopRunning = false;
    pa_subscription_mask_t m_mask = PA_SUBSCRIPTION_MASK_NULL;
    SubscriptionCallback m_subscription; // touched with the loop lock held
};
