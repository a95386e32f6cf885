// One frame of the whole launcher scene as the device runs it: the frame's update (per-frame
// step, routines, timed calls), a point query of a shot, and drawing to the offscreen target.
// Measured on the boot page and the warning pages; a frame in which nothing visible changes; and
// the command post idling offline with its ticker running, over 50, 500 or 5,000 contents, drawn
// over the previous frame (arg 1), whole (arg 0) or not at all (arg 2: the frame's update alone),
// with the mean and the worst frame.

#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/DrawSignature.h"
#include "engine/Physics2D.h"
#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "host/sdl/OffscreenRenderer.h"
#include "host/sdl/SceneRenderer.h"
#include "pages/LauncherUICommandPost.h"
#include "shell/LauncherMainScript.h"
#include "support/LauncherFixture.h"
#include "support/ScriptedPackagesPlugin.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace {

void RunFrames(benchmark::State& state, double startSeconds)
{
    engine::Log::SetConsoleEnabled(false);
    LauncherFixture launcher;
    launcher.RunFor(startSeconds);
    launcher.Frontend().SetRenderEveryFrame(true);
    // Drawn whole, as a page's first frame is.
    launcher.Frontend().Offscreen().Scene().SetPartialFrames(false);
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

void BM_IdleCommandPostTicker(benchmark::State& state)
{
    engine::Log::SetConsoleEnabled(false);
    const int contents = static_cast<int>(state.range(0));
    ScriptedPackagesPlugin plugin;
    plugin.packages.runAnswer = false;
    for (int i = 0; i < contents; ++i) {
        plugin.packages.Add(fmt::format("CONTENT {:04d}", i + 1), fmt::format("com.kestrion.game{:04d}", i + 1));
    }
    LauncherFixture::Options options;
    options.plugin = &plugin;
    LauncherFixture launcher(options);
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    for (int frame = 0; frame < 20000; ++frame) {
        const LauncherUICommandPost* post = LauncherUICommandPost::Instance();
        if (post && post->Packages().size() == static_cast<std::size_t>(contents)) {
            break;
        }
        launcher.Step(1);
    }
    LauncherUICommandPost* post = LauncherUICommandPost::Instance();
    if (!post || post->Packages().size() != static_cast<std::size_t>(contents)) {
        state.SkipWithError("the list never reached the command post");
        return;
    }
    post->StartShow();
    // The banner's 15 s pass and the ticker runs the disconnect text.
    launcher.RunFor(16.0);
    if (!post->notice_Flag) {
        state.SkipWithError("the ticker does not run");
        return;
    }
    launcher.Frontend().SetRenderEveryFrame(state.range(1) != 2);
    launcher.Frontend().Offscreen().Scene().SetPartialFrames(state.range(1) == 1);
    engine::World& world = launcher.World();
    // The first frames draw whole: the target is new, and a stretched background is drawn from
    // its stretched copy only from its second drawing on.
    world.Frame();
    world.Frame();
    double worst = 0;
    double sum = 0;
    int overBudget = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.Frame();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, ms);
        sum += ms;
        overBudget += ms > 16.7 ? 1 : 0;
    }
    state.counters["over_budget"] = overBudget;
    state.counters["mean_ms"] = sum / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["worst_ms"] = worst;
    state.counters["tracked"] = static_cast<double>(launcher.Frontend().Offscreen().Scene().TrackedObjects());
}

}  // namespace

BENCHMARK(BM_FrameBootPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWarningPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleFrameWarningPages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleCommandPostTicker)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600)
    ->Args({9, 0})
    ->Args({9, 1})
    ->Args({50, 1})
    ->Args({500, 1})
    ->Args({5000, 1})
    ->Args({5000, 2});
BENCHMARK_MAIN();
