// Peak memory of reading a large reels.json as the window does at start: the
// review store's read on its worker and, beside it, a read on another thread
// (the scheduler's pass, an action), then the store's next reload of the
// same file. The ledger is written as Python's json writes it (", " and ": "
// separators, keys in no order), not in the program's own layout, about 50
// MB: 238,000 rejected reels.
//
//   LedgerMemoryBench [entries]
//
// Measured: the growth of the peak resident size (VmHWM) from just before
// the first read to the settled store. Goal: at most 2 × the file's size. It
// fails when a read keeps a second ledger or a second copy of the file's
// bytes, or when reads side by side each decode the whole file.

#include "Ledger/LedgerFile.h"
#include "Ledger/ReviewStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "GoalReporter.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <vector>

namespace {

// reels.json with `entries` rejected reels, in the form of python3's
// json.dump: one line, ", " and ": ", keys in a shuffled order.
bool writePythonLedger(const QString &file, int entries)
{
    std::vector<int> order(size_t(entries), 0);
    for (int i = 0; i < entries; ++i)
        order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(69));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "{\"reels\": {";
    for (size_t at = 0; at < order.size(); ++at) {
        const int i = order[at];
        if (at > 0)
            text += ", ";
        text += QStringLiteral("\"2023-%1-%2_%3/%4_reel-%5-about-the-weekly-call-with-the-design-team-and-the-"
                               "pricing.mp4\": {\"review\": \"rejected\", \"reviewedAt\": "
                               "\"2024-06-02T10:%6:%7Z\", \"posts\": {}, \"failures\": 0, \"lastError\": null}")
                    .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(i % 2400, 4, 10, QLatin1Char('0'))
                    .arg(QLatin1Char(char('A' + i % 8)))
                    .arg(i, 6, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                    .toUtf8();
        if (text.size() > 1024 * 1024) {
            out.write(text);
            text.clear();
        }
    }
    text += "}}";
    return out.write(text) == text.size() && out.flush();
}

// A field of /proc/self/status, in bytes.
double statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').constFirst().toDouble() * 1024;
    }
    return 0;
}

// Runs the event loop until `done` holds.
template <typename Done> void spinUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 238000;
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("state"));
    const QString workspace = dir.filePath(QStringLiteral("workspace"));
    if (!QDir().mkpath(root) || !QDir().mkpath(workspace) || !writePythonLedger(LedgerFile::path(root), entries)) {
        std::printf("the ledger can't be written in %s\n", qPrintable(root));
        return 1;
    }
    const double fileSize = double(QFileInfo(LedgerFile::path(root)).size());

    // What writing the file left behind is handed back, and the peak starts
    // from here.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
        std::printf("the peak can't be reset\n");
        return 1;
    }
    clear.close();
    const double before = statusBytes("VmHWM:");

    ReviewStore store(root, workspace);
    std::future<LedgerFile::Loaded> beside = std::async(std::launch::async, [&root] { return LedgerFile::read(root); });
    int changes = 0;
    QObject::connect(&store, &ReviewStore::ledgerChanged, [&changes] { ++changes; });
    spinUntil([&] { return changes > 0; });
    const LedgerFile::Loaded besideRead = beside.get();
    // The next reload reads the same bytes.
    spinUntil([&] { return !store.working(); });
    store.reload();
    spinUntil([&] { return !store.working(); });
    if (store.ledger().reels.size() != entries || besideRead.ledger.reels.size() != entries) {
        std::printf("the ledger read %lld and %lld entries of %d\n", qlonglong(store.ledger().reels.size()),
                    qlonglong(besideRead.ledger.reels.size()), entries);
        return 1;
    }
    const double peak = statusBytes("VmHWM:");

    GoalReporter reporter;
    std::printf("reels.json: %d entries, %.1f MB; peak before the reads %.1f MB, after %.1f MB\n", entries,
                fileSize / 1e6, before / 1e6, peak / 1e6);
    reporter.hold("peak growth over the file's size", (peak - before) / fileSize, 2.0, "x");
    return reporter.verdict();
}
