// Process start to the first drawn frame: runs the launcher binary headless for one frame of its
// fixed clock with a screenshot of that frame (the full start-up sequence, scene load, one frame,
// drawing offscreen and the PNG written), and times the whole process.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_StartToFirstFrame(benchmark::State& state)
{
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "vlx-startup-bench";
    std::filesystem::create_directories(work);
    const std::string command = "cd " + work.string() + " && SDL_AUDIODRIVER=dummy " VLX_BINARY_DIR
                                "/vlx-launcher --headless --seconds 0.0167 --screenshot first.png"
                                " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the launcher did not start");
            break;
        }
    }
    std::filesystem::remove_all(work);
}

}  // namespace

BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
