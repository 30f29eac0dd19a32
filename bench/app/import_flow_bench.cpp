// The settings' import of a Toggl export of 100,000 rows (about five years, 11 MB) into an empty
// data folder, as the user runs it: read, parse, create the tags, store every record and show them.
// The baseline is a plain parse of the same file (decode it, split it into lines and fields): each
// import is paired with one run just before it, and x_plain_parse is the median of their ratios
// (goal: at most 2). cpu_ms is the CPU time of all the process's threads during the import.
// rss_kept_mb is how much more the process holds once the import is over than before it (goal:
// memory back after), heap_kept_mb how much of that its live allocations hold, rss_kept_first_mb the
// first import's alone, as a session meets it (later ones reuse what earlier ones kept). The
// allocator is set up as the app sets it up.
//
// BM_ImportNamingNewTags imports 5,000 rows of which each names a project of its own, so that the
// import creates 5,000 tags: tags_s and records_s say how far into the import the tags and the
// records were written (once the overlay shows the next phase), cpu_ms is as above.
//
//     import_flow_bench [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "BenchDataFolder.h"
#include "app/settings/ImportFlow.h"
#include "app/settings/SettingsMessages.h"
#include "shared/utilities/CSVParser.h"
#include "shared/utilities/FreedMemory.h"

using namespace quorva;
using namespace quorva::bench;

