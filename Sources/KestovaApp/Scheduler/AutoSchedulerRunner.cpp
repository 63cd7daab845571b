#include "Scheduler/AutoSchedulerRunner.h"

#include "Ledger/LedgerFile.h"
#include "Ledger/ReviewStore.h"
#include "Scheduler/AutoScheduler.h"
#include "Scheduler/SchedulerPass.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
AutoSchedulerRunner *instance = nullptr;
} // namespace

AutoSchedulerRunner::AutoSchedulerRunner(EnvFactory makeEnv, Timing timing, QObject *parent)
    : QObject(parent), m_makeEnv(std::move(makeEnv)), m_timing(timing)
{
    if (!instance)
        instance = this;
    m_timer.setInterval(m_timing.interval);
    m_soon.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AutoSchedulerRunner::runNow);
    connect(&m_soon, &QTimer::timeout, this, &AutoSchedulerRunner::runNow);
    m_worker.setMaxThreadCount(1);
}

AutoSchedulerRunner::~AutoSchedulerRunner()
{
    stop();
    m_worker.waitForDone();
    if (instance == this)
        instance = nullptr;
}

AutoSchedulerRunner *AutoSchedulerRunner::shared()
{
    return instance;
}

AutoSchedulerRunner::EnvFactory AutoSchedulerRunner::liveEnv()
{
    return [] { return AutoScheduler::liveEnv(QStringLiteral("app")); };
}

void AutoSchedulerRunner::start()
{
    if (m_timer.isActive())
        return;
    m_timer.start();
    runSoon(m_timing.firstPass);
}

void AutoSchedulerRunner::stop()
{
    m_stopped = true;
    m_timer.stop();
    m_soon.stop();
    if (m_pace)
        m_pace->stop();
}

void AutoSchedulerRunner::runNow()
{
    if (m_stopped)
        return;
    if (m_running) {
        runSoon(m_timing.busyRetry);
        return;
    }
    m_running = true;
    Q_EMIT runningChanged();
    const SchedulerEnv env = m_makeEnv();
    m_pace = env.pace;
    QPointer<AutoSchedulerRunner> self(this);
    m_worker.start([self, env] {
        // Before the pass lock: reels.lock may wait on another process. A
        // failure here is ignored; the pass still runs.
        LedgerFile::mutate(env.stateRoot, [&](ReelLedger &ledger) {
            ledger.releaseStaleRerenders(QDateTime::currentDateTimeUtc(), staleRerenderSeconds);
        });
        SchedulerPass::run(env.source, env.stateRoot, [&] { AutoScheduler::runPass(env); });
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->finishPass();
            },
            Qt::QueuedConnection);
    });
}

void AutoSchedulerRunner::finishPass()
{
    m_pace.reset();
    m_running = false;
    Q_EMIT runningChanged();
    if (ReviewStore *store = ReviewStore::shared())
        store->reload();
    Q_EMIT passFinished();
}

void AutoSchedulerRunner::runSoon(std::chrono::milliseconds delay)
{
    m_soon.start(delay);
}
