// ledger-helper mutate <root> <prefix> <count>
//     approves <prefix>/<n> for n < count, one ledger change each, and checks
//     after every change that reels.json decodes and holds the new key
// ledger-helper hold-ledger <root>
//     takes reels.lock inside a ledger change, says "locked" and waits to be killed
// ledger-helper hold-scheduler <root>
//     takes scheduler.lock, says "locked" and waits to be killed
// ledger-helper log <root> <tag> <count>
//     appends count lines "[<tag>] line <n>" to the scheduler log

#include "Ledger/FileLock.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/SchedulerLog.h"

#include <QDateTime>
#include <QString>

#include <cstdio>

#include <unistd.h>

namespace {

[[noreturn]] void holdUntilKilled()
{
    std::puts("locked");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

int mutateMany(const QString &root, const QString &prefix, int count)
{
    for (int n = 0; n < count; ++n) {
        const QString key = prefix + u'/' + QString::number(n);
        const auto change = LedgerFile::mutate(
            root, [&key](ReelLedger &ledger) { ledger.approve(key, QDateTime::currentDateTimeUtc()); });
        if (change.outcome.kind != LedgerFile::Outcome::Kind::written) {
            std::fprintf(stderr, "change %d: %s\n", n, qPrintable(change.outcome.sentence));
            return 2;
        }
        const LedgerFile::Loaded loaded = LedgerFile::read(root);
        if (loaded.state != LedgerFile::Loaded::State::read || !loaded.ledger.reels.contains(key)) {
            std::fprintf(stderr, "after change %d: %s\n", n, qPrintable(loaded.error));
            return 3;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString root = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (command == u"mutate" && argc == 5)
        return mutateMany(root, QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    if (command == u"hold-ledger" && argc == 3) {
        LedgerFile::mutate(root, [](ReelLedger &) { holdUntilKilled(); });
        return 1;
    }
    if (command == u"hold-scheduler" && argc == 3) {
        const FileLock lock = FileLock::tryLock(root + QStringLiteral("/scheduler.lock"));
        if (!lock)
            return 3;
        holdUntilKilled();
    }
    if (command == u"log" && argc == 5) {
        const QString tag = QString::fromLocal8Bit(argv[3]);
        for (int n = 0, count = std::atoi(argv[4]); n < count; ++n)
            SchedulerLog::append(QStringLiteral("[%1] line %2").arg(tag).arg(n), root);
        return 0;
    }
    std::fputs("usage: ledger-helper mutate|hold-ledger|hold-scheduler|log <root> …\n", stderr);
    return 64;
}
