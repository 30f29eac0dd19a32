// The history of the main window when a whole year is selected, over the five-year data folder of
// the storage benchmark (about 3,600 records a year): from the range change to the first frame
// that shows the year's months, days and records. The same for the last month and for the whole
// five years (goal: at most 0.5 s). A further case scrolls the shown year by one screen a frame,
// and one follows the memory of a session: the five years browsed and reported twice as PDF, then
// back on today (goal: the resident memory back near where it started).
// As in the app, every range is shown after the load's read of the whole history, which leaves the
// records of every month in the user's cache folder (here XDG_CACHE_HOME's).
//
//     history_bench [--benchmark_repetitions=N]   (QUORVA_BENCH_FOLDER=path: that folder as it is, generated
//     if missing)

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QQmlProperty>
#include <QQuickItem>

#include <malloc.h>
#include <unistd.h>

#include "BenchWindow.h"
#include "app/export/ExportSheetController.h"
#include "app/history/HistoryController.h"
#include "shared/utilities/FreedMemory.h"

using namespace quorva;
using namespace quorva::bench;

namespace {

const QByteArray windowSource =
    "import QtQuick\nimport Quorva\n"
    "Window { width: 760; height: 820; visible: true\n"
    "  Flickable { id: list; objectName: \"historyList\"; anchors.fill: parent; contentWidth: width;"
    "    contentHeight: section.height; clip: true\n"
    "    HistorySection { id: section; width: list.width; flickable: list } } }\n";

// The history section in a scrolling list, with the first load of the current month shown.
struct ShownHistory : BenchWindow {
    QQuickItem* list = nullptr;
    HistoryController* history = nullptr;
    QObject* section = nullptr;
    double loadMs = 0;
    int loads = 0;
    // The load whose result was shown last (results of superseded loads are never shown).
    int loadedGeneration = 0;

    explicit ShownHistory(StorageLocationManagerProtocol& location)
        : BenchWindow(location, benchEnvironment(), windowSource) {
        list = root->findChild<QQuickItem*>(QStringLiteral("historyList"));
        section = root->findChild<QObject*>(QStringLiteral("historySection"));
        history = qobject_cast<HistoryController*>(
            QQmlProperty::read(section, QStringLiteral("controller")).value<QObject*>());
        QObject::connect(history, &HistoryController::loaded, [this] {
            ++loads;
            loadedGeneration = history->loadsStarted();
        });
        bool ready = false;
        auto load = [&]() -> QCoro::Task<> {
            co_await state->loadData();
            ready = true;
        };
        load();
        // The first load of the history (the current month) has been shown.
        waitUntil([&] { return ready && loads > 0; });
    }

    // Shows the range and waits for the first frame drawn after its records arrived and the days
    // near the top of the list were built.
    void show(const QDateTime& start, const QDateTime& end) {
        QElapsedTimer timer;
        timer.start();
        const int started = history->loadsStarted();
        history->setRange(start, end);
        waitUntil(
            [&] { return history->loadsStarted() > started && loadedGeneration == history->loadsStarted(); });
        loadMs = timer.nsecsElapsed() / 1e6;
        waitUntil([&] { return !QQmlProperty::read(section, QStringLiteral("layoutPending")).toBool(); });
        drawFrame();
    }
};

// One field of /proc/self/status (RssAnon, RssFile...), in megabytes.
double statusMegabytes(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Processes events for a while: what the app does once the user stops (memory handed back late).
void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

QDateTime yearStart(int year) {
    return QDateTime(QDate(year, 1, 1), QTime(0, 0));
}
QDateTime yearEnd(int year) {
    return QDateTime(QDate(year, 12, 31), QTime(23, 59, 59));
}

void BM_SelectAWholeYear(benchmark::State& state) {
    BenchLocation location(dataFolder());
    ShownHistory shown(location);
    const int year = QDate::currentDate().year() - 1;
    qsizetype records = 0;
    double loadMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shown.show(QDateTime(QDate(year + 1, 1, 1), QTime(0, 0)),
                   QDateTime(QDate(year + 1, 1, 1), QTime(23, 59, 59)));
        state.ResumeTiming();
        shown.show(yearStart(year), yearEnd(year));
        records = shown.history->filteredRecords().size();
        loadMs += shown.loadMs;
    }
    // Of the whole, the milliseconds until the year's records had been read and grouped.
    state.counters["load_ms"] = loadMs / double(state.iterations());
    state.counters["records"] = double(records);
    state.counters["months"] = double(shown.history->monthGroups().size());
}

// The last N months up to today (1: the current month so far, 60: the whole folder).
void BM_SelectLastMonths(benchmark::State& state) {
    BenchLocation location(dataFolder());
    ShownHistory shown(location);
    const QDate today = QDate::currentDate();
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(1 - int(state.range(0)));
    const QDateTime end(today, QTime(23, 59, 59));
    qsizetype records = 0;
    double loadMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shown.show(QDateTime(today, QTime(0, 0)), end);
        state.ResumeTiming();
        shown.show(QDateTime(first, QTime(0, 0)), end);
        records = shown.history->filteredRecords().size();
        loadMs += shown.loadMs;
    }
    state.counters["load_ms"] = loadMs / double(state.iterations());
    state.counters["records"] = double(records);
    state.counters["months"] = double(shown.history->monthGroups().size());
    // The process's resident memory with the range shown, and once the user is back on today and
    // the long range's rows are gone.
    state.counters["rss_shown_mb"] = residentMegabytes();
    shown.show(QDateTime(today, QTime(0, 0)), end);
    settle(1500);
    state.counters["rss_back_mb"] = residentMegabytes();
}

