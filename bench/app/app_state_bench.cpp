// The application state's first load of a data folder of five years (about ten records a day plus a
// current month of 1,000): tags, today's records and all records, from a cold storage cache, through
// the folder's worker thread and back to the main thread.
//
//     app_state_bench [--benchmark_repetitions=N]   (QUORVA_BENCH_FOLDER=path reuses a generated folder)

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "BenchDataFolder.h"
#include "app/state/AppState.h"

using namespace quorva;
using namespace quorva::bench;

namespace {

void BM_ColdLoad(benchmark::State& state) {
    BenchLocation location(dataFolder());
    const AppStateEnvironment environment = benchEnvironment();
    qsizetype running = 0;
    qsizetype tags = 0;
    for (auto _ : state) {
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
    }
    state.counters["running"] = double(running);
    state.counters["tags"] = double(tags);
}
BENCHMARK(BM_ColdLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return runBenchmarksOnDataFolder(argc, argv);
}
