// Pictures of the settings, the sensor check and the announcements from the real renderer: the
// game setting page with a row highlighted, saving, and checking for an update; the sensor check
// with two sensors in error (with and without its notice) and an arcade result; the announcement
// page with a picture from the development content server and in its try-again state.

#include "support/LauncherFixture.h"
#include "support/RecordingDevicePlugin.h"
#include "support/ScreenshotFolder.h"
#include "support/ScriptedHttpClient.h"

#include "host/HostTestSupport.h"

#include "engine/World.h"
#include "host/ContentServer.h"
#include "host/curl/CurlHttpClient.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUIAnnouncementPage.h"
#include "pages/LauncherUISensorPage.h"
#include "pages/LauncherUISettingPage.h"
#include "shell/AppManager.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

LauncherFixture::Options DeviceRun(RecordingDevicePlugin& plugin)
{
    LauncherFixture::Options options;
    options.plugin = &plugin;
    options.existingSettings = true;
    return options;
}

TEST(SettingsScreenshotTest, GameSettingPageAndSensorCheck)
{
    ScriptedHttpClient http;
    host::ContentServer server(http, "http://vlx.test", "0", "DEV-0001");
    AppManager::SetContentServer(&server);
    RecordingDevicePlugin plugin;
    LauncherFixture launcher(DeviceRun(plugin));
    ScreenshotFolder camera(launcher);
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = GAME_STATE::SETTING;
    launcher.OpenInputGate();
    plugin.usb.handlers.MsgReadData(R"({"DEV":424})");
    launcher.Step(1);
    LauncherUISettingPage::Instance()->StartShow();
    plugin.usb.handlers.MsgReadData(R"({"HC":1287,"EC":4})");
    LauncherMainScript* script = launcher.MainScript();
    // Effect volume highlighted and turned down twice; the sensor swap on.
    for (const char* keys : {"D", "S", "D", "D", "D", "D", "L", "L"}) {
        script->OnKeypadBegan(keys);
    }
    launcher.Step(3);
    camera.ShootAndCompare("game-setting-page.png");

    for (const char* keys : {"D", "D", "D", "S"}) {
        script->OnKeypadBegan(keys);
    }
    launcher.RunFor(0.75);
    camera.ShootAndCompare("game-setting-saving.png");
    launcher.RunFor(2.0);

    // The launcher update: its question, then the overlay while the check runs.
    GameSettingPage* page = GameSettingPage::Instance();
    std::function<void()> ended;
    page->UpdateCheck = [&](std::function<void()> done) { ended = std::move(done); };
    // From save over the screen size and usage rows, Language and the sensor swap.
    for (const char* keys : {"D", "D", "D", "D", "D", "S"}) {
        script->OnKeypadBegan(keys);
    }
    launcher.Step(3);
    camera.ShootAndCompare("game-setting-update-question.png");
    script->OnKeypadBegan("S");
    ASSERT_FALSE(http.Requests().empty());
    http.Requests().back()->Finish(host::HttpRequest::Outcome::Success, 200, {});
    launcher.RunFor(0.3);
    ASSERT_TRUE(ended);
    camera.ShootAndCompare("game-setting-update-check.png");
    ended();
    launcher.Step(2);

    // The sensor check with sensors 1 and 3 in error ("E1" 10), first under its notice.
    LauncherUISettingPage::Instance()->SetProc(3);
    launcher.Step(2);
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK);
    plugin.usb.handlers.MsgReadData(R"({"E1":10})");
    launcher.Step(4);
    camera.ShootAndCompare("sensor-check-faulty-notice.png");
    script->OnKeypadBegan("S");
    launcher.Step(2);
    camera.ShootAndCompare("sensor-check-two-errors.png");
    script->OnKeypadBegan("UDS");
    launcher.Step(2);
    camera.ShootAndCompare("sensor-check-arcade.png");
    AppManager::SetContentServer(nullptr);
}

TEST(SettingsScreenshotTest, Announcements)
{
    hosttest::CatalogueServer catalogue;
    host::curl::CurlHttpClient http;
    host::ContentServer server(http, catalogue.Address(), "0", "DEV-0001");
    AppManager::SetContentServer(&server);
    {
        LauncherFixture::Options options;
        options.existingSettings = true;
        LauncherFixture launcher(options);
        launcher.World().AddFrameHook([&] { http.Poll(); });
        ScreenshotFolder camera(launcher);
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::ANNOUNCEMENT;
        launcher.OpenInputGate();
        LauncherUIAnnouncementPage* page = LauncherUIAnnouncementPage::Instance();
        page->CommandPostOnline = [] { return true; };
        const auto load = [&] {
            page->StartShow();
            launcher.Step(20);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (page->LoadingShown() && std::chrono::steady_clock::now() < end) {
                launcher.Step(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            launcher.Step(2);
        };
        load();
        launcher.MainScript()->OnKeypadBegan("S");  // page 2 of 3
        launcher.Step(2);
        camera.ShootAndCompare("announcement-picture.png");

        page->Close();
        for (int n = 0; n < 3; ++n) {
            std::filesystem::remove(catalogue.Folder() / fmt::format("vlx/notice/Notice{}.png", n));
        }
        load();
        camera.ShootAndCompare("announcement-try-again.png");
    }
    AppManager::SetContentServer(nullptr);
}

}  // namespace
