// CSV import at scale: many new tags, and a Toggl file of a million rows (about 106 MB).
// Peak memory is the process's (the file is built in memory first, then written and freed), so run
// the large-file case on its own to read peak_rss_mb:
//   import_bench --benchmark_filter=LargeToggl
#include "shared/reports/ImportFile.h"
#include "shared/reports/TogglImportService.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/resource.h>

using namespace quorva;

namespace {

const QTimeZone kZone("Europe/Berlin");

QByteArray togglFile(int rows, int projects) {
    QByteArray csv =
        "\xEF\xBB\xBF\"User\",\"Email\",\"Client\",\"Project\",\"Task\",\"Description\",\"Billable\","
        "\"Start date\",\"Start time\",\"End date\",\"End time\",\"Duration\",\"Tags\"\n";
    csv.reserve(qsizetype(rows) * 112);
    for (int i = 0; i < rows; ++i) {
        const int day = 1 + (i / 40) % 28;
        const int hour = 8 + (i % 10);
        const QByteArray date = QByteArray("2025-03-") + (day < 10 ? "0" : "") + QByteArray::number(day);
        const QByteArray h = (hour < 10 ? "0" : "") + QByteArray::number(hour);
        csv += "\"\",\"\",\"Acme\",\"Project " + QByteArray::number(i % projects) +
               "\",\"\",\"Reviewed the numbers\",\"No\",\"" + date + "\",\"" + h + ":05:00\",\"" + date +
               "\",\"" + h + ":50:00\",\"00:45:00\",\"\"\n";
    }
    return csv;
}

double peakRssMegabytes() {
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Every row names a tag nobody has yet.
void BM_ImportNewTags(benchmark::State& state) {
    const QString csv = QString::fromUtf8(togglFile(int(state.range(0)), int(state.range(0))));
    const TogglImportService importer(kZone);
    for (auto _ : state)
        benchmark::DoNotOptimize(importer.parse(csv, {}));
}

// From the file on disk to the parse result, as the import flow does it.
void BM_ImportLargeToggl(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("toggl.csv"));
    {
        const QByteArray bytes = togglFile(1000000, 20);
        state.counters["file_mb"] = double(bytes.size()) / 1e6;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    const TogglImportService importer(kZone);
    for (auto _ : state) {
        const ImportParseResult result = importer.parse(ImportFile::read(path), {});
        benchmark::DoNotOptimize(result.records.size());
    }
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}

} // namespace

BENCHMARK(BM_ImportNewTags)->Arg(500)->Arg(4000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportLargeToggl)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
