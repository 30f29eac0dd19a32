// The main window's content shown over a five-year data folder (about 18,000 records): from an
// empty process state to the first frame that shows the loaded data; and the cost of one clock tick
// with running timers on screen, where only the duration texts change.
//
//     main_window_bench [--benchmark_repetitions=N]   (QUORVA_BENCH_FOLDER=path: that folder as it is,
//     generated if missing)

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQuickItem>
#include <ctime>

#include "BenchWindow.h"
#include "app/components/ViewClock.h"
#include "app/history/HistoryController.h"
#include "shared/tracking/ManualClock.h"

using namespace quorva;
using namespace quorva::bench;

namespace {

const QByteArray windowSource =
    "import QtQuick\nimport Quorva\n"
    "Window { width: 760; height: 820; visible: true; ContentView { anchors.fill: parent } }\n";

// The CPU time of the calling thread so far.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_FirstFrameWithData(benchmark::State& state) {
    BenchLocation location(dataFolder());
    qsizetype today = 0;
    qsizetype running = 0;
    double created = 0;
    double loaded = 0;
    double guiCpu = 0;
    double historyMs = 0;
    for (auto _ : state) {
        QElapsedTimer phase;
        phase.start();
        const double guiStart = threadCpuMs();
        auto shown = std::make_unique<BenchWindow>(location, benchEnvironment(), windowSource);
        created += phase.nsecsElapsed() / 1e6;
        bool historyShown = false;
        auto* history = shown->root->findChild<HistoryController*>();
        if (history)
            QObject::connect(history, &HistoryController::loaded, [&historyShown] { historyShown = true; });
        // The first frame drawn after the load has reached the state shows its data.
        shown->waitUntil([&] { return shown->state->historyRevision() >= 1; });
        loaded += phase.nsecsElapsed() / 1e6;
        // A day without records changes nothing on screen; the frame is asked for all the same.
        shown->drawFrame();
        guiCpu += threadCpuMs() - guiStart;
        today = shown->state->todayRecords().size();
        running = shown->state->runningTimers().size();
        state.PauseTiming();
        // The history's records follow the first frame; the time until a frame shows them.
        if (history) {
            shown->waitUntil([&] { return historyShown; });
            shown->drawFrame();
            historyMs += phase.nsecsElapsed() / 1e6;
        }
        // A process starts once: the history the load reads after the first frame is read before
        // the next window, so that no round's first frame competes with the last round's reading.
        shown->waitUntil([&] { return !shown->state->isLoading(); });
        shown.reset();
        state.ResumeTiming();
    }
    state.counters["today"] = double(today);
    state.counters["running"] = double(running);
    // Of the whole, the milliseconds spent building the views before the load starts.
    state.counters["views_ms"] = created / double(state.iterations());
    // Up to the moment the state holds the first data it shows.
    state.counters["loaded_ms"] = loaded / double(state.iterations());
    // Of the CPU time, the milliseconds on the GUI thread (the rest is mostly the storage thread).
    state.counters["gui_cpu_ms"] = guiCpu / double(state.iterations());
    // From the start to the first frame that shows the history section's records.
    state.counters["history_ms"] = historyMs / double(state.iterations());
}

int visibleItems(const QQuickItem* item) {
    if (!item->isVisible())
        return 0;
    int count = 1;
    for (const QQuickItem* child : item->childItems())
        count += visibleItems(child);
    return count;
}

void BM_ClockTickWithRunningTimers(benchmark::State& state) {
    BenchLocation location(dataFolder());
    auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc());
    ViewClock::setSource(clock);
    const QByteArray source = "import QtQuick\nimport Quorva\n"
                              "Window { width: 760; height: 820; visible: true;"
                              " Row { ContentView { width: 400; height: 820 } MiniTimerView { } } }\n";
    BenchWindow shown(location, benchEnvironment(clock), source);
    shown.waitUntil([&] { return shown.state->historyRevision() >= 1; });
    for (int i = 0; i < int(state.range(0)); ++i) {
        bool started = false;
        auto start = [&]() -> QCoro::Task<> {
            co_await shown.state->startTimer(std::nullopt, QStringLiteral("bench %1").arg(i));
            started = true;
        };
        start();
        shown.waitUntil([&] { return started; });
    }
    for (auto _ : state) {
        clock->advance(std::chrono::seconds(1));
        shown.drawFrame();
    }
    // What each frame walks: the items that draw or hold something drawn.
    state.counters["items"] = double(visibleItems(shown.window->contentItem()));
    ViewClock::setSource(nullptr);
}

} // namespace

// CPU time is the whole process's: the data are read on the storage thread.
BENCHMARK(BM_FirstFrameWithData)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);
BENCHMARK(BM_ClockTickWithRunningTimers)
    ->Arg(1)
    ->Arg(3)
    ->Arg(20)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    useOffscreenSoftwareRendering();
    QGuiApplication application(argc, argv);
    return runBenchmarksOnDataFolder(argc, argv);
}
