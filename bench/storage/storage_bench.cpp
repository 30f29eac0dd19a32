// The automerge store on a realistic data folder: five years of about ten records a day, and a current
// month of 1,000 records. Every record is written the way the app writes it, one change to start the
// timer and one to stop it, by an actor of its own, so the documents carry a realistic history.
//
//     storage_bench [--benchmark_repetitions=N]     (QUORVA_BENCH_FOLDER=path keeps the generated folder)

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <memory>

#include "shared/automerge/AutomergeDocument.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/StorageFiles.h"

using namespace quorva;

namespace {

constexpr int firstYear = 2021;
constexpr int years = 5;
constexpr int recordsPerDay = 10;
constexpr int currentMonthRecords = 1000;
const YearMonth currentMonth{firstYear + years, 1};

QDateTime at(int year, int month, int day, int secondOfDay) {
    return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone::utc()).addSecs(secondOfDay);
}

TimeRecord recordAt(const QDateTime& start) {
    return TimeRecord(QUuid::createUuid(), start, std::nullopt, QUuid::createUuid(),
                      QStringLiteral("Working on the quarterly report"), {}, {});
}

// One month document whose records were each started and then stopped in a change of their own.
void writeMonth(const DataFolderLayout& layout, YearMonth month, int count) {
    const SharedDocument document = AutomergeDocument::create();
    const int days = QDate(month.year, month.month, 1).daysInMonth();
    for (int i = 0; i < count; ++i) {
        const int day = 1 + i * days / count;
        // Each timer is started and stopped by one app session, each session with an actor of its own.
        document->setActor(automerge::ActorId::random());
        TimeRecord record = recordAt(at(month.year, month.month, day, 8 * 3600 + (i % recordsPerDay) * 1800));
        const AutomergeTimeRecord view = AutomergeTimeRecord::create(document, automerge::ROOT, record);
        document->commit(record.startTime().toSecsSinceEpoch());
        record.setEndTime(record.startTime().addSecs(1500));
        view.update(record);
        document->commit(record.endTime()->toSecsSinceEpoch());
    }
    StorageFiles::ensureDirectoryExists(layout.yearPath(month.year));
    StorageFiles::writeAtomically(layout.recordDocumentPath(month.year, month.month),
                                  AutomergeDocument::save(*document));
}

class DataFolder {
public:
    DataFolder() {
        const QByteArray kept = qgetenv("QUORVA_BENCH_FOLDER");
        if (!kept.isEmpty()) {
            m_path = QString::fromLocal8Bit(kept);
        } else {
            m_temporary = std::make_unique<QTemporaryDir>();
            m_path = m_temporary->path();
        }
        const DataFolderLayout layout(m_path);
        if (QFileInfo::exists(layout.recordDocumentPath(currentMonth.year, currentMonth.month)))
            return;
        QElapsedTimer timer;
        timer.start();
        for (int year = firstYear; year < firstYear + years; ++year) {
            for (int month = 1; month <= 12; ++month)
                writeMonth(layout, {year, month}, QDate(year, month, 1).daysInMonth() * recordsPerDay);
        }
        writeMonth(layout, currentMonth, currentMonthRecords);
        std::fprintf(stderr, "generated %s in %.1f s\n", qPrintable(m_path), double(timer.elapsed()) / 1000);
    }
    const QString& path() const { return m_path; }

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_path;
};

const DataFolder& folder() {
    static const DataFolder instance;
    return instance;
}

AutomergeStorageService makeStore() {
    return AutomergeStorageService(folder().path(), {}, QTimeZone::utc());
}

qint64 fileSize(YearMonth month) {
    return QFileInfo(DataFolderLayout(folder().path()).recordDocumentPath(month.year, month.month)).size();
}

// The engine's share of a cold read: loading one month document from its bytes.
void BM_LoadMonthDocument(benchmark::State& state, YearMonth month) {
    const QByteArray bytes =
        StorageFiles::readAll(DataFolderLayout(folder().path()).recordDocumentPath(month.year, month.month));
    for (auto _ : state)
        benchmark::DoNotOptimize(AutomergeDocument::load(bytes));
    state.counters["month_bytes"] = double(bytes.size());
}
BENCHMARK_CAPTURE(BM_LoadMonthDocument, typical_month, YearMonth{firstYear + 2, 6})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMonthDocument, current_month, currentMonth)->Unit(benchmark::kMillisecond);

