// The application state's first load of a data folder of five years (about ten records a day plus a
// current month of 1,000): tags, today's records and all records, from a cold storage cache, through
// the folder's worker thread and back to the main thread.
//
//     app_state_bench [--benchmark_repetitions=N]   (QUORVA_BENCH_FOLDER=path reuses a generated folder)

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "app/state/AppState.h"

using namespace quorva;

namespace {

class BenchLocation : public StorageLocationManagerProtocol {
public:
    explicit BenchLocation(QString folder) : m_folder(std::move(folder)) {}
    std::optional<QString> currentURL() const override { return m_folder; }
    bool hasSelectedLocation() const override { return true; }
    QString storageURL() const override { return m_folder; }
    void saveBookmark(const QString&) override {}
    QString restoreBookmark() override { return m_folder; }
    void useDefaultLocation() override {}
    bool isCurrentLocationAccessible() const override { return true; }

private:
    QString m_folder;
};

QString& dataFolder() {
    static QString folder;
    return folder;
}

// The storage benchmark writes the folder; running it with a filter that matches nothing only
// generates the data.
bool generateFolder(const QString& folder) {
#ifdef QUORVA_STORAGE_BENCH
    QProcess generator;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUORVA_BENCH_FOLDER", folder);
    generator.setProcessEnvironment(environment);
    generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    generator.start(QStringLiteral(QUORVA_STORAGE_BENCH), {QStringLiteral("--benchmark_filter=^$")});
    return generator.waitForFinished(-1) && generator.exitCode() == 0;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

void BM_ColdLoad(benchmark::State& state) {
    BenchLocation location(dataFolder());
    AppStateEnvironment environment;
    environment.appGroupSettings = std::make_shared<QSettings>(QDir::temp().filePath("quorva-bench-group.conf"),
                                                               QSettings::IniFormat);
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
    QLoggingCategory::setFilterRules(QStringLiteral("dev.quorva.app.*.info=false"));
    std::unique_ptr<QTemporaryDir> temporary;
    const QByteArray kept = qgetenv("QUORVA_BENCH_FOLDER");
    if (!kept.isEmpty()) {
        dataFolder() = QString::fromLocal8Bit(kept);
    } else {
        temporary = std::make_unique<QTemporaryDir>();
        dataFolder() = temporary->path();
    }
    if (!QFileInfo::exists(dataFolder() + "/records") && !generateFolder(dataFolder())) {
        std::fprintf(stderr, "could not generate the data folder\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
