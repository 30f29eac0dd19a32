// Storing an imported export: 10,000 new records spread over twelve months, into an empty data folder,
// one record per write (the path every single save takes) and a month at a time (saveRecords). Wall
// time, as the user waits it: every write ends in a synced file write.
//
//     record_import_bench [--benchmark_filter=Batched]

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimeZone>

#include "shared/storage/AutomergeStorageService.h"

using namespace quorva;

namespace {

// Ordered by start time, as the exports list them: about 830 records a month, some 27 a day.
QList<TimeRecord> exportedRecords(int count) {
    const QDateTime first(QDate(2025, 1, 1), QTime(8, 0), QTimeZone::utc());
    const qint64 spacing = 365LL * 24 * 3600 / count;
    const QUuid tag = QUuid::createUuid();
    QList<TimeRecord> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QDateTime start = first.addSecs(i * spacing);
        records.append(TimeRecord(QUuid::createUuid(), start, start.addSecs(spacing / 2), tag,
                                  QStringLiteral("Reviewed the numbers for entry %1").arg(i), {}, {}));
    }
    return records;
}

template <typename Store> void runImport(benchmark::State& state, const Store& storeRecords) {
    const QList<TimeRecord> records = exportedRecords(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
        state.ResumeTiming();
        storeRecords(store, records);
        state.PauseTiming();
        if (AutomergeStorageService(folder.path(), {}, QTimeZone::utc()).loadAllRecords().size() !=
            records.size())
            state.SkipWithError("not every record was stored");
        state.ResumeTiming();
    }
    state.counters["records_per_s"] =
        benchmark::Counter(double(records.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ImportOneRecordPerWrite(benchmark::State& state) {
    runImport(state, [](AutomergeStorageService& store, const QList<TimeRecord>& records) {
        for (const TimeRecord& record : records)
            store.saveRecord(record);
    });
}
BENCHMARK(BM_ImportOneRecordPerWrite)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ImportBatched(benchmark::State& state) {
    runImport(state, [](AutomergeStorageService& store, const QList<TimeRecord>& records) {
        store.saveRecords(records, {});
    });
}
BENCHMARK(BM_ImportBatched)
    ->Arg(10000)
    ->Arg(150000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("dev.quorva.app.storage.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
