// What the main thread pays for one save of a stored document in a burst of saves: handed to the
// document's writer (arg 0, as the launcher saves), against the same save waited for until it is
// on the disk (arg 1, what a save cost the main thread when it wrote and flushed the file itself).
// The document is a package list of 50 contents (about 16 KB of JSON). disk_writes_per_save says
// how many of the saves reached the disk: a save handed over while the previous one is still
// being written gives way to the next.

#include "bench_storage.h"

#include "engine/Log.h"

#include "storage/DocumentWriters.h"
#include "storage/ZRFileManager.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace {

nlohmann::ordered_json PackageList(int generation)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 50; ++i) {
        list.push_back({{"name", "CONTENT " + std::to_string(i)},
                        {"package", "com.kestrion.game" + std::to_string(100 + i)},
                        {"ver", "1." + std::to_string(generation % 100) + ".0"},
                        {"description", std::string(220, 'd')}});
    }
    return nlohmann::ordered_json{{"qvnd", std::move(list)}};
}

void BM_SaveInABurst(benchmark::State& state)
{
    BenchStorage storage;
    engine::Log::SetConsoleEnabled(false);  // a line per write would be measured too
    const bool wait = state.range(0) == 1;
    const auto file = ZRFileManager::PackageListPath();
    int generation = 0;
    std::int64_t saves = 0;
    for (auto _ : state) {
        // The document changes between saves, as it does when the list is rebuilt.
        const nlohmann::ordered_json document = PackageList(++generation);
        if (wait) {
            benchmark::DoNotOptimize(ZRFileManager::WriteAndWait(file, document));
        } else {
            benchmark::DoNotOptimize(ZRFileManager::Write(file, document));
        }
        ++saves;
    }
    ZRFileManager::FinishWrites();
    state.counters["disk_writes_per_save"] =
        static_cast<double>(DocumentWriters::Stored(file)) / static_cast<double>(std::max<std::int64_t>(saves, 1));
}
BENCHMARK(BM_SaveInABurst)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
