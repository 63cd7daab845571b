#include "Scheduler/SchedulerPass.h"

#include "Ledger/FileLock.h"
#include "Ledger/SchedulerLog.h"

#include <cerrno>

namespace SchedulerPass {

Outcome run(const QString &source, const QString &stateRoot, const std::function<void()> &work)
{
    const FileLock lock = FileLock::tryLock(stateRoot + QStringLiteral("/scheduler.lock"));
    if (!lock) {
        // Only a lock held elsewhere is "another pass"; a lock file that
        // can't be opened runs no pass either, but says why.
        const QString why = lock.errorCode() == EWOULDBLOCK
                                ? QStringLiteral("another pass is running")
                                : QStringLiteral("scheduler.lock can't be taken (%1)").arg(lock.errorText());
        SchedulerLog::append(u'[' + source + QStringLiteral("] skip: ") + why, stateRoot);
        return Outcome::skipped;
    }
    if (work)
        work();
    return Outcome::ran;
}

} // namespace SchedulerPass
