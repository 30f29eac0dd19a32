#pragma once

// The five-year data folder the application benchmarks share with the storage benchmark, and the
// state environment they all run on.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "../QuietBenchmarks.h"
#include "app/state/AppState.h"

namespace quorva::bench {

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

inline QString& dataFolder() {
    static QString folder;
    return folder;
}

// The storage benchmark writes the folder; running it with a filter that matches nothing only
// generates the data.
inline bool generateFolder(const QString& folder) {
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

// Group settings of their own, so a benchmark never reads or writes the user's.
inline AppStateEnvironment benchEnvironment(std::shared_ptr<Clock> clock = {}) {
    AppStateEnvironment environment;
    environment.clock = std::move(clock);
    environment.appGroupSettings =
        std::make_shared<QSettings>(QDir::temp().filePath("quorva-bench-group.conf"), QSettings::IniFormat);
    return environment;
}

// Runs the registered benchmarks quietly on the data folder QUORVA_BENCH_FOLDER names, as it is
// (an empty folder measures a first start), after generating it if it does not exist yet; without
// the variable, on a generated temporary folder. The process's exit code.
inline int runBenchmarksOnDataFolder(int argc, char** argv) {
    std::unique_ptr<QTemporaryDir> temporary;
    const QByteArray kept = qgetenv("QUORVA_BENCH_FOLDER");
    bool generate = true;
    if (!kept.isEmpty()) {
        dataFolder() = QString::fromLocal8Bit(kept);
        generate = !QFileInfo::exists(dataFolder());
    } else {
        temporary = std::make_unique<QTemporaryDir>();
        dataFolder() = temporary->path();
    }
    if (generate && !generateFolder(dataFolder())) {
        std::fprintf(stderr, "could not generate the data folder\n");
        return 1;
    }
    return runQuietBenchmarks(argc, argv);
}

} // namespace quorva::bench
