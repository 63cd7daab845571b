#pragma once

#include <QString>

// One scheduler pass under the state folder's scheduler.lock. A pass never
// waits for the lock: when another pass (in this process or another) holds
// it, "[<source>] skip: another pass is running" goes to scheduler.log and
// nothing runs. The pass's own work (drafts, ledger, Buffer) comes with the
// scheduler itself; here a pass only holds the lock while it runs.
namespace SchedulerPass {

enum class Outcome { ran, skipped };

// `source` is "app", "background" or "selftest"; `stateRoot` the state folder.
Outcome run(const QString &source, const QString &stateRoot);

// Appends "<UTC time, whole seconds> <text>" to stateRoot/scheduler.log;
// a failure drops the line.
void log(const QString &stateRoot, const QString &text);

} // namespace SchedulerPass
