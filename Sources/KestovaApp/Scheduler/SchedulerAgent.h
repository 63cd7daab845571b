#pragma once

// The per-user timer that starts "kestova --run-scheduler". Main thread.
namespace SchedulerAgent {

// Keeps the timer unit current. Until the scheduler's systemd timer is
// installed by the program, there is nothing to keep: it logs and returns.
// Never fails.
void ensure();

} // namespace SchedulerAgent
