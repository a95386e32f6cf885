// One frame of the whole launcher scene as the device runs it: the frame's update (per-frame
// step, routines, timed calls), a point query of a shot, and drawing to the offscreen target.
// Measured on the warning pages and on the command post, the two screens an operator sees most.

#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/Physics2D.h"
#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "shell/LauncherMainScript.h"
#include "support/LauncherFixture.h"

#include <benchmark/benchmark.h>

namespace {

void RunFrames(benchmark::State& state, double startSeconds)
{
    engine::Log::SetConsoleEnabled(false);
    LauncherFixture launcher;
    launcher.RunFor(startSeconds);
    launcher.Frontend().SetRenderEveryFrame(true);
    engine::World& world = launcher.World();
    const engine::Camera* camera = world.MainCamera();
    const engine::Vector3 shot = camera->ScreenToWorldPoint({540, 700, 0});
    std::size_t hits = 0;
    for (auto _ : state) {
        world.Frame();
        hits += engine::Physics2D::OverlapPointAll(world, {shot.x, shot.y}).size();
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel(std::string("state ") + std::to_string(static_cast<int>(LauncherMainScript::eGAME_STATE)));
}

void BM_FrameWarningPages(benchmark::State& state)
{
    RunFrames(state, 17.0);
}

void BM_FrameBootPage(benchmark::State& state)
{
    RunFrames(state, 3.0);
}

}  // namespace

BENCHMARK(BM_FrameBootPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWarningPages)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
