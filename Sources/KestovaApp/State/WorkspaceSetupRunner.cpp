#include "State/WorkspaceSetupRunner.h"

#include "State/AppState.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// An exclusive flock(2) on a fresh descriptor of the lock file, held for the
// object's life.
class SetupLock
{
public:
    SetupLock() = default;
    ~SetupLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    SetupLock(const SetupLock &) = delete;
    SetupLock &operator=(const SetupLock &) = delete;

    // Blocks until the lock is held; `waiting` is called once when another
    // holder makes it wait.
    std::optional<QString> acquire(const QString &path, const std::function<void()> &waiting)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return std::nullopt;
        if (errno != EWOULDBLOCK)
            return QString::fromLocal8Bit(std::strerror(errno));
        waiting();
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return QString::fromLocal8Bit(std::strerror(errno));
        }
        return std::nullopt;
    }

private:
    int m_fd = -1;
};

} // namespace

WorkspaceSetupRunner::WorkspaceSetupRunner(Job job, QObject *parent)
    : QObject(parent),
      m_job(job ? std::move(job)
                : Job([](const Workspace::SetupProgress &progress) { return Workspace::setUp(progress); }))
{
    m_worker.setMaxThreadCount(1);
}

WorkspaceSetupRunner::~WorkspaceSetupRunner()
{
    m_worker.waitForDone();
}

WorkspaceSetupRunner &WorkspaceSetupRunner::shared()
{
    static WorkspaceSetupRunner *const runner = new WorkspaceSetupRunner;
    return *runner;
}

void WorkspaceSetupRunner::request(QObject *context, Progress progress, Finished finished)
{
    if (m_running && progress) {
        for (const QString &text : std::as_const(m_lines))
            progress(text);
    }
    m_waiters.append(Waiter{.context = context,
                            .guarded = context != nullptr,
                            .progress = std::move(progress),
                            .finished = std::move(finished)});
    if (m_running)
        return;

    m_running = true;
    m_lines.clear();
    const QString stateRoot = AppState::shared().root;
    m_worker.start([this, job = m_job, stateRoot] {
        const auto toMain = [this](std::function<void()> call) {
            QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        };
        std::optional<Workspace::SetupError> result;
        SetupLock lock;
        if (const auto error = AppState::ensurePrivateDir(stateRoot)) {
            result = Workspace::SetupError{QStringLiteral("Couldn't lock the workspace set-up: ") + error->message};
        } else if (const std::optional<QString> failure =
                       lock.acquire(stateRoot + QStringLiteral("/workspace-setup.lock"),
                                    [&] { toMain([this] { Q_EMIT waitingForLock(); }); })) {
            result = Workspace::SetupError{QStringLiteral("Couldn't lock the workspace set-up: ") + *failure};
        } else {
            result = job([&](const QString &text) { toMain([this, text] { line(text); }); });
        }
        toMain([this, result] { finish(result); });
    });
}

void WorkspaceSetupRunner::line(const QString &text)
{
    m_lines.append(text);
    // A callback may make a new request (it then joins and gets the lines
    // itself): walk a copy.
    const QList<Waiter> waiters = m_waiters;
    for (const Waiter &waiter : waiters) {
        if (waiter.alive() && waiter.progress)
            waiter.progress(text);
    }
}

void WorkspaceSetupRunner::finish(const std::optional<Workspace::SetupError> &result)
{
    const QList<Waiter> waiters = std::exchange(m_waiters, {});
    m_running = false;
    m_lines.clear();
    for (const Waiter &waiter : waiters) {
        if (waiter.alive() && waiter.finished)
            waiter.finished(result);
    }
}
