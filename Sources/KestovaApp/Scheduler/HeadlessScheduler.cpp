#include "Scheduler/HeadlessScheduler.h"

#include "Scheduler/SchedulerPass.h"
#include "State/AppState.h"

namespace HeadlessScheduler {

int run()
{
    SchedulerPass::run(QStringLiteral("background"), AppState::shared().root);
    return 0;
}

} // namespace HeadlessScheduler
