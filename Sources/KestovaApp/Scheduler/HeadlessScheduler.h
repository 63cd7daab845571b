#pragma once

#include "Scheduler/PassPace.h"

#include <memory>

// The pass that the scheduler's systemd timer starts ("--run-scheduler"):
// the process has no window and does nothing else.
namespace HeadlessScheduler {

// One live pass with the source "background" under scheduler.lock (skipped
// and logged when another pass holds it); 0 in every case. The pass runs on
// a worker while the calling (main) thread goes on serving its events, so
// that a stop can reach it: `pace` stopped, it ends after its current item.
int run(const std::shared_ptr<PassPace> &pace);

} // namespace HeadlessScheduler
