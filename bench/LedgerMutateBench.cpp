// Changes of reels.json (one or two Buffer posts an entry) at 10,000 and
// 100,000 entries, as the window and the scheduler pass make them, each held
// to a baseline measured in the same round, so that the goals hold however
// fast the machine and however large the file:
//   warm change: approve one key under the lock, read, compare, encode and
//     write crash-safely, when this process wrote the file last; against the
//     write floor, the same bytes written as the ledger must write them
//     (temporary file, fsync, rename, folder sync), just before and just
//     after the change. Goal: at most 1.5×.
//   change after another writer: the same when another process changed one
//     entry since this one last read the file, so the ledger kept in memory
//     no longer matches it;
//     against decoding the whole file, changing it and encoding all of it
//     again (read, decode, encode, write; no lock). Goal: at most 0.5×.
//   load after another writer (no lock), shown beside them.
// Each round runs every case once, in an order that turns from round to
// round; the figures are medians of the rounds' ratios with their lowest and
// highest. The goals fail when a change decodes every entry again after
// another writer instead of the entries that writer changed, when it encodes
// every entry again instead of copying the unchanged ones, or when it copies
// or compares the whole ledger entry by entry on the way.
// A size runs at least `least` rounds and goes on while a goal's verdict is
// open, up to `most`: a verdict is decided when the 95 % bounds of its median
// ratio lie on one side of the goal (as bench/verdicts.py decides), so that
// a run again at the same load gives the same verdict. A goal still open
// after `most` rounds is not reached.
// The allocator works as in the program, with its defaults: a large block
// comes fresh from the kernel and goes back when freed, so a round may pay
// for the kernel handing out pages as the program does; the page faults
// after the warm-up are printed.
//
// Usage: LedgerMutateBench [least rounds] [most rounds]   (default 15 and
// 41; the first round of each size is a warm-up and not counted)

#include "Ledger/LedgerFile.h"

#include "PrivateFile.h"

#include <QFile>
#include <QTemporaryDir>

#include "GoalReporter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {

const QString target = QStringLiteral("2025-06-30_1200/Z9_target.mp4");

