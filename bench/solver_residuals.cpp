// Cost of a shot's sensor residuals (four leave-one-out fits under the forward model), which the
// device link adds to every solved shot: the base model on the 24-inch profile and the 32-inch
// model with its distance-dependent speeds, over a grid of real impacts.

#include "solver/SensorForwardModel.h"
#include "solver/SensorResiduals.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace {

using KestrionMath::SensorForwardModel;
using KestrionMath::SensorResiduals;

SensorForwardModel Model(const std::string& name)
{
    std::ifstream in(std::string(VLX_SOURCE_DIR) + "/resources/Config/" + name + ".json");
    return *SensorForwardModel::FromJson(nlohmann::ordered_json::parse(in));
}

void RunShots(benchmark::State& state, const std::string& name, int inch)
{
    const SensorForwardModel model = Model(name);
    const SensorResiduals residuals(model, inch, 0);
    std::vector<std::array<int, 4>> shots;
    for (int gx = 1; gx < 10; ++gx) {
        for (int gy = 1; gy < 10; ++gy) {
            shots.push_back(model.CountsForScreenPoint({108.0 * gx, 192.0 * gy}, 22, inch, 0));
        }
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(residuals.Measure(shots[i], 22));
        i = (i + 1) % shots.size();
    }
}

void BM_Residuals24(benchmark::State& state)
{
    RunShots(state, "warning_24", 2);
}
BENCHMARK(BM_Residuals24);

void BM_Residuals32(benchmark::State& state)
{
    RunShots(state, "warning_32", 0);
}
BENCHMARK(BM_Residuals32);

}  // namespace

BENCHMARK_MAIN();