// The engine's share of every write: saving the whole month document.
void BM_SaveMonthDocument(benchmark::State& state, YearMonth month) {
    const SharedDocument document = AutomergeDocument::load(
        StorageFiles::readAll(DataFolderLayout(folder().path()).recordDocumentPath(month.year, month.month)));
    for (auto _ : state)
        benchmark::DoNotOptimize(AutomergeDocument::save(*document));
}
BENCHMARK_CAPTURE(BM_SaveMonthDocument, current_month, currentMonth)->Unit(benchmark::kMillisecond);

// Reading with an empty cache, as a fresh store (a shortcut's) does.
void BM_ReadMonthCold(benchmark::State& state, YearMonth month) {
    const QDateTime from = at(month.year, month.month, 1, 0);
    const QDateTime to = from.addMonths(1).addMSecs(-1);
    qsizetype count = 0;
    for (auto _ : state) {
        AutomergeStorageService store = makeStore();
        count = store.loadRecords(from, to).size();
    }
    state.counters["records"] = double(count);
    state.counters["month_bytes"] = double(fileSize(month));
}
BENCHMARK_CAPTURE(BM_ReadMonthCold, typical_month, YearMonth{firstYear + 2, 6})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadMonthCold, current_month, currentMonth)->Unit(benchmark::kMillisecond);

void BM_ReadYearCold(benchmark::State& state) {
    const QDateTime from = at(firstYear + 2, 1, 1, 0);
    const QDateTime to = from.addYears(1).addMSecs(-1);
    qsizetype count = 0;
    for (auto _ : state) {
        AutomergeStorageService store = makeStore();
        count = store.loadRecords(from, to).size();
    }
    state.counters["records"] = double(count);
}
BENCHMARK(BM_ReadYearCold)->Unit(benchmark::kMillisecond);

void BM_ReadAllCold(benchmark::State& state) {
    qsizetype count = 0;
    for (auto _ : state) {
        AutomergeStorageService store = makeStore();
        count = store.loadAllRecords().size();
    }
    state.counters["records"] = double(count);
}
BENCHMARK(BM_ReadAllCold)->Unit(benchmark::kMillisecond);

// The change poll of an active app, every 5 s, on a store that has read everything.
void BM_ChangePoll(benchmark::State& state) {
    AutomergeStorageService store = makeStore();
    store.loadAllRecords();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.hasExternalChanges());
}
BENCHMARK(BM_ChangePoll)->Unit(benchmark::kMicrosecond);

// Start a timer and stop it: two whole locked writes (re-read, modify, commit, save, atomic write), the
// stop also refreshing the record-month index over the five years of month files.
void BM_StartAndStopTimer(benchmark::State& state) {
    AutomergeStorageService store = makeStore();
    store.loadAllRecords();
    int minute = 0;
    for (auto _ : state) {
        TimeRecord record =
            recordAt(at(currentMonth.year, currentMonth.month, 20, 6 * 3600 + 60 * (minute++ % 600)));
        store.saveRecord(record);
        record.setEndTime(record.startTime().addSecs(30));
        store.updateRecord(record);
    }
    state.counters["month_bytes"] = double(fileSize(currentMonth));
}
// Registered last and with few iterations: every iteration adds a record to the current month, which
// the read benchmarks above measure at its generated size.
BENCHMARK(BM_StartAndStopTimer)->Unit(benchmark::kMillisecond)->Iterations(50);

// The same when another writer (a shortcut's store, another process) wrote in between: each write must
// then read the current month again.
void BM_StartAndStopTimerAlternatingWriters(benchmark::State& state) {
    AutomergeStorageService app = makeStore();
    AutomergeStorageService shortcut = makeStore();
    int minute = 0;
    for (auto _ : state) {
        TimeRecord record =
            recordAt(at(currentMonth.year, currentMonth.month, 21, 6 * 3600 + 60 * (minute++ % 600)));
        app.saveRecord(record);
        record.setEndTime(record.startTime().addSecs(30));
        shortcut.updateRecord(record);
    }
}
BENCHMARK(BM_StartAndStopTimerAlternatingWriters)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("dev.quorva.app.storage.info=false"));
    benchmark::Initialize(&argc, argv);
    folder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
