// A drawn and presented frame of the launcher in a real window, on whichever renderer the window
// picks (SDL's software renderer where there is no GPU; SDL_RENDER_DRIVER=opengl forces GL, which
// on a machine without a GPU is Mesa's software rasteriser). Every iteration tells the window it
// was exposed, so it draws although nothing changed. The window holds frames about 15 ms apart,
// so the figure to read is the processor time of the whole process (GL's worker threads
// included), not the wall time. Runs on SDL's offscreen video driver, so no display is needed:
//
//     SDL_VIDEODRIVER=offscreen build/release/bench/bench_window_render
//     SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=opengl build/release/bench/bench_window_render

#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "host/sdl/WindowFrontend.h"
#include "shell/LauncherMainScript.h"
#include "support/LauncherFixture.h"

#include <SDL.h>

#include <benchmark/benchmark.h>

namespace {

void DrawFrames(benchmark::State& state, double startSeconds)
{
    engine::Log::SetConsoleEnabled(false);
    LauncherFixture launcher;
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
    for (auto _ : state) {
        SDL_PushEvent(&exposed);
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

}  // namespace

BENCHMARK(BM_WindowFrameBootPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_WindowFrameWarningPages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_MAIN();
