#include "Platform/PulseMainLoop.h"

#include <pulse/timeval.h>

#include <utility>

namespace {

// Releases an operation reference when it goes out of scope.
struct OperationRef
{
    pa_operation *op = nullptr;
    explicit OperationRef(pa_operation *o) noexcept : op(o) {}
    ~OperationRef()
    {
        if (op)
            pa_operation_unref(op);
    }
    OperationRef(const OperationRef &) = delete;
    OperationRef &operator=(const OperationRef &) = delete;
};

void signalSuccess(pa_context *, int, void *self)
{
    static_cast<PulseMainLoop *>(self)->signal();
}

void signalAlarm(pa_mainloop_api *, pa_time_event *, const timeval *, void *self)
{
    static_cast<PulseMainLoop *>(self)->signal();
}

} // namespace

void PulseMainLoop::LoopDeleter::operator()(pa_threaded_mainloop *loop) const noexcept
{
    pa_threaded_mainloop_free(loop);
}

void PulseMainLoop::ContextDeleter::operator()(pa_context *context) const noexcept
{
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

PulseMainLoop::PulseMainLoop(QByteArray clientName) : m_clientName(std::move(clientName)) {}

PulseMainLoop::~PulseMainLoop()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop.get());
    m_context.reset();
    m_subscription = nullptr;
    pa_threaded_mainloop_unlock(m_loop.get());
    if (m_loopRunning)
        pa_threaded_mainloop_stop(m_loop.get());
}

void PulseMainLoop::onContextState(pa_context *, void *self)
{
    static_cast<PulseMainLoop *>(self)->signal();
}

void PulseMainLoop::onSubscriptionEvent(pa_context *, pa_subscription_event_type_t type, uint32_t index, void *self)
{
    auto *loop = static_cast<PulseMainLoop *>(self);
    if (loop->m_subscription)
        loop->m_subscription(type, index);
}

PulseMainLoop::Outcome PulseMainLoop::ensureConnected(QDeadlineTimer deadline)
{
    if (!m_loop) {
        m_loop.reset(pa_threaded_mainloop_new());
        if (!m_loop)
            return Outcome::failed;
    }
    if (!m_loopRunning) {
        if (pa_threaded_mainloop_start(m_loop.get()) < 0)
            return Outcome::failed;
        m_loopRunning = true;
    }
    lock();
    const Outcome outcome = connectLocked(deadline);
    unlock();
    return outcome;
}

PulseMainLoop::Outcome PulseMainLoop::connectLocked(const QDeadlineTimer &deadline)
{
    if (m_context && pa_context_get_state(m_context.get()) == PA_CONTEXT_READY)
        return Outcome::done;
    // A failed or terminated context cannot be reused: start a fresh one.
    m_context.reset(pa_context_new(pa_threaded_mainloop_get_api(m_loop.get()), m_clientName.constData()));
    if (!m_context)
        return Outcome::failed;
    pa_context_set_state_callback(m_context.get(), &PulseMainLoop::onContextState, this);
    pa_context_set_subscribe_callback(m_context.get(), &PulseMainLoop::onSubscriptionEvent, this);
    if (pa_context_connect(m_context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        m_context.reset();
        return Outcome::noServer;
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context.get());
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            m_context.reset();
            return Outcome::noServer;
        }
        // A server that accepted the socket but never answers (stopped).
        if (!waitUntil(deadline)) {
            m_context.reset();
            return Outcome::timedOut;
        }
    }
    if (m_mask != PA_SUBSCRIPTION_MASK_NULL) {
        // Renew the subscription on the fresh connection; no need to wait.
        OperationRef op(pa_context_subscribe(m_context.get(), m_mask, nullptr, nullptr));
    }
    return Outcome::done;
}

PulseMainLoop::Outcome PulseMainLoop::run(const std::function<pa_operation *(pa_context *)> &start)
{
    const QDeadlineTimer deadline(answerTimeoutMs);
    if (const Outcome connected = ensureConnected(deadline); connected != Outcome::done)
        return connected;
    lock();
    OperationRef op(start(m_context.get()));
    Outcome outcome = op.op ? Outcome::done : Outcome::failed;
    while (op.op && pa_operation_get_state(op.op) == PA_OPERATION_RUNNING) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context.get()))) {
            pa_operation_cancel(op.op);
            outcome = Outcome::noServer;
            break;
        }
        if (!waitUntil(deadline)) {
            // The callback must not run any more: its data belongs to the
            // caller, who is about to return.
            pa_operation_cancel(op.op);
            disconnectLocked();
            outcome = Outcome::timedOut;
            break;
        }
    }
    if (outcome == Outcome::done && pa_operation_get_state(op.op) != PA_OPERATION_DONE)
        outcome = Outcome::failed;
    unlock();
    return outcome;
}

void PulseMainLoop::signal()
{
    pa_threaded_mainloop_signal(m_loop.get(), 0);
}

void PulseMainLoop::lock()
{
    pa_threaded_mainloop_lock(m_loop.get());
}

void PulseMainLoop::unlock()
{
    pa_threaded_mainloop_unlock(m_loop.get());
}

bool PulseMainLoop::waitUntil(const QDeadlineTimer &deadline)
{
    const qint64 remainingMs = deadline.remainingTime();
    if (remainingMs == 0)
        return false;
    // An alarm on the loop itself wakes this wait when nothing else does;
    // the loop's own wait has no time limit.
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop.get());
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(remainingMs < 0 ? answerTimeoutMs : remainingMs) * PA_USEC_PER_MSEC);
    pa_time_event *alarm = api->time_new(api, &when, &signalAlarm, this);
    pa_threaded_mainloop_wait(m_loop.get());
    api->time_free(alarm);
    return !deadline.hasExpired();
}

void PulseMainLoop::disconnectLocked()
{
    m_context.reset();
}

pa_context *PulseMainLoop::context() const
{
    return m_context.get();
}

bool PulseMainLoop::subscribe(pa_subscription_mask_t mask, SubscriptionCallback callback)
{
    const bool connected = ensureConnected() == Outcome::done;
    if (m_loop)
        lock();
    m_subscription = std::move(callback);
    m_mask = mask;
    if (m_loop)
        unlock();
    if (!connected)
        return false; // renewed by the next connection
    return run([this](pa_context *c) { return pa_context_subscribe(c, m_mask, &signalSuccess, this); }) ==
           Outcome::done;
}

void PulseMainLoop::unsubscribe()
{
    if (!m_loop || !m_loopRunning)
        return;
    lock();
    m_subscription = nullptr;
    m_mask = PA_SUBSCRIPTION_MASK_NULL;
    const bool connected = m_context && pa_context_get_state(m_context.get()) == PA_CONTEXT_READY;
    unlock();
    if (connected)
        run([this](pa_context *c) { return pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_NULL, &signalSuccess, this); });
}