namespace {

constexpr int rows = 100000;

const QString& togglFile() {
    static QTemporaryDir folder;
    static const QString path = [] {
        QByteArray csv =
            "\xEF\xBB\xBF\"User\",\"Email\",\"Client\",\"Project\",\"Task\",\"Description\",\"Billable\","
            "\"Start date\",\"Start time\",\"End date\",\"End time\",\"Duration\",\"Tags\"\n";
        const QDate first(2021, 1, 1);
        for (int i = 0; i < rows; ++i) {
            // Fifty-five a day: five years of a small team's entries.
            const QByteArray date = first.addDays(i / 55).toString(Qt::ISODate).toLatin1();
            const int minute = (i % 55) * 10;
            const QByteArray start =
                QTime(8, 0).addSecs(minute * 60).toString(QStringLiteral("HH:mm:ss")).toLatin1();
            const QByteArray end =
                QTime(8, 9).addSecs(minute * 60).toString(QStringLiteral("HH:mm:ss")).toLatin1();
            csv += "\"\",\"\",\"Acme\",\"Project " + QByteArray::number(i % 12) +
                   "\",\"\",\"Reviewed the numbers " + QByteArray::number(i % 97) + "\",\"No\",\"" + date +
                   "\",\"" + start + "\",\"" + date + "\",\"" + end + "\",\"00:09:00\",\"\"\n";
        }
        const QString file = folder.filePath(QStringLiteral("toggl.csv"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size())
            std::abort();
        return file;
    }();
    return path;
}

constexpr int taggedRows = 5000;

// A Toggl export whose every row names a project of its own.
const QString& togglFileOfNewProjects() {
    static QTemporaryDir folder;
    static const QString path = [] {
        QByteArray csv = "Client,Project,Description,Start date,Start time,End date,End time\n";
        const QDate first(2024, 1, 1);
        for (int i = 0; i < taggedRows; ++i) {
            const QByteArray date = first.addDays(i / 8).toString(Qt::ISODate).toLatin1();
            const QByteArray hour = QByteArray::number(8 + i % 8).rightJustified(2, '0');
            csv += "Acme,Client project " + QByteArray::number(i) + ",Planning," + date + "," + hour +
                   ":00:00," + date + "," + hour + ":45:00\n";
        }
        const QString file = folder.filePath(QStringLiteral("projects.csv"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size())
            std::abort();
        return file;
    }();
    return path;
}

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Decodes the file and splits it into lines and fields; returns how many fields it has.
qsizetype plainParse(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    qsizetype fields = 0;
    for (const QStringView line : QStringTokenizer(text, u'\n'))
        fields += CSVParser::parseLine(line.toString()).size();
    return fields;
}

// What the program's allocations hold, freed memory that the allocator keeps aside.
double heapInUseMegabytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double processCpuSeconds() {
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The settings' import over an empty folder, its state loaded as the window loads it.
struct ImportWindow {
    QTemporaryDir folder;
    BenchLocation location{folder.path()};
    AppState appState{location, benchEnvironment()};
    SettingsMessages messages;
    ImportFlow flow{appState, messages};

    ImportWindow() {
        flow.setTimeZone(QTimeZone("Europe/Berlin"));
        bool loaded = false;
        auto load = [&]() -> QCoro::Task<> {
            co_await appState.loadData();
            loaded = true;
        };
        load();
        while (!loaded || appState.isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    // Imports the Toggl file at `path` and returns once `done` is set and the state has reloaded.
    void importFile(const QString& path, const bool& done) {
        flow.startImport(QStringLiteral("toggl"));
        flow.importFiles({QUrl::fromLocalFile(path)});
        while (!done || appState.isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
};

void BM_PlainParse(benchmark::State& state) {
    const QString& path = togglFile();
    qsizetype fields = 0;
    for (auto _ : state)
        fields = plainParse(path);
    state.counters["fields"] = double(fields);
}

void BM_ImportIntoEmptyFolder(benchmark::State& state) {
    const QString& path = togglFile();
    double kept = 0;
    std::optional<double> keptByFirst;
    double heapKept = 0;
    std::vector<double> ratios;
    std::vector<double> cpu;
    for (auto _ : state) {
        state.PauseTiming();
        const auto parseStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(plainParse(path));
        const std::chrono::duration<double> parseTime = std::chrono::steady_clock::now() - parseStart;
        ImportWindow window;
        SettingsMessages& messages = window.messages;
        ImportFlow& flow = window.flow;
        const double before = residentMegabytes();
        const double heapBefore = heapInUseMegabytes();
        bool done = false;
        QObject::connect(&flow, &ImportFlow::finished, [&] { done = true; });
        state.ResumeTiming();
        const double cpuStart = processCpuSeconds();
        const auto importStart = std::chrono::steady_clock::now();

        window.importFile(path, done);

        const std::chrono::duration<double> importTime = std::chrono::steady_clock::now() - importStart;
        cpu.push_back(processCpuSeconds() - cpuStart);
        state.PauseTiming();
        // The import is over for the user; its memory is handed back right after.
        waitForReturnedMemory();
        ratios.push_back(importTime.count() / parseTime.count());
        kept += residentMegabytes() - before;
        if (!keptByFirst)
            keptByFirst = residentMegabytes() - before;
        heapKept += heapInUseMegabytes() - heapBefore;
        if (messages.errorMessage()) {
            state.SkipWithError(qPrintable(*messages.errorMessage()));
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rss_kept_mb"] = kept / double(state.iterations());
    state.counters["heap_kept_mb"] = heapKept / double(state.iterations());
    state.counters["rss_kept_first_mb"] = keptByFirst.value_or(0);
    if (!ratios.empty()) {
        state.counters["x_plain_parse"] = median(ratios);
        state.counters["cpu_ms"] = median(cpu) * 1000;
    }
}

void BM_ImportNamingNewTags(benchmark::State& state) {
    const QString& path = togglFileOfNewProjects();
    std::vector<double> cpu;
    std::vector<double> tagsWritten;
    std::vector<double> recordsWritten;
    for (auto _ : state) {
        state.PauseTiming();
        ImportWindow window;
        AppState& appState = window.appState;
        SettingsMessages& messages = window.messages;
        ImportFlow& flow = window.flow;
        bool done = false;
        QObject::connect(&flow, &ImportFlow::finished, [&] { done = true; });
        const auto importStart = std::chrono::steady_clock::now();
        std::optional<double> tagsAt;
        std::optional<double> recordsAt;
        // A phase's work is done once the overlay names the next one.
        QObject::connect(&flow, &ImportFlow::progressChanged, [&] {
            const QString text = flow.progressText();
            const double at =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - importStart).count();
            if (!tagsAt && text.startsWith(QStringLiteral("Saving records")))
                tagsAt = at;
            if (!recordsAt && text.startsWith(QStringLiteral("Showing")))
                recordsAt = at;
        });
        state.ResumeTiming();
        const double cpuStart = processCpuSeconds();

        window.importFile(path, done);

        cpu.push_back(processCpuSeconds() - cpuStart);
        state.PauseTiming();
        tagsWritten.push_back(tagsAt.value_or(0));
        recordsWritten.push_back(recordsAt.value_or(0));
        waitForReturnedMemory();
        if (messages.errorMessage()) {
            state.SkipWithError(qPrintable(*messages.errorMessage()));
            break;
        }
        if (appState.tags().size() != taggedRows) {
            state.SkipWithError("the import did not create a tag per project");
            break;
        }
        state.ResumeTiming();
    }
    if (!cpu.empty()) {
        state.counters["cpu_ms"] = median(cpu) * 1000;
        state.counters["tags_s"] = median(tagsWritten);
        state.counters["records_s"] = median(recordsWritten);
    }
}

} // namespace

BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportIntoEmptyFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportNamingNewTags)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    allocateForReturningMemory();
    QGuiApplication application(argc, argv);
    return runQuietBenchmarks(argc, argv);
}
