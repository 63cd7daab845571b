#pragma once

#include <QString>

// The built-in check of the scheduler ("--scheduler-selftest"): the real
// scheduler pass, draft scheduling and planners over in-memory stand-ins of
// Buffer and the media hosting, in a temporary state folder and workspace of
// their own, so that the user's files and account are never touched.
namespace SchedulerSelfTest {

// Runs every check, printing one line each ("ok   <name>" or "FAIL
// <name>") and the verdict to standard output; 0 when every check passed,
// else 1. The temporary folder is removed in every case.
int run();

// The closing text for `failures` failed checks (it starts with a line feed,
// so it follows an empty line) and the exit status.
struct Verdict
{
    QString text;
    int status = 0;
};
Verdict verdict(int failures);

} // namespace SchedulerSelfTest
