#include "Ledger/PostImageQueue.h"

#include <QThreadPool>
#include <QTimer>

#include <utility>

// One queued job: waits on its own single-shot timer, then runs the job on
// a worker and hands the outcome back through a guarded queued call.
class PostImageQueue::Request : public QObject
{
public:
    Request(PostImageQueue *queue, Job job, Done done)
        : QObject(queue), m_queue(queue), m_job(std::move(job)), m_done(std::move(done))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(pollMilliseconds);
        connect(&m_timer, &QTimer::timeout, this, &Request::tryStart);
    }

    void tryStart()
    {
        if (m_queue->busy()) {
            m_timer.start();
            return;
        }
        m_started = true;
        m_queue->setBusy(true);
        QPointer<Request> self(this);
        QThreadPool::globalInstance()->start([self, job = m_job]() {
            const std::optional<PipelineRunner::Failure> failure = job();
            const Outcome outcome = failure ? Outcome(*failure) : Outcome(std::monostate());
            // A request outlives its job unless its queue went away; the
            // queued call is then dropped with it.
            if (Request *request = self.data()) {
                QMetaObject::invokeMethod(
                    request,
                    [self, outcome]() {
                        if (self)
                            self->finish(outcome);
                    },
                    Qt::QueuedConnection);
            }
        });
    }

    void cancel()
    {
        if (m_started)
            return;
        m_timer.stop();
        const Done done = std::move(m_done);
        deleteLater();
        m_started = true; // a second cancel does nothing
        if (done)
            done(Cancelled{});
    }

private:
    void finish(const Outcome &outcome)
    {
        m_queue->setBusy(false);
        const Done done = std::move(m_done);
        deleteLater();
        if (done)
            done(outcome);
    }

    PostImageQueue *m_queue;
    Job m_job;
    Done m_done;
    QTimer m_timer;
    bool m_started = false;
};

PostImageQueue::Ticket::Ticket(Request *request) : m_request(request) {}

void PostImageQueue::Ticket::cancel()
{
    if (m_request)
        m_request->cancel();
}

PostImageQueue &PostImageQueue::shared()
{
    static PostImageQueue queue;
    return queue;
}

PostImageQueue::PostImageQueue(QObject *parent) : QObject(parent) {}

PostImageQueue::Ticket PostImageQueue::enqueue(Job job, Done done)
{
    auto *request = new Request(this, std::move(job), std::move(done));
    request->tryStart();
    return Ticket(request);
}

void PostImageQueue::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}
