// The history of the main window when a whole year is selected, over the five-year data folder of
// the storage benchmark (about 3,600 records a year): from the range change to the first frame
// that shows the year's months, days and records. A second case scrolls the shown year by one
// screen a frame.
//
//     history_bench [--benchmark_repetitions=N]   (QUORVA_BENCH_FOLDER=path reuses a generated folder)

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "app/history/HistoryController.h"
#include "app/shell/AppContext.h"
#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"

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

const QByteArray windowSource =
    "import QtQuick\nimport Quorva\n"
    "Window { width: 760; height: 820; visible: true\n"
    "  Flickable { id: list; objectName: \"historyList\"; anchors.fill: parent; contentWidth: width;"
    "    contentHeight: section.height; clip: true\n"
    "    HistorySection { id: section; width: list.width; flickable: list } } }\n";

struct ShownHistory {
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppStateCommands> commands;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    QQuickItem* list = nullptr;
    HistoryController* history = nullptr;
    QObject* section = nullptr;
    double loadMs = 0;
    int frames = 0;
    int loads = 0;
    // The load whose result was shown last (results of superseded loads are never shown).
    int loadedGeneration = 0;

    explicit ShownHistory(StorageLocationManagerProtocol& location) {
        AppStateEnvironment environment;
        environment.appGroupSettings = std::make_shared<QSettings>(
            QDir::temp().filePath("quorva-bench-group.conf"), QSettings::IniFormat);
        state = std::make_unique<AppState>(location, std::move(environment));
        commands = std::make_unique<AppStateCommands>(*state);
        context = std::make_unique<AppContext>(*state, *commands);
        AppContext::install(context.get());
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(engine.get());
        component.setData(windowSource, QUrl(QStringLiteral("qrc:/bench/Root.qml")));
        root.reset(component.create());
        window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();
        }
        list = root->findChild<QQuickItem*>(QStringLiteral("historyList"));
        section = root->findChild<QObject*>(QStringLiteral("historySection"));
        history = qobject_cast<HistoryController*>(QQmlProperty::read(section, QStringLiteral("controller")).value<QObject*>());
        QObject::connect(window, &QQuickWindow::frameSwapped, [this] { ++frames; });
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
    ~ShownHistory() {
        root.reset();
        engine.reset();
    }

    void waitUntil(const std::function<bool()>& condition) {
        while (!condition())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // Shows the range and waits for the first frame drawn after its records arrived and the days
    // near the top of the list were built.
    void show(const QDateTime& start, const QDateTime& end) {
        QElapsedTimer timer;
        timer.start();
        const int started = history->loadsStarted();
        history->setRange(start, end);
        waitUntil([&] { return history->loadsStarted() > started && loadedGeneration == history->loadsStarted(); });
        loadMs = timer.nsecsElapsed() / 1e6;
        waitUntil([&] { return !QQmlProperty::read(section, QStringLiteral("layoutPending")).toBool(); });
        const int frame = frames;
        window->update();
        waitUntil([&] { return frames > frame; });
    }
};

QDateTime yearStart(int year) { return QDateTime(QDate(year, 1, 1), QTime(0, 0)); }
QDateTime yearEnd(int year) { return QDateTime(QDate(year, 12, 31), QTime(23, 59, 59)); }

void BM_SelectAWholeYear(benchmark::State& state) {
    BenchLocation location(dataFolder());
    ShownHistory shown(location);
    const int year = QDate::currentDate().year() - 1;
    qsizetype records = 0;
    double loadMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shown.show(QDateTime(QDate(year + 1, 1, 1), QTime(0, 0)), QDateTime(QDate(year + 1, 1, 1), QTime(23, 59, 59)));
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
        const int frame = shown.frames;
        shown.window->update();
        shown.waitUntil([&] { return shown.frames > frame; });
    }
    state.counters["content_height"] = height;
}

} // namespace

BENCHMARK(BM_SelectAWholeYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ScrollTheYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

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
