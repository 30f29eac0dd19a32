// The main window's content shown over a five-year data folder (about 18,000 records): from an
// empty process state to the first frame that shows the loaded data; and the cost of one clock tick
// with running timers on screen, where only the duration texts change.
//
//     main_window_bench [--benchmark_repetitions=N]   (QUORVA_BENCH_FOLDER=path reuses a generated folder)

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "app/main/MainClock.h"
#include "app/shell/AppContext.h"
#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"
#include "shared/tracking/ManualClock.h"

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

AppStateEnvironment benchEnvironment(std::shared_ptr<Clock> clock = {}) {
    AppStateEnvironment environment;
    environment.clock = std::move(clock);
    environment.appGroupSettings = std::make_shared<QSettings>(QDir::temp().filePath("quorva-bench-group.conf"),
                                                               QSettings::IniFormat);
    return environment;
}

const QByteArray windowSource = "import QtQuick\nimport Quorva\n"
                                "Window { width: 760; height: 820; visible: true; ContentView { anchors.fill: parent } }\n";

// One window of the main content over its own state; whether a frame has been drawn since `mark`.
struct Shown {
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppStateCommands> commands;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    int frames = 0;

    Shown(StorageLocationManagerProtocol& location, AppStateEnvironment environment, const QByteArray& source) {
        state = std::make_unique<AppState>(location, std::move(environment));
        commands = std::make_unique<AppStateCommands>(*state);
        context = std::make_unique<AppContext>(*state, *commands);
        AppContext::install(context.get());
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(engine.get());
        component.setData(source, QUrl(QStringLiteral("qrc:/bench/Root.qml")));
        root.reset(component.create());
        window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();
        }
        QObject::connect(window, &QQuickWindow::frameSwapped, [this] { ++frames; });
    }
    ~Shown() {
        root.reset();
        engine.reset();
    }

    void waitUntil(const std::function<bool()>& condition) {
        while (!condition())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
};

void BM_FirstFrameWithData(benchmark::State& state) {
    BenchLocation location(dataFolder());
    qsizetype today = 0;
    qsizetype running = 0;
    double created = 0;
    for (auto _ : state) {
        QElapsedTimer phase;
        phase.start();
        auto shown = std::make_unique<Shown>(location, benchEnvironment(), windowSource);
        created += phase.nsecsElapsed() / 1e6;
        // The first frame drawn after the load has reached the state shows its data.
        shown->waitUntil([&] { return shown->state->historyRevision() >= 1; });
        const int before = shown->frames;
        // A day without records changes nothing on screen; the frame is asked for all the same.
        shown->window->update();
        shown->waitUntil([&] { return shown->frames > before; });
        today = shown->state->todayRecords().size();
        running = shown->state->runningTimers().size();
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
    state.counters["today"] = double(today);
    state.counters["running"] = double(running);
    // Of the whole, the milliseconds spent building the views before the load starts.
    state.counters["views_ms"] = created / double(state.iterations());
}

void BM_ClockTickWithRunningTimers(benchmark::State& state) {
    BenchLocation location(dataFolder());
    auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc());
    MainClock::install(clock);
    const QByteArray source = "import QtQuick\nimport Quorva\n"
                              "Window { width: 760; height: 820; visible: true;"
                              " Row { ContentView { width: 400; height: 820 } MiniTimerView { } } }\n";
    Shown shown(location, benchEnvironment(clock), source);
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
        const int before = shown.frames;
        clock->advance(std::chrono::seconds(1));
        shown.window->update();
        shown.waitUntil([&] { return shown.frames > before; });
    }
    MainClock::install(nullptr);
}

} // namespace

BENCHMARK(BM_FirstFrameWithData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ClockTickWithRunningTimers)->Arg(3)->Arg(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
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
