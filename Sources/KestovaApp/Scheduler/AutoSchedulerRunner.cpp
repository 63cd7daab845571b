#include "Scheduler/AutoSchedulerRunner.h"

#include "Scheduler/SchedulerPass.h"

AutoSchedulerRunner::AutoSchedulerRunner(QString stateRoot, Timing timing, QObject *parent)
    : QObject(parent), m_stateRoot(std::move(stateRoot)), m_timing(timing)
{
    m_timer.setInterval(m_timing.interval);
    m_soon.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AutoSchedulerRunner::runNow);
    connect(&m_soon, &QTimer::timeout, this, &AutoSchedulerRunner::runNow);
}

void AutoSchedulerRunner::start()
{
    if (m_timer.isActive())
        return;
    m_timer.start();
    runSoon(m_timing.firstPass);
}

void AutoSchedulerRunner::runNow()
{
    SchedulerPass::run(QStringLiteral("app"), m_stateRoot);
    Q_EMIT passFinished();
}

void AutoSchedulerRunner::runSoon(std::chrono::milliseconds delay)
{
    m_soon.start(delay);
}
