// What the detection log costs the storage: bytes written per 1000 shots with a full log (5001
// entries, about 700 KB, a device in service), for shots arriving at a steady rate in real time as
// the device link hands them to the main thread. Bytes are the process's own write() total from
// /proc/self/io ("wchar"), so they count every rewrite of the file whatever the code does, and
// the console log is off so that only the storage is counted.

#include "engine/Log.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRLogManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::uint64_t BytesWrittenByProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") {
            return value;
        }
    }
    return 0;
}

// A sensor board shot message as the device link logs it.
const std::string kShot = R"({"C1":1523,"C2":0,"C3":2874,"C4":1990,"T":23.5,"M":12,"S":41})";

void BM_BytesWrittenPer1000Shots(benchmark::State& state)
{
    const auto gap = std::chrono::milliseconds(state.range(0));
    const int shots = static_cast<int>(state.range(1));
    engine::Log::SetConsoleEnabled(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "vlx-bench-XXXXXX").string();
    const std::filesystem::path dir = ::mkdtemp(pattern.data()) ? pattern : std::string();
    LibAES256::SetKey(std::string(64, '3'), std::string(32, '5'));
    ZRFileManager::SetStorageRoot(dir);
    ZRLogManager::LoadLog();
    for (std::size_t i = 0; i < ZRLogManager::kMaxLogEntries; ++i) {
        ZRLogManager::AddLog(kShot);
    }
    ZRLogManager::Flush();

    std::uint64_t bytes = 0;
    std::uint64_t saves = 0;
    for (auto _ : state) {
        const std::uint64_t bytesBefore = BytesWrittenByProcess();
        const std::uint64_t savesBefore = ZRLogManager::SavesCompleted();
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < shots; ++i) {
            ZRLogManager::AddLog(kShot);
            ZRLogManager::AddDetection();
            next += gap;
            std::this_thread::sleep_until(next);
        }
        // What is pending at the end is written as the launcher writes it at quit.
        ZRLogManager::Flush();
        bytes += BytesWrittenByProcess() - bytesBefore;
        saves += ZRLogManager::SavesCompleted() - savesBefore;
    }
    const double perThousand = 1000.0 / (static_cast<double>(shots) * static_cast<double>(state.iterations()));
    state.counters["bytes_per_1000_shots"] = static_cast<double>(bytes) * perThousand;
    state.counters["saves_per_1000_shots"] = static_cast<double>(saves) * perThousand;
    state.counters["bytes_per_shot"] = static_cast<double>(bytes) * perThousand / 1000.0;
    ZRLogManager::Release();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
// {milliseconds between shots, shots}: a burst at 100 per second and a steady 10 per second, 10 s
// each; and a device in ordinary play, one shot every 3 s for 3 minutes (select it alone with
// --benchmark_filter=BM_BytesWrittenPer1000Shots/3000).
BENCHMARK(BM_BytesWrittenPer1000Shots)->Args({10, 1000})->Args({100, 100})->Args({3000, 60})->Iterations(1)
    ->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
