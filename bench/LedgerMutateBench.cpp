// One ledger change on a 10,000-entry reels.json (one or two Buffer posts an
// entry): approve one key under the lock, read, decode, compare, encode and
// write crash-safely. Goal: median under 20 ms. Also one unlocked load, and
// the decoding of the file that a change after another process's write
// needs (the ledger kept in memory no longer matches the file then).
// Baseline: the same reels.json parsed with QJsonDocument and written back
// with PrivateFile::write, without typed decoding or lock.

#include "Ledger/LedgerFile.h"

#include "PrivateFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 10000;
const QString target = QStringLiteral("2025-06-30_1200/Z9_target.mp4");

QString fillLedger(const QTemporaryDir &dir)
{
    const QString root = dir.filePath(QStringLiteral("state"));
    const QDateTime first = QDateTime::fromSecsSinceEpoch(1735732800, Qt::UTC); // 2025-01-01
    LedgerFile::mutate(root, [&first](ReelLedger &ledger) {
        for (int i = 0; i < kEntries; ++i) {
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

void BM_MutateApproveOneKey(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = fillLedger(dir);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        const auto change = LedgerFile::mutate(root, [&now](ReelLedger &ledger) { ledger.approve(target, now); });
        if (change.outcome.kind != LedgerFile::Outcome::Kind::written)
            state.SkipWithError("the change was not written");
        state.PauseTiming();
        LedgerFile::mutate(root, [](ReelLedger &ledger) { return ledger.undo(target); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MutateApproveOneKey)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_Load(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = fillLedger(dir);
    for (auto _ : state) {
        const ReelLedger ledger = LedgerFile::load(root);
        if (ledger.reels.size() != kEntries + 1)
            state.SkipWithError("the ledger did not load");
        benchmark::DoNotOptimize(ledger);
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_DecodeWholeFile(benchmark::State &state)
{
    QTemporaryDir dir;
    QFile file(LedgerFile::path(fillLedger(dir)));
    if (!file.open(QIODevice::ReadOnly))
        state.SkipWithError("no reels.json");
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        const ReelLedger::Decoded decoded = ReelLedger::decode(bytes);
        if (!decoded.ok())
            state.SkipWithError("the ledger did not decode");
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_DecodeWholeFile)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_BaselineJsonDocumentRoundTrip(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = LedgerFile::path(fillLedger(dir));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("no reels.json");
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        if (KVSupport::PrivateFile::write(document.toJson(QJsonDocument::Indented), path))
            state.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_BaselineJsonDocumentRoundTrip)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
