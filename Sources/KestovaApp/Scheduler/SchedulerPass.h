#pragma once

#include <QString>

#include <functional>

// One scheduler pass under the state folder's scheduler.lock. A pass never
// waits for the lock: when another pass (in this process or another) holds
// it, "[<source>] skip: another pass is running" goes to scheduler.log and
// nothing runs. `work` (the pass itself) runs while the lock is held, on the
// calling thread; the lock is released when it returns.
namespace SchedulerPass {

enum class Outcome { ran, skipped };

// `source` is "app", "background" or "selftest"; `stateRoot` the state folder.
Outcome run(const QString &source, const QString &stateRoot, const std::function<void()> &work = {});

} // namespace SchedulerPass
