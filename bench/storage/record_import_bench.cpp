// Storing an imported export: 10,000 new records spread over twelve months, into an empty data folder,
// one record per write (the path every single save takes) and a month at a time (saveRecords). Wall
// time, as the user waits it: every write ends in a synced file write. Then the question saveRecords
// asks of every new record once the months are known by their summaries' filters (after start-up or
// an earlier import): which of five years of months may hold it.
//
//     record_import_bench [--benchmark_filter=Batched]

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include "../QuietBenchmarks.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/RecordMonthIndex.h"

#include <memory>
#include <vector>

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

void BM_NewRecordInFilteredMonths(benchmark::State& state) {
    const auto newIds = [](int count) {
        std::vector<QUuid> ids(static_cast<size_t>(count));
        for (QUuid& id : ids)
            id = QUuid::createUuid();
        return ids;
    };
    RecordMonthIndex index;
    for (int month = 0; month < 60; ++month)
        index.indexMonthFiltered(QString::number(month),
                                 std::make_shared<const RecordIdFilter>(RecordIdFilter::of(newIds(1700))));
    const std::vector<QUuid> imported = newIds(100000);
    size_t next = 0;
    qsizetype maybe = 0;
    for (auto _ : state) {
        maybe += index.monthsThatMayHold(imported[next]).size();
        next = (next + 1) % imported.size();
    }
    benchmark::DoNotOptimize(maybe);
}
BENCHMARK(BM_NewRecordInFilteredMonths)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return runQuietBenchmarks(argc, argv);
}
