#pragma once

// The pass that the scheduler's systemd timer starts ("--run-scheduler"):
// the process has no window and does nothing else, so the pass blocks.
namespace HeadlessScheduler {

// One live pass with the source "background" under scheduler.lock (skipped
// and logged when another pass holds it); 0 in every case.
int run();

} // namespace HeadlessScheduler
