// A drawn and presented frame of the launcher in a real window, on whichever renderer the window
// picks (SDL's software renderer where there is no GPU; SDL_RENDER_DRIVER=opengl forces GL, which
// on a machine without a GPU is Mesa's software rasteriser). Every iteration tells the window it
// was exposed, so it draws although nothing changed. The window holds frames about 15 ms apart,
// so the figure to read is the processor time of the whole process (GL's worker threads
// included), not the wall time. The command post idling with its ticker is measured as the window
// draws it, only what changed (arg 1), and drawn whole every frame (arg 0). Runs on SDL's offscreen
// video driver, so no display is needed:
//
//     SDL_VIDEODRIVER=offscreen build/release/bench/bench_window_render
//     SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=opengl build/release/bench/bench_window_render

#include "engine/GameObject.h"
#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "host/sdl/WindowFrontend.h"
#include "pages/LauncherUICommandPost.h"
#include "shell/LauncherMainScript.h"
#include "support/LauncherFixture.h"

#include <SDL.h>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Frames until the launcher is on the command post with its ticker running (offline, the
// warnings agreed to); false when it does not get there.
bool ReachCommandPostTicker(LauncherFixture& launcher)
{
    const auto until = [&](const std::function<bool()>& done) {
        for (int frame = 0; frame < 5000; ++frame) {
            if (done()) {
                return true;
            }
            launcher.Step(1);
        }
        return false;
    };
    const char* agree = "Canvas/WarningPanel/Warning_BTN/Agree";
    if (!until([&] {
            const engine::GameObject* button = launcher.World().FindPath(agree);
            return LauncherMainScript::eGAME_STATE == GAME_STATE::WARNING && button && button->ActiveInHierarchy();
        })) {
        return false;
    }
    launcher.QueueKeys({engine::Key::Return});
    if (!until([] { return LauncherMainScript::eGAME_STATE == GAME_STATE::COMMANDPOST; })) {
        return false;
    }
    launcher.RunFor(17.0);
    const LauncherUICommandPost* post = LauncherUICommandPost::Instance();
    return post && post->notice_Flag;
}

void DrawFrames(benchmark::State& state, double startSeconds, bool commandPost = false, bool exposeEveryFrame = true)
{
    engine::Log::SetConsoleEnabled(false);
    LauncherFixture launcher;
    if (commandPost && !ReachCommandPostTicker(launcher)) {
        state.SkipWithError("the command post's ticker was not reached");
        return;
    }
    launcher.RunFor(startSeconds);
    host::sdl::WindowFrontend window(host::sdl::WindowOptions{false, "vlx bench"});
    if (!window.IsOpen()) {
        state.SkipWithError("no window");
        return;
    }
    // The full canvas, as on the device, whatever the (virtual) display's size.
    SDL_SetWindowSize(window.Window(), 1080, 1920);
    engine::World& world = launcher.World();
    world.SetFrontend(&window);
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.windowID = SDL_GetWindowID(window.Window());
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    const std::uint64_t before = window.PresentedFrames();
    world.Frame();
    world.Frame();
    for (auto _ : state) {
        if (exposeEveryFrame) {
            SDL_PushEvent(&exposed);
        }
        world.Frame();
    }
    state.counters["presented"] = static_cast<double>(window.PresentedFrames() - before);
    state.counters["canvasScale"] = window.Viewport().scale;
    state.SetLabel(window.RendererName());
    world.SetFrontend(&launcher.Frontend());
}

void BM_WindowFrameBootPage(benchmark::State& state)
{
    DrawFrames(state, 3.0);
}

void BM_WindowFrameWarningPages(benchmark::State& state)
{
    DrawFrames(state, 17.0);
}

void BM_WindowFrameCommandPostTicker(benchmark::State& state)
{
    DrawFrames(state, 0.0, true, state.range(0) == 0);
}

}  // namespace

BENCHMARK(BM_WindowFrameBootPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_WindowFrameWarningPages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_WindowFrameCommandPostTicker)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(300)
    ->Arg(0)
    ->Arg(1);
BENCHMARK_MAIN();
