#pragma once

// The pass that the scheduler's systemd timer starts ("--run-scheduler").
namespace HeadlessScheduler {

// One pass with the source "background" (skipped and logged when another
// pass holds the lock); 0 in every case.
int run();

} // namespace HeadlessScheduler
