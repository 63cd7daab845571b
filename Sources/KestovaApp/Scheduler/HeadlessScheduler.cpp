#include "Scheduler/HeadlessScheduler.h"

#include "Scheduler/AutoScheduler.h"
#include "Scheduler/SchedulerPass.h"

#include <QEventLoop>

#include <thread>

namespace HeadlessScheduler {

int run(const std::shared_ptr<PassPace> &pace)
{
    SchedulerEnv env = AutoScheduler::liveEnv(QStringLiteral("background"));
    env.pace = pace;
    QEventLoop loop;
    std::thread worker([&] {
        SchedulerPass::run(env.source, env.stateRoot, [&] { AutoScheduler::runPass(env); });
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return 0;
}

} // namespace HeadlessScheduler
