// What the main thread pays when a content gives the screen back: one run appended to the usage
// document (read, decrypt, parse, add, serialise, encrypt, atomic write), with the document
// empty and at its cap; and the usage page's figures computed from a full document.

#include "bench_storage.h"

#include "storage/UsageLog.h"
#include "storage/UsageStatistics.h"
#include "storage/ZRFileManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using Storage = BenchStorage;

constexpr std::int64_t kNow = 1798160400;

std::vector<UsageRun> Runs(std::size_t count)
{
    std::vector<UsageRun> runs;
    for (std::size_t i = 0; i < count; ++i) {
        // Spread over the last 30 days, twelve contents.
        runs.push_back({"CONTENT " + std::to_string(i % 12), kNow - static_cast<std::int64_t>(i * 170 % 2592000),
                        static_cast<std::int64_t>(120000 + i % 400000)});
    }
    return runs;
}

void BM_AppendRun(benchmark::State& state)
{
    Storage storage;
    const auto path = UsageLog::DocumentPath();
    UsageLog::Write(path, Runs(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(UsageLog::Append(path, {"CONTENT 3", kNow, 180000}));
    }
}
BENCHMARK(BM_AppendRun)->Arg(0)->Arg(UsageLog::kMaxRuns)->Unit(benchmark::kMillisecond);

void BM_ComputeFullDocument(benchmark::State& state)
{
    const std::vector<UsageRun> runs = Runs(UsageLog::kMaxRuns);
    for (auto _ : state) {
        benchmark::DoNotOptimize(UsageStatistics::Compute(runs, kNow));
    }
}
BENCHMARK(BM_ComputeFullDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
