// What many tags cost the windows: the main window over a folder of N tags (memory and time to the
// first frame with data), and opening the settings, whose tag list names every tag. Each tag should
// cost a few kilobytes and the settings should open in well under a second, with 8 tags or 5,000.
//
//     tags_bench [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>

#include <algorithm>

#include "BenchWindow.h"
#include "shared/storage/HybridStorageService.h"

using namespace quorva;
using namespace quorva::bench;

namespace {

// A folder with `count` tags (one in ten archived) and a running timer.
QString folderWithTags(QTemporaryDir& dir, int count) {
    HybridStorageService storage(dir.path());
    QList<Tag> tags;
    for (int i = 0; i < count; ++i) {
        tags.append(Tag(QUuid::createUuid(), QStringLiteral("Project %1").arg(i), QStringLiteral("#4a90d9"),
                        QDateTime::currentDateTimeUtc(), i % 10 == 9));
    }
    storage.saveTags(tags);
    storage.saveRecord(TimeRecord(QUuid::createUuid(), QDateTime::currentDateTimeUtc(), std::nullopt,
                                  tags.isEmpty() ? std::nullopt : std::optional<QUuid>(tags.first().id()),
                                  QStringLiteral("bench"), {}, {}));
    return dir.path();
}

// The resident memory of this process, in kilobytes. Memory a closed window freed is seldom given
// back, so the largest value seen is what a case reports.
double residentKilobytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4 : 0;
}

// The whole main window, which holds the settings sheet (closed) from its start.
const QByteArray mainWindowSource = "import QtQuick\nimport Quorva\nMainWindow { visible: true }\n";

void BM_MainWindowWithTags(benchmark::State& state) {
    QTemporaryDir dir;
    BenchLocation location(folderWithTags(dir, int(state.range(0))));
    double resident = 0;
    for (auto _ : state) {
        auto shown = std::make_unique<BenchWindow>(location, benchEnvironment(), mainWindowSource);
        shown->waitUntil([&] { return shown->state->historyRevision() >= 1; });
        shown->drawFrame();
        resident = std::max(resident, residentKilobytes());
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
    state.counters["tags"] = double(state.range(0));
    // The process's resident memory with the window shown: run each size in a process of its own
    // (--benchmark_filter=BM_MainWindowWithTags/8, .../5000) and compare.
    state.counters["rss_mb"] = resident / 1024;
}

const QByteArray settingsSource =
    "import QtQuick\nimport Quorva\n"
    "Window { width: 820; height: 900; visible: true; SettingsSheet { objectName: \"sheet\" } }\n";

void BM_OpenSettingsWithTags(benchmark::State& state) {
    QTemporaryDir dir;
    BenchLocation location(folderWithTags(dir, int(state.range(0))));
    BenchWindow shown(location, benchEnvironment(), settingsSource);
    shown.waitUntil([&] { return shown.state->tags().size() == state.range(0); });
    QObject* sheet = shown.root->findChild<QObject*>(QStringLiteral("sheet"));
    const double before = residentKilobytes();
    double grown = 0;
    for (auto _ : state) {
        QMetaObject::invokeMethod(sheet, "open");
        shown.waitUntil([&] {
            auto* add = shown.root->findChild<QQuickItem*>(QStringLiteral("addTagButton"));
            return add && add->isVisible();
        });
        shown.drawFrame();
        grown = std::max(grown, residentKilobytes() - before);
        state.PauseTiming();
        QMetaObject::invokeMethod(sheet, "close");
        for (int i = 0; i < 3; ++i)
            shown.drawFrame();
        state.ResumeTiming();
    }
    state.counters["tags"] = double(state.range(0));
    state.counters["rss_growth_mb"] = grown / 1024;
}

} // namespace

BENCHMARK(BM_MainWindowWithTags)
    ->Arg(8)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_OpenSettingsWithTags)
    ->Arg(8)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

int main(int argc, char** argv) {
    useOffscreenSoftwareRendering();
    QGuiApplication application(argc, argv);
    return runQuietBenchmarks(argc, argv);
}
