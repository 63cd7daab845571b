// Changes and loads of a 10,000-entry reels.json (one or two Buffer posts an
// entry), as the window and the scheduler pass make them:
//   warm change: approve one key under the lock, read, compare, encode and
//     write crash-safely, when this process wrote the file last (goal: median
//     under 20 ms);
//   change after another writer: the same when another process wrote the
//     file since, so the ledger kept in memory no longer matches it and the
//     file is read and decoded again (goal: median under 40 ms);
//   warm load and load after another writer (no lock).
// Baselines: the change after another writer done by decoding and encoding
// the whole ledger (no lock), and the same reels.json parsed with
// QJsonDocument and written back with PrivateFile::write. The goals fail
// when a change encodes every entry again instead of copying the unchanged
// ones, or when the ledger kept from the last read or write is lost.

#include "Ledger/LedgerFile.h"

#include "PrivateFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "GoalReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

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

void BM_MutateWarm(benchmark::State &state)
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
BENCHMARK(BM_MutateWarm)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// Another process's version of the file: as this one wrote it, with a note
// on the first entry that changes with `round`, so that every version
// differs from the one before and from what this process last wrote.
void writeAsAnotherProcess(benchmark::State &state, const QString &root, const QByteArray &written, int round)
{
    QByteArray bytes = written;
    const QByteArray first = "\"failures\" : 0,\n";
    const qsizetype at = bytes.indexOf(first);
    bytes.insert(at + first.size(), "      \"note\" : \"round " + QByteArray::number(round) + "\",\n");
    if (at < 0 || KVSupport::PrivateFile::write(bytes, LedgerFile::path(root)))
        state.SkipWithError("the other writer's version was not written");
}

QByteArray fileBytes(const QString &root)
{
    QFile file(LedgerFile::path(root));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_MutateAfterAnotherWriter(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = fillLedger(dir);
    const QByteArray written = fileBytes(root);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writeAsAnotherProcess(state, root, written, ++round);
        state.ResumeTiming();
        const auto change = LedgerFile::mutate(root, [&now](ReelLedger &ledger) { ledger.approve(target, now); });
        if (change.outcome.kind != LedgerFile::Outcome::Kind::written)
            state.SkipWithError("the change was not written");
    }
    if (LedgerFile::load(root).entry(target).review != ReviewState::approved)
        state.SkipWithError("the change did not stick");
}
BENCHMARK(BM_MutateAfterAnotherWriter)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_LoadWarm(benchmark::State &state)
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
BENCHMARK(BM_LoadWarm)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_LoadAfterAnotherWriter(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = fillLedger(dir);
    const QByteArray written = fileBytes(root);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writeAsAnotherProcess(state, root, written, ++round);
        state.ResumeTiming();
        const ReelLedger ledger = LedgerFile::load(root);
        if (ledger.reels.size() != kEntries + 1)
            state.SkipWithError("the ledger did not load");
        benchmark::DoNotOptimize(ledger);
    }
}
BENCHMARK(BM_LoadAfterAnotherWriter)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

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

// What a change after another writer costs when every entry is encoded
// again: read, decode, encode the whole ledger, write. No lock, no compare.
void BM_BaselineDecodeEncodeAll(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = LedgerFile::path(fillLedger(dir));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("no reels.json");
        ReelLedger::Decoded decoded = ReelLedger::decode(file.readAll());
        decoded.ledger.approve(target, now);
        const std::optional<QByteArray> bytes = decoded.ledger.encode();
        if (!bytes || KVSupport::PrivateFile::write(*bytes, path))
            state.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_BaselineDecodeEncodeAll)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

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

// Exits 1 when a median misses its goal.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const std::pair<const char *, double> goals[] = {{"BM_MutateWarm", 20.0}, {"BM_MutateAfterAnotherWriter", 40.0}};
    for (const auto &[name, goal] : goals) {
        const auto found = reporter.medians.find(name);
        if (found != reporter.medians.end()) // else filtered out
            reporter.hold(std::string(name) + " median", found->second, goal, "ms");
    }
    return reporter.verdict();
}
