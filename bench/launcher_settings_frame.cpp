// One frame of the whole launcher scene on the pages behind the settings and the banner: the
// game setting page (its highlight moved every frame, so text colours change), the sensor check
// showing a sensor result (renewed every 1000 frames, so it never times out) and the announcement
// page with its packaged picture. Each frame is the update, a point query of a shot and drawing to the
// offscreen target.

#include "engine/Camera.h"
#include "engine/Physics2D.h"
#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUIAnnouncementPage.h"
#include "pages/LauncherUISensorPage.h"
#include "pages/LauncherUISettingPage.h"
#include "shell/LauncherMainScript.h"
#include "support/LauncherFixture.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

void RunFrames(benchmark::State& state, GAME_STATE page, const std::function<void()>& open,
               const std::function<void(int)>& perFrame)
{
    engine::Log::SetConsoleEnabled(false);
    LauncherFixture launcher;
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = page;
    open();
    launcher.Step(2);
    launcher.Frontend().SetRenderEveryFrame(true);
    engine::World& world = launcher.World();
    const engine::Vector3 shot = world.MainCamera()->ScreenToWorldPoint({540, 700, 0});
    std::size_t hits = 0;
    int frame = 0;
    for (auto _ : state) {
        perFrame(frame++);
        world.Frame();
        hits += engine::Physics2D::OverlapPointAll(world, {shot.x, shot.y}).size();
    }
    benchmark::DoNotOptimize(hits);
}

void BM_FrameGameSettingPage(benchmark::State& state)
{
    RunFrames(
        state, GAME_STATE::SETTING, [] { LauncherUISettingPage::Instance()->StartShow(); },
        [](int frame) { GameSettingPage::Instance()->OnKeypadBegan(frame % 2 ? "U" : "D"); });
}

void BM_FrameSensorCheck(benchmark::State& state)
{
    RunFrames(
        state, GAME_STATE::SENSORCHECK, [] { LauncherUISensorPage::Instance()->StartShow(); },
        [](int frame) {
            if (frame % 1000 == 0) {
                LauncherUISensorPage::Instance()->SetSensorChecker(LauncherUISensorPage::kAllSensorsWorking);
            }
        });
}

void BM_FrameAnnouncementOffline(benchmark::State& state)
{
    RunFrames(
        state, GAME_STATE::ANNOUNCEMENT,
        [] {
            LauncherUIAnnouncementPage* page = LauncherUIAnnouncementPage::Instance();
            page->CommandPostOnline = [] { return false; };
            page->StartShow();
        },
        [](int) {});
}

}  // namespace

BENCHMARK(BM_FrameGameSettingPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSensorCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAnnouncementOffline)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
