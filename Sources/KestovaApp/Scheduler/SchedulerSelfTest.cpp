#include "Scheduler/SchedulerSelfTest.h"

#include "Scheduler/SchedulerPass.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool check(bool passed, const char *what)
{
    if (!passed)
        std::fprintf(stderr, "scheduler self-test failed: %s\n", what);
    return passed;
}

} // namespace

namespace SchedulerSelfTest {

int run()
{
    QTemporaryDir temporary;
    if (!check(temporary.isValid(), "no temporary state folder"))
        return 1;
    const QString state = temporary.filePath(QStringLiteral("state"));
    bool passed = check(SchedulerPass::run(QStringLiteral("selftest"), state) == SchedulerPass::Outcome::ran,
                        "a pass with a free lock did not run");

    // A second holder of the lock makes the pass skip and say so in the log.
    const int fd = ::open(QFile::encodeName(state + QStringLiteral("/scheduler.lock")).constData(), O_RDWR | O_CLOEXEC);
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    passed &= check(held, "the scheduler lock could not be taken");
    if (held) {
        passed &= check(SchedulerPass::run(QStringLiteral("selftest"), state) == SchedulerPass::Outcome::skipped,
                        "a pass ran while the lock was held");
        QFile log(state + QStringLiteral("/scheduler.log"));
        passed &=
            check(log.open(QIODevice::ReadOnly) && log.readAll().contains("[selftest] skip: another pass is running"),
                  "a skipped pass left no line in the scheduler log");
    }
    if (fd >= 0)
        ::close(fd);
    return passed ? 0 : 1;
}

} // namespace SchedulerSelfTest
