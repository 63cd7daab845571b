#include "Scheduler/HeadlessScheduler.h"

#include "Scheduler/AutoScheduler.h"
#include "Scheduler/SchedulerPass.h"

namespace HeadlessScheduler {

int run()
{
    const SchedulerEnv env = AutoScheduler::liveEnv(QStringLiteral("background"));
    SchedulerPass::run(env.source, env.stateRoot, [&] { AutoScheduler::runPass(env); });
    return 0;
}

} // namespace HeadlessScheduler
