#include "Scheduler/SchedulerAgent.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcScheduler, "kestova.scheduler")
}

namespace SchedulerAgent {

void ensure()
{
    qCDebug(lcScheduler) << "scheduler timer: none installed yet";
}

} // namespace SchedulerAgent
