#pragma once

// The main of a benchmark program, once it has built its application object.

#include <benchmark/benchmark.h>

#include <QLoggingCategory>

// Quiets the app's info logging and runs the registered benchmarks; the process's exit code. Call
// with the application object already built.
inline int runQuietBenchmarks(int argc, char** argv) {
    QLoggingCategory::setFilterRules(QStringLiteral("dev.quorva.app.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
