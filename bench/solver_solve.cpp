// Cost of one solve: a typical shot on the 27-inch profile (a grid of real impacts), the worst
// case of the step search (counts of no real impact, which run the search to its 50-step cap),
// and the 32-inch model's two passes.

#include "solver/KestrionMath.h"
#include "solver/SensorForwardModel.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace {

using KestrionMath::NewMath;
using Json = nlohmann::ordered_json;

// A profile that cannot be opened leaves nothing to read, so the parse throws instead of returning
// an empty profile.
Json Profile(const std::string& name)
{
    std::ifstream in(std::string(VLX_SOURCE_DIR) + "/resources/Config/" + name + ".json");
    return Json::parse(in);
}

// Walks an 11 by 11 grid, edges included: gx = 10 gives x = 1080 and gy = 10 gives y = 1920, so
// 121 shots in all. The profile must parse, as the result is dereferenced unchecked.
std::vector<std::array<int, 4>> GridShots(const Json& profile, int inch)
{
    const KestrionMath::SensorForwardModel model(*KestrionMath::SensorProfile::Parse(profile));
    std::vector<std::array<int, 4>> shots;
    for (int gx = 0; gx <= 10; ++gx) {
        for (int gy = 0; gy <= 10; ++gy) {
            shots.push_back(model.CountsForScreenPoint({108.0 * gx, 192.0 * gy}, 22, inch, 0));
        }
    }
    return shots;
}

// The counts are made before the timed loop, so only the solver is measured. The profile, inch, 22
// and 0 must match those in GridShots, or the solver gets counts made for another setup.
void RunShots(benchmark::State& state, const std::string& name, int inch)
{
    const Json profile = Profile(name);
    NewMath solver;
    solver.SetSetting(profile);
    const auto shots = GridShots(profile, inch);
    std::size_t i = 0;
    long steps = 0;
    for (auto _ : state) {
        const auto& c = shots[i];
        solver.NewFiguresStart(c[0], c[1], c[2], c[3], 22, inch, 0);
        benchmark::DoNotOptimize(solver.ScreenPoint());
        steps += solver.SearchSteps();
        // One shot per iteration; after index 120 it wraps to 0.
        i = (i + 1) % shots.size();
    }
    // kAvgIterations divides the sum by the iterations, giving the mean search steps of a solve.
    state.counters["steps"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}

void BM_SolveTypical27(benchmark::State& state)
{
    RunShots(state, "warning_27", 4);
}
BENCHMARK(BM_SolveTypical27);

void BM_Solve32InchTwoPasses(benchmark::State& state)
{
    RunShots(state, "warning_32", NewMath::kModel32);
}
BENCHMARK(BM_Solve32InchTwoPasses);

void BM_SolveWorstCaseFiftySteps(benchmark::State& state)
{
    NewMath solver;
    solver.SetSetting(Profile("warning_27"));
    solver.NewFiguresStart(1251, 2992, 2161, 0, 22, 4, 0);
    // Checked once before timing, since counts that stop short of the cap would pass off a cheaper
    // solve as the worst case.
    if (solver.SearchSteps() != NewMath::kMaxSearchSteps) {
        state.SkipWithError("the worst-case counts no longer reach the step cap");
        return;
    }
    for (auto _ : state) {
        solver.NewFiguresStart(1251, 2992, 2161, 0, 22, 4, 0);
        benchmark::DoNotOptimize(solver.ScreenPoint());
    }
}
BENCHMARK(BM_SolveWorstCaseFiftySteps);

}  // namespace

BENCHMARK_MAIN();