QString fillLedger(const QTemporaryDir &dir, int entries)
{
    const QString root = dir.filePath(QStringLiteral("state"));
    const QDateTime first = QDateTime::fromSecsSinceEpoch(1735732800, Qt::UTC); // 2025-01-01
    LedgerFile::mutate(root, [&first, entries](ReelLedger &ledger) {
        for (int i = 0; i < entries; ++i) {
            const QDateTime made = first.addSecs(qint64(i) * 600);
            const QString key = ReelLedger::key(made.toString(QStringLiteral("yyyy-MM-dd_HHmm")),
                                                QStringLiteral("C%1_a-moment-worth-a-reel.mp4").arg(i % 12));
            ReelEntry entry{.review = ReviewState::approved, .reviewedAt = made};
            for (int channel = 0; channel < 1 + i % 2; ++channel) {
                ChannelPost post{.postId = QStringLiteral("65f%1a%2").arg(i, 8, 16, QLatin1Char('0')).arg(channel),
                                 .dueAt = made.addDays(2),
                                 .status = i % 3 ? ChannelPost::Status::scheduled : ChannelPost::Status::posted,
                                 .verified = true,
                                 .createdAt = made};
                post.videoURL = QStringLiteral("https://cdn.example.com/v/%1.mp4").arg(i);
                entry.posts.insert(QStringLiteral("channel-%1").arg(channel), post);
            }
            ledger.reels.insert(key, entry);
        }
        ledger.reels.insert(target, ReelEntry{});
    });
    return root;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double millisecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The goals: a warm change at most 1.5 × the write floor, a change after
// another writer at most 0.5 × decoding and encoding all.
constexpr double warmGoal = 1.5;
constexpr double afterGoal = 0.5;

struct Spread
{
    double median = 0, lowest = 0, highest = 0;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {.median = median, .lowest = values.front(), .highest = values.back()};
}

// The 95 % bounds of the median of `values`, from the sign test: the k-th
// lowest and k-th highest, k the largest with P(Binomial(n, 1/2) < k) at
// most 2.5 % (the lowest and highest of fewer than 6 values).
std::pair<double, double> medianBounds(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    size_t k = 0;
    double tail = 0, term = std::pow(0.5, double(n)); // P(X = k), from k = 0
    while (k < n / 2 && tail + term <= 0.025) {
        tail += term;
        term = term * double(n - k) / double(k + 1);
        ++k;
    }
    k = std::max<size_t>(k, 1);
    return {values[k - 1], values[n - k]};
}

// Whether the bounds of the median of `ratios` leave `goal` on one side.
bool decided(const std::vector<double> &ratios, double goal)
{
    const auto [low, high] = medianBounds(ratios);
    return goal < low || high < goal;
}

long pageFaultsNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double loadNow()
{
    double load[1] = {};
    getloadavg(load, 1);
    return load[0];
}

// One size: every case once a round, the order turning; true when a case
// failed to do its work.
bool measure(int entries, int least, int most, GoalReporter &reporter)
{
    QTemporaryDir dir;
    const QString root = fillLedger(dir, entries);
    const QString path = LedgerFile::path(root);
    const QString floorPath = dir.filePath(QStringLiteral("state/floor.json"));
    const QByteArray written = fileBytes(path);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    bool failed = false;
    const auto check = [&failed](bool ok, const char *what) {
        if (!ok && !failed)
            std::printf("%s\n", what);
        failed = failed || !ok;
    };
    // Approves the target, or takes an approval back: a change either way.
    const auto approve = [&] {
        const auto change = LedgerFile::mutate(root, [&now](ReelLedger &ledger) {
            if (ledger.entry(target).review == ReviewState::approved)
                ledger.undo(target);
            else
                ledger.approve(target, now);
        });
        check(change.outcome.kind == LedgerFile::Outcome::Kind::written, "the change was not written");
    };
    // Another process's change, after this one read the file (as the
    // window does every few seconds): the file as it stands, with the note
    // on the first entry set to one that no version had before.
    int versions = 0;
    const auto writeAsAnotherProcess = [&] {
        const int round = ++versions;
        LedgerFile::load(root);
        QByteArray bytes = fileBytes(path);
        const QByteArray first = "\"failures\" : 0,\n";
        const QByteArray note = "      \"note\" : \"round ";
        const qsizetype at = bytes.indexOf(first) + first.size();
        if (bytes.sliced(at).startsWith(note))
            bytes.remove(at, bytes.indexOf('\n', at) + 1 - at);
        bytes.insert(at, note + QByteArray::number(round) + "\",\n");
        check(at >= first.size() && !KVSupport::PrivateFile::write(bytes, path),
              "the other writer's version was not written");
    };

    enum Case { warm, afterAnother, loadAfterAnother, decodeEncodeAll, writeFloor, caseCount };
    const char *const names[caseCount] = {"warm change", "change after another writer", "load after another writer",
                                          "decode and encode all", "write floor"};
    std::vector<double> times[caseCount];
    std::vector<double> warmRatios, afterRatios;
    const double loadBefore = loadNow();
    int rounds = 0;
    long faultsAfterWarmUp = 0;
    for (int round = 0;
         round <= least || (round <= most && !(decided(warmRatios, warmGoal) && decided(afterRatios, afterGoal)));
         ++round) {
        double took[caseCount] = {};
        // The write floor just before and just after the warm change, each
        // counting half: a write's time drifts with the disk's other work,
        // and a floor taken on both sides of the change follows it.
        static const std::vector<std::vector<Case>> blocks = {
            {writeFloor, warm, writeFloor}, {afterAnother}, {loadAfterAnother}, {decodeEncodeAll}};
        std::vector<Case> order;
        for (size_t block = 0; block < blocks.size(); ++block) {
            const std::vector<Case> &cases = blocks[(block + size_t(round)) % blocks.size()];
            order.insert(order.end(), cases.cbegin(), cases.cend());
        }
        for (const Case which : order) {
            switch (which) {
            case warm:
                // This process writes last; the target is pending again.
                LedgerFile::mutate(root, [round](ReelLedger &ledger) {
                    ledger.reels[target] = ReelEntry{.note = QStringLiteral("round %1").arg(round)};
                });
                took[which] = millisecondsOf(approve);
                break;
            case afterAnother:
                writeAsAnotherProcess();
                took[which] = millisecondsOf(approve);
                break;
            case loadAfterAnother:
                writeAsAnotherProcess();
                took[which] =
                    millisecondsOf([&] { check(LedgerFile::load(root).reels.size() == entries + 1, "no load"); });
                break;
            case decodeEncodeAll:
                took[which] = millisecondsOf([&] {
                    ReelLedger::Decoded decoded = ReelLedger::decode(fileBytes(path));
                    decoded.ledger.reels[target].note = QStringLiteral("baseline %1").arg(round);
                    const std::optional<QByteArray> bytes = decoded.ledger.encode();
                    check(bytes && !KVSupport::PrivateFile::write(*bytes, path), "the baseline's write failed");
                });
                break;
            case writeFloor: {
                const QByteArray bytes = fileBytes(path);
                took[which] += millisecondsOf([&] {
                                   check(!KVSupport::PrivateFile::write(bytes, floorPath), "the floor's write failed");
                               }) /
                               2;
                break;
            }
            case caseCount:
                break;
            }
        }
        if (round == 0) {
            faultsAfterWarmUp = pageFaultsNow();
            continue; // warm-up
        }
        for (int which = 0; which < caseCount; ++which)
            times[which].push_back(took[which]);
        warmRatios.push_back(took[warm] / took[writeFloor]);
        afterRatios.push_back(took[afterAnother] / took[decodeEncodeAll]);
        rounds = round;
    }
    const double loadAfter = loadNow();
    const long faults = pageFaultsNow() - faultsAfterWarmUp;

    std::printf("\n%d entries, reels.json %.1f MB, %d rounds, load %.2f before, %.2f after, %ld page faults after "
                "the warm-up\n",
                entries, double(written.size()) / 1e6, rounds, loadBefore, loadAfter, faults);
    for (int which = 0; which < caseCount; ++which) {
        const Spread s = spread(times[which]);
        std::printf("  %-28s median %8.2f ms  (%.2f–%.2f)\n", names[which], s.median, s.lowest, s.highest);
    }
    const Spread w = spread(warmRatios), a = spread(afterRatios);
    const auto printBounds = [](const std::vector<double> &ratios, double goal) {
        const auto [low, high] = medianBounds(ratios);
        std::printf("    95 %% bounds of the median %.2f–%.2f: %s\n", low, high,
                    decided(ratios, goal) ? "decided" : "UNDECIDED, within the noise of the goal");
    };
    std::printf("  warm change / write floor: %.2f× (%.2f–%.2f)\n", w.median, w.lowest, w.highest);
    printBounds(warmRatios, warmGoal);
    std::printf("  after another writer / decode and encode all: %.2f× (%.2f–%.2f)\n", a.median, a.lowest, a.highest);
    printBounds(afterRatios, afterGoal);
    const std::string size = std::to_string(entries) + " entries: ";
    // A goal is reached when the rounds show it: the upper end of its
    // median's bounds within it. A median within the noise of its goal is
    // otherwise judged by chance, one way in one run and the other way in
    // the next.
    reporter.hold(size + "warm change / write floor, upper bound of the median", medianBounds(warmRatios).second,
                  warmGoal, "x");
    reporter.hold(size + "after another writer / decode and encode all, upper bound of the median",
                  medianBounds(afterRatios).second, afterGoal, "x");
    return failed;
}

} // namespace

// Exits 1 when a median ratio misses its goal or a case fails.
int main(int argc, char **argv)
{
    const int least = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int most = argc > 2 ? std::max(least, std::atoi(argv[2])) : std::max(least, 41);
    GoalReporter reporter;
    bool failed = false;
    for (const int entries : {10000, 100000})
        failed = measure(entries, least, most, reporter) || failed;
    const int verdict = reporter.verdict();
    return failed ? 1 : verdict;
}