void BM_ScrollTheYear(benchmark::State& state) {
    BenchLocation location(dataFolder());
    ShownHistory shown(location);
    const int year = QDate::currentDate().year() - 1;
    shown.show(yearStart(year), yearEnd(year));
    const double height = QQmlProperty::read(shown.list, QStringLiteral("contentHeight")).toDouble();
    double y = 0;
    for (auto _ : state) {
        y += 800;
        if (y > height - 820)
            y = 0;
        QQmlProperty::write(shown.list, QStringLiteral("contentY"), y);
        shown.drawFrame();
    }
    state.counters["content_height"] = height;
}

// A session's memory: the window with the current month shown, then the five years browsed and
// made into a PDF report twice, as the report sheet makes it, then back on today.
void BM_SessionMemory(benchmark::State& state) {
    BenchLocation location(dataFolder());
    ShownHistory shown(location);
    const QDate today = QDate::currentDate();
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-59);
    const QDateTime end(today, QTime(23, 59, 59));
    settle(1500);
    const double atStart = residentMegabytes();
    const double anonAtStart = statusMegabytes("RssAnon");
    const double heapAtStart = double(mallinfo2().uordblks) / (1024.0 * 1024.0);
    double peak = atStart;
    qsizetype reportBytes = 0;
    for (auto _ : state) {
        shown.show(QDateTime(first, QTime(0, 0)), end);
        peak = std::max(peak, residentMegabytes());
        for (int report = 0; report < 2; ++report) {
            ExportSheetController sheet;
            sheet.load(first, today, {}, true);
            shown.waitUntil([&] { return !sheet.isLoading(); });
            bool done = false;
            auto make = [&]() -> QCoro::Task<> {
                reportBytes = (co_await sheet.generateData(ExportFormat::Pdf)).size();
                done = true;
            };
            make();
            shown.waitUntil([&] { return done; });
            peak = std::max(peak, residentMegabytes());
        }
        shown.show(QDateTime(today, QTime(0, 0)), end);
    }
    settle(2500);
    // Resident memory, and of it the anonymous part (not the pages of libraries and fonts that the
    // first report loaded), and the C library's heap in use: the part the process really holds.
    state.counters["rss_start_mb"] = atStart;
    state.counters["rss_peak_mb"] = peak;
    state.counters["rss_after_mb"] = residentMegabytes();
    state.counters["rss_kept_mb"] = residentMegabytes() - atStart;
    state.counters["heap_in_use_mb"] = double(mallinfo2().uordblks) / (1024.0 * 1024.0);
    state.counters["heap_start_mb"] = heapAtStart;
    state.counters["anon_start_mb"] = anonAtStart;
    state.counters["anon_after_mb"] = statusMegabytes("RssAnon");
    state.counters["report_kb"] = double(reportBytes) / 1024.0;
}

} // namespace

// CPU time is the whole process's: the records are read on the storage thread.
BENCHMARK(BM_SelectAWholeYear)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);
BENCHMARK(BM_SelectLastMonths)
    ->Arg(1)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);
BENCHMARK(BM_SessionMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ScrollTheYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

int main(int argc, char** argv) {
    // As the program does.
    allocateForReturningMemory();
    useOffscreenSoftwareRendering();
    QGuiApplication application(argc, argv);
    return runBenchmarksOnDataFolder(argc, argv);
}
