// One frame of the whole launcher scene as the device runs it: the frame's update (per-frame
// step, routines, timed calls), a point query of a shot, and drawing to the offscreen target.
// Measured on the boot page and the warning pages; and a frame in which nothing visible changes.

#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/DrawSignature.h"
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

// A frame in which nothing visible changes, as a window runs it while the launcher idles on the
// last warning page: the whole update, and the draw signature that tells the window to skip
// drawing.
void BM_IdleFrameWarningPages(benchmark::State& state)
{
    engine::Log::SetConsoleEnabled(false);
    LauncherFixture launcher;
    launcher.RunFor(24.0);
    engine::World& world = launcher.World();
    std::uint64_t signature = engine::DrawSignature::Of(world);
    std::size_t changed = 0;
    for (auto _ : state) {
        world.Frame();
        const std::uint64_t now = engine::DrawSignature::Of(world);
        changed += now != signature ? 1 : 0;
        signature = now;
    }
    state.counters["changed"] = static_cast<double>(changed);
}

}  // namespace

BENCHMARK(BM_FrameBootPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWarningPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleFrameWarningPages)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
