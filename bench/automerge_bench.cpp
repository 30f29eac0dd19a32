// The storage layer's work on one month document: load, read every record, modify one
// record, commit, save; for 1,000 and 10,000 records, load and save also for 50,000 records
// and for a history of about 250,000 changes.
//
//   automerge_bench [google benchmark flags]   benchmarks; with QUORVA_BENCH_DIR set, the
//                                              documents are read from <dir>/month-<N>.automerge
//   automerge_bench --generate=N:FILE          writes a month document with N records
//   automerge_bench --peak-rss=FILE            loads FILE, reads it, modifies one record, commits
//                                              and saves; prints the peak resident set size
#include "month_document.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::vector<std::uint8_t>& monthDocument(std::size_t records) {
    static std::map<std::size_t, std::vector<std::uint8_t>> cache;
    auto it = cache.find(records);
    if (it == cache.end()) {
        const char* dir = std::getenv("QUORVA_BENCH_DIR");
        auto bytes = dir ? readFile(std::string(dir) + "/month-" + std::to_string(records) + ".automerge")
                         : bench::makeMonthDocument(records);
        it = cache.emplace(records, std::move(bytes)).first;
    }
    return it->second;
}

void setCounters(benchmark::State& state, std::size_t records) {
    state.counters["fileBytes"] = static_cast<double>(monthDocument(records).size());
}

void BM_Load(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    const auto& bytes = monthDocument(records);
    for (auto _ : state) {
        auto doc = automerge::Document::load(bytes);
        benchmark::DoNotOptimize(doc);
    }
    setCounters(state, records);
}

void BM_ReadAllRecords(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    const auto doc = automerge::Document::load(monthDocument(records));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::readAllRecords(doc));
}

void BM_ModifyOneRecordAndCommit(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    auto doc = automerge::Document::load(monthDocument(records));
    std::int64_t time = 1769904000;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto record = doc.get(automerge::ROOT, bench::recordId(i++ % records))->objId();
        bench::updateRecord(doc, record, time * 1000, time * 1000 + 60000, "edited " + std::to_string(i));
        benchmark::DoNotOptimize(doc.commit(time++));
    }
}

void BM_Save(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    const auto doc = automerge::Document::load(monthDocument(records));
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.save());
    setCounters(state, records);
}

// The first save of a freshly loaded document: no column compressor is kept from an earlier
// save yet (BM_Save saves the same unchanged document again and again).
void firstSaves(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    std::optional<automerge::Document> doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.reset();
        doc.emplace(automerge::Document::load(bytes));
        state.ResumeTiming();
        benchmark::DoNotOptimize(doc->save());
    }
}

void BM_FirstSave(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    firstSaves(state, monthDocument(records));
    setCounters(state, records);
}

// What the app does for one edit: modify, commit, save the whole document.
void BM_ModifyCommitSave(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    auto doc = automerge::Document::load(monthDocument(records));
    std::int64_t time = 1769904000;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto record = doc.get(automerge::ROOT, bench::recordId(i++ % records))->objId();
        bench::updateRecord(doc, record, time * 1000, time * 1000 + 60000, "edited " + std::to_string(i));
        doc.commit(time++);
        benchmark::DoNotOptimize(doc.save());
    }
}

BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllRecords)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModifyOneRecordAndCommit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSave)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModifyCommitSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A long history (about 250,000 changes) written by the reference: <dir>/history.automerge,
// made by bench/make_history.mjs. Registered only when the file is there.
void registerHistoryBenchmarks() {
    const char* dir = std::getenv("QUORVA_BENCH_DIR");
    if (!dir)
        return;
    const std::string path = std::string(dir) + "/history.automerge";
    if (!std::ifstream(path))
        return;
    static const std::vector<std::uint8_t> bytes = readFile(path);
    benchmark::RegisterBenchmark("BM_Load/history", [](benchmark::State& state) {
        for (auto _ : state) {
            auto doc = automerge::Document::load(bytes);
            benchmark::DoNotOptimize(doc);
        }
        state.counters["fileBytes"] = static_cast<double>(bytes.size());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Save/history", [](benchmark::State& state) {
        const auto doc = automerge::Document::load(bytes);
        for (auto _ : state)
            benchmark::DoNotOptimize(doc.save());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FirstSave/history", [](benchmark::State& state) {
        firstSaves(state, bytes);
    })->Unit(benchmark::kMillisecond);
}

long maxRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int generate(const std::string& spec) {
    const auto colon = spec.find(':');
    if (colon == std::string::npos) {
        std::cerr << "--generate=N:FILE\n";
        return 2;
    }
    const auto records = std::stoul(spec.substr(0, colon));
    const auto bytes = bench::makeMonthDocument(records);
    std::ofstream out(spec.substr(colon + 1), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}

// Peak memory of the whole edit cycle; the baseline is the process before the file is read.
// The peak after each step shows which one sets it.
int peakRss(const std::string& path) {
    const long baseline = maxRssKiB();
    const auto bytes = readFile(path);
    std::size_t savedSize = 0;
    long afterLoad = 0, afterRead = 0, afterCommit = 0;
    {
        auto doc = automerge::Document::load(bytes);
        afterLoad = maxRssKiB();
        const auto sum = bench::readAllRecords(doc);
        benchmark::DoNotOptimize(sum);
        afterRead = maxRssKiB();
        const auto record = doc.get(automerge::ROOT, doc.keys(automerge::ROOT).front())->objId();
        bench::updateRecord(doc, record, 1769904000000, 1769904060000, "edited");
        doc.commit(1769904060);
        afterCommit = maxRssKiB();
        savedSize = doc.save().size();
    }
    const long peak = maxRssKiB();
    std::printf("{\"file\": \"%s\", \"fileBytes\": %zu, \"savedBytes\": %zu, \"baselineKiB\": %ld, "
                "\"afterLoadKiB\": %ld, "
                "\"afterReadKiB\": %ld, \"afterCommitKiB\": %ld, \"peakKiB\": %ld}\n",
                path.c_str(), bytes.size(), savedSize, baseline, afterLoad, afterRead, afterCommit, peak);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        for (int i = 1; i < argc; ++i) {
            if (std::strncmp(argv[i], "--generate=", 11) == 0)
                return generate(argv[i] + 11);
            if (std::strncmp(argv[i], "--peak-rss=", 11) == 0)
                return peakRss(argv[i] + 11);
        }
        registerHistoryBenchmarks();
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "automerge_bench: " << e.what() << '\n';
        return 1;
    }
}
