// The application state's first load of a data folder of five years (about ten records a day plus a
// current month of 1,000): tags, today's records and all records, from a cold storage cache, through
// the folder's worker thread and back to the main thread. rss_loaded_mb is how much more the
// process holds with the loaded state than before it (the whole history is read for when each tag
// was last used; goal: memory back near the start once that is done).
//
//     app_state_bench [--benchmark_repetitions=N]   (QUORVA_BENCH_FOLDER=path: that folder as it is,
//     generated if missing)

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

#include <algorithm>

#include "BenchDataFolder.h"
#include "app/state/AppState.h"

using namespace quorva;
using namespace quorva::bench;

namespace {

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_ColdLoad(benchmark::State& state) {
    BenchLocation location(dataFolder());
    const AppStateEnvironment environment = benchEnvironment();
    qsizetype running = 0;
    qsizetype tags = 0;
    double loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = residentMegabytes();
        state.ResumeTiming();
        // A new state builds a new facade: nothing is cached.
        AppState appState(location, environment);
        bool done = false;
        auto load = [&]() -> QCoro::Task<> {
            co_await appState.loadData();
            done = true;
        };
        load();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        running = appState.runningTimers().size();
        tags = appState.tags().size();
        state.PauseTiming();
        loaded = std::max(loaded, residentMegabytes() - before);
        state.ResumeTiming();
    }
    state.counters["rss_loaded_mb"] = loaded;
    state.counters["running"] = double(running);
    state.counters["tags"] = double(tags);
}
BENCHMARK(BM_ColdLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return runBenchmarksOnDataFolder(argc, argv);
}
