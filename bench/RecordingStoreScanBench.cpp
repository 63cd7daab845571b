// One scan of a recordings folder of 1,000 finished recordings, each a media
// file with its sidecar, without probes. Goal: under 100 ms.

#include "GoalReporter.h"
#include "Library/RecordingStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecordings = 1000;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The recorder's layout: <stem>.mp4 beside <stem>.json, one call a minute.
void fillFolder(const QString &recordings, const QString &workspace)
{
    QDir().mkpath(recordings);
    QDir().mkpath(workspace);
    const QDateTime first = QDateTime::fromSecsSinceEpoch(1735732800); // 2025-01-01
    for (int i = 0; i < kRecordings; ++i) {
        const QDateTime start = first.addSecs(qint64(i) * 3600);
        const QString stem = start.toString(QStringLiteral("yyyy-MM-dd_HHmm"));
        writeFile(recordings + u'/' + stem + QStringLiteral(".mp4"), QByteArray(1024, 'v'));
        const QByteArray sidecar =
            QStringLiteral(R"({"roomCode": "zoom#%1", "startedAt": "%2", "endedAt": "%3",
"videoDevice": "Camera", "audioDevice": "Microphone", "fallbackUsed": false, "interrupted": false, "notes": []})")
                .arg(i)
                .arg(start.toUTC().toString(Qt::ISODate), start.addSecs(1800).toUTC().toString(Qt::ISODate))
                .toUtf8();
        writeFile(recordings + u'/' + stem + QStringLiteral(".json"), sidecar);
    }
}

void BM_ScanThousandRecordings(benchmark::State &state)
{
    QTemporaryDir root;
    const QString recordings = root.filePath(QStringLiteral("Kestova"));
    const QString workspace = root.filePath(QStringLiteral("workspace"));
    const QString stateDir = root.filePath(QStringLiteral("state"));
    fillFolder(recordings, workspace);
    for (auto _ : state) {
        const QList<Recording> listed =
            RecordingStore::scan(recordings, workspace, stateDir, QDateTime::currentDateTime());
        if (listed.size() != kRecordings)
            state.SkipWithError("the scan missed recordings");
        benchmark::DoNotOptimize(listed);
    }
}
BENCHMARK(BM_ScanThousandRecordings)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->Apply(GoalReporter::withBounds)
    ->ReportAggregatesOnly(true);

} // namespace

// Exits 1 unless the median scan is below 100 ms beyond the noise (the
// upper bound of its 95 % interval), or when it did not run.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (const std::optional<double> bound = reporter.highest("BM_ScanThousandRecordings"))
        reporter.hold("scan of 1,000 recordings, upper bound of the median (the highest of 7)", *bound, 100, "ms");
    return reporter.verdict();
}
