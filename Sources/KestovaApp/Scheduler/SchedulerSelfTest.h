#pragma once

// The built-in check of the scheduler ("--scheduler-selftest"), run in a
// temporary state folder of its own so that the user's files are never
// touched.
namespace SchedulerSelfTest {

// 0 when every check passed, 1 when any failed; each failure is printed to
// standard error.
int run();

} // namespace SchedulerSelfTest
