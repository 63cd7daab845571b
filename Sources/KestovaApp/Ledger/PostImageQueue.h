#pragma once

#include "State/PipelineRunner.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <variant>

// Lets one post picture or template preview render at a time in the whole
// process. A waiting render looks again every 200 ms on the main thread
// (no ordered line: whichever looks first after the queue was freed takes
// it) and holds no thread; the job itself runs on a worker. Main thread.
class PostImageQueue : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static constexpr int pollMilliseconds = 200;

    struct Cancelled
    {
        bool operator==(const Cancelled &) const = default;
    };
    // Nothing (the job ended well), its failure, or a cancelled wait.
    using Outcome = std::variant<std::monostate, PipelineRunner::Failure, Cancelled>;
    using Job = std::function<std::optional<PipelineRunner::Failure>()>; // runs on a worker
    using Done = std::function<void(const Outcome &)>;                   // main thread

    class Request;

    // The caller's handle on one queued job.
    class Ticket
    {
    public:
        Ticket() = default;
        explicit Ticket(Request *request);
        // While the job waits: it never starts, `done` gets Cancelled at once
        // and the queue is left as it was. Once started the job runs to its
        // end and reports as usual.
        void cancel();

    private:
        QPointer<Request> m_request;
    };

    static PostImageQueue &shared();
    explicit PostImageQueue(QObject *parent = nullptr);

    bool busy() const { return m_busy; }

    // Takes the queue for `job` as soon as it is free (at once when it is).
    Ticket enqueue(Job job, Done done);

Q_SIGNALS:
    void busyChanged();

private:
    friend class Request;
    void setBusy(bool busy);

    bool m_busy = false;
};
