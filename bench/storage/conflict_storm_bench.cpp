// A storm of sync-conflict copies: many machines' versions of one month appear beside it at once, as
// when a sync tool catches up after days offline or two folders keep syncing each other's copies.
// Each copy is the month as another machine saw it, with one record of its own. The repair merges
// them all into the month; measured are its time, and the process's peak and resting memory above
// what it held before the copies appeared.
//
//     conflict_storm_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <map>
#include <vector>

#include "../QuietBenchmarks.h"
#include "shared/automerge/AutomergeDocument.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/storage/ConflictResolutionService.h"
#include "shared/storage/DataFolderLayout.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/FreedMemory.h"

using namespace quorva;

namespace {

const YearMonth stormMonth{2026, 12};

TimeRecord recordAt(const QDateTime& start) {
    return TimeRecord(QUuid::createUuid(), start, std::nullopt, QUuid::createUuid(),
                      QStringLiteral("Working on the quarterly report"), {}, {});
}

// Writes the record as the app does: started, then stopped in a change of its own, by an app
// session (an actor) of its own.
void addRecord(const SharedDocument& document, int index) {
    document->setActor(automerge::ActorId::random());
    const QDateTime start =
        QDateTime(QDate(stormMonth.year, stormMonth.month, 1 + index % 28), QTime(8, 0), QTimeZone::utc())
            .addSecs((index / 28 % 20) * 1800);
    TimeRecord record = recordAt(start);
    const AutomergeTimeRecord view = AutomergeTimeRecord::create(document, automerge::ROOT, record);
    document->commit(record.startTime().toSecsSinceEpoch());
    record.setEndTime(record.startTime().addSecs(1500));
    view.update(record);
    document->commit(record.endTime()->toSecsSinceEpoch());
}

// The month and `copies` versions of it, each with one record of its own; made once per size.
struct Storm {
    QByteArray month;
    std::vector<QByteArray> copies;
};

const Storm& storm(int records, int copies) {
    static std::map<std::pair<int, int>, Storm> made;
    Storm& storm = made[{records, copies}];
    if (!storm.month.isEmpty())
        return storm;
    const SharedDocument document = AutomergeDocument::create();
    for (int i = 0; i < records; ++i)
        addRecord(document, i);
    storm.month = AutomergeDocument::save(*document);
    for (int i = 0; i < copies; ++i) {
        const SharedDocument copy = AutomergeDocument::load(storm.month);
        addRecord(copy, records + i);
        storm.copies.push_back(AutomergeDocument::save(*copy));
    }
    return storm;
}

double megabytes(qint64 kilobytes) {
    return double(kilobytes) / 1024.0;
}

// VmRSS or VmHWM of this process, in kB.
qint64 statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The peak (VmHWM) starts again from what the process holds now.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Everything the earlier round let go handed back: where each storm starts from.
qint64 startingKilobytes() {
    waitForReturnedMemory();
    returnFreedMemory();
    return statusKilobytes("VmRSS:");
}

// What the process holds once the repair and what it handed to the background are done, without
// handing anything back itself.
qint64 restingKilobytes() {
    waitForReturnedMemory();
    return statusKilobytes("VmRSS:");
}

// The month the copies were made from, as the data folder's own file.
void putMonthInPlace(const DataFolderLayout& layout, const Storm& storm) {
    StorageFiles::ensureDirectoryExists(layout.yearPath(stormMonth.year));
    StorageFiles::writeAtomically(layout.recordDocumentPath(stormMonth.year, stormMonth.month), storm.month);
}

void putStormInPlace(const DataFolderLayout& layout, const Storm& storm, int wave) {
    StorageFiles::ensureDirectoryExists(layout.yearPath(stormMonth.year));
    for (size_t i = 0; i < storm.copies.size(); ++i)
        StorageFiles::writeAtomically(
            layout.yearPath(stormMonth.year) +
                QStringLiteral("/12 (conflicted copy %1-%2).automerge").arg(wave).arg(i),
            storm.copies[i]);
}

// One storm of `copies` copies of a month of `records` records.
void BM_MergeStorm(benchmark::State& state) {
    const int records = int(state.range(0));
    const int copies = int(state.range(1));
    const Storm& copiesOfMonth = storm(records, copies);
    qint64 peak = 0;
    qint64 resting = 0;
    int merged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const DataFolderLayout layout(folder.path());
        putMonthInPlace(layout, copiesOfMonth);
        putStormInPlace(layout, copiesOfMonth, 0);
        const qint64 before = startingKilobytes();
        resetPeak();
        state.ResumeTiming();

        merged = ConflictResolutionService(folder.path()).resolveConflicts().conflictsResolved;

        state.PauseTiming();
        peak = std::max(peak, statusKilobytes("VmHWM:") - before);
        resting = std::max(resting, restingKilobytes() - before);
        state.ResumeTiming();
    }
    state.counters["month_kb"] = double(copiesOfMonth.month.size()) / 1024.0;
    state.counters["merged"] = merged;
    state.counters["peak_above_start_mb"] = megabytes(peak);
    state.counters["resting_above_start_mb"] = megabytes(resting);
}
// About 800 KB of month: 10 and 40 copies of it.
BENCHMARK(BM_MergeStorm)
    ->Args({9500, 10})
    ->Args({9500, 40})
    ->ArgNames({"records", "copies"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Waves of many copies of a small month, one after the other into the same folder, as a sync loop
// between two folders makes them: the time of each wave, and whether memory keeps growing.
void BM_MergeWavesOfSmallCopies(benchmark::State& state) {
    const int waves = 5;
    const Storm& copiesOfMonth = storm(300, 200);
    qint64 peak = 0;
    qint64 growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const DataFolderLayout layout(folder.path());
        putMonthInPlace(layout, copiesOfMonth);
        const qint64 before = startingKilobytes();
        resetPeak();
        state.ResumeTiming();
        for (int wave = 0; wave < waves; ++wave) {
            state.PauseTiming();
            putStormInPlace(layout, copiesOfMonth, wave);
            state.ResumeTiming();
            ConflictResolutionService(folder.path()).resolveConflicts();
        }
        state.PauseTiming();
        peak = std::max(peak, statusKilobytes("VmHWM:") - before);
        growth = std::max(growth, restingKilobytes() - before);
        state.ResumeTiming();
    }
    state.counters["month_kb"] = double(copiesOfMonth.month.size()) / 1024.0;
    state.counters["peak_above_start_mb"] = megabytes(peak);
    state.counters["resting_above_start_mb"] = megabytes(growth);
}
BENCHMARK(BM_MergeWavesOfSmallCopies)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    // As the app sets its memory up.
    allocateForReturningMemory();
    QCoreApplication application(argc, argv);
    return runQuietBenchmarks(argc, argv);
}
