// The settings' import of a Toggl export of 100,000 rows (about five years, 11 MB) into an empty
// data folder, as the user runs it: read, parse, create the tags, store every record and show them.
// The baseline is a plain parse of the same file (decode it, split it into lines and fields); goal:
// at most twice the plain parse. rss_kept_mb is how much more the process holds once the import
// is over than before it (goal: memory back after).
//
//     import_flow_bench [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <unistd.h>

#include "BenchDataFolder.h"
#include "app/settings/ImportFlow.h"
#include "app/settings/SettingsMessages.h"
#include "shared/utilities/CSVParser.h"

using namespace quorva;
using namespace quorva::bench;

namespace {

constexpr int rows = 100000;

const QString& togglFile() {
    static QTemporaryDir folder;
    static const QString path = [] {
        QByteArray csv = "\xEF\xBB\xBF\"User\",\"Email\",\"Client\",\"Project\",\"Task\",\"Description\",\"Billable\","
                         "\"Start date\",\"Start time\",\"End date\",\"End time\",\"Duration\",\"Tags\"\n";
        const QDate first(2021, 1, 1);
        for (int i = 0; i < rows; ++i) {
            // Fifty-five a day: five years of a small team's entries.
            const QByteArray date = first.addDays(i / 55).toString(Qt::ISODate).toLatin1();
            const int minute = (i % 55) * 10;
            const QByteArray start = QTime(8, 0).addSecs(minute * 60).toString(QStringLiteral("HH:mm:ss")).toLatin1();
            const QByteArray end = QTime(8, 9).addSecs(minute * 60).toString(QStringLiteral("HH:mm:ss")).toLatin1();
            csv += "\"\",\"\",\"Acme\",\"Project " + QByteArray::number(i % 12) + "\",\"\",\"Reviewed the numbers " +
                   QByteArray::number(i % 97) + "\",\"No\",\"" + date + "\",\"" + start + "\",\"" + date + "\",\"" +
                   end + "\",\"00:09:00\",\"\"\n";
        }
        const QString file = folder.filePath(QStringLiteral("toggl.csv"));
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

void BM_PlainParse(benchmark::State& state) {
    const QString& path = togglFile();
    qsizetype fields = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(file.readAll());
        fields = 0;
        for (const QStringView line : QStringTokenizer(text, u'\n'))
            fields += CSVParser::parseLine(line.toString()).size();
    }
    state.counters["fields"] = double(fields);
}

void BM_ImportIntoEmptyFolder(benchmark::State& state) {
    const QString& path = togglFile();
    double kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        BenchLocation location(folder.path());
        AppState appState(location, benchEnvironment());
        SettingsMessages messages;
        ImportFlow flow(appState, messages);
        flow.setTimeZone(QTimeZone("Europe/Berlin"));
        bool loaded = false;
        auto load = [&]() -> QCoro::Task<> {
            co_await appState.loadData();
            loaded = true;
        };
        load();
        while (!loaded || appState.isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double before = residentMegabytes();
        bool done = false;
        QObject::connect(&flow, &ImportFlow::finished, [&] { done = true; });
        state.ResumeTiming();

        flow.startImport(QStringLiteral("toggl"));
        flow.importFiles({QUrl::fromLocalFile(path)});
        while (!done || appState.isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);

        state.PauseTiming();
        kept += residentMegabytes() - before;
        if (messages.errorMessage()) {
            state.SkipWithError(qPrintable(*messages.errorMessage()));
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rss_kept_mb"] = kept / double(state.iterations());
}

} // namespace

BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportIntoEmptyFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    return runQuietBenchmarks(argc, argv);
}
