// The main thread's cost of one shot's log update with the log at its 5001-entry cap (the save
// thread running beside it, as in the launcher), and the throughput of encrypted writes of a
// full log, with and without the disk.

#include "bench_storage.h"

#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRLogManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// The log's save thread stops before the storage goes.
class Storage : public BenchStorage {
public:
    ~Storage() { ZRLogManager::Release(); }
};

// A sensor board shot message as the device link logs it.
const std::string kShot = R"({"C1":1523,"C2":0,"C3":2874,"C4":1990,"T":23.5,"M":12,"S":41})";

void BM_AddLogAtCapMainThread(benchmark::State& state)
{
    Storage storage;
    ZRLogManager::LoadLog();
    for (std::size_t i = 0; i < ZRLogManager::kMaxLogEntries; ++i) {
        ZRLogManager::AddLog(kShot);
    }
    ZRLogManager::Flush();
    const auto savesBefore = ZRLogManager::SavesCompleted();
    for (auto _ : state) {
        // What the device link does for one shot of an older board.
        ZRLogManager::AddLog(kShot);
        ZRLogManager::AddDetection();
    }
    ZRLogManager::Flush();
    state.counters["saves"] = static_cast<double>(ZRLogManager::SavesCompleted() - savesBefore);
}
BENCHMARK(BM_AddLogAtCapMainThread)->UseRealTime();

std::string FullLogText()
{
    std::string text = R"({"detection":5001,"error":3,"etc":0,"log":[)";
    for (std::size_t i = 0; i < ZRLogManager::kMaxLogEntries; ++i) {
        text += (i ? ",\"" : "\"") + std::string(kShot.size(), 'x') + "\"";
    }
    return text + "]}";
}

void BM_EncryptFullLog(benchmark::State& state)
{
    Storage storage;
    const std::string text = FullLogText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LibAES256::Encrypt(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EncryptFullLog);

void BM_EncryptedWriteFullLog(benchmark::State& state)
{
    Storage storage;
    const std::string text = FullLogText();
    const auto file = storage.Dir() / "log.bin";
    for (auto _ : state) {
        benchmark::DoNotOptimize(LibAES256::Write(file, text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EncryptedWriteFullLog)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
