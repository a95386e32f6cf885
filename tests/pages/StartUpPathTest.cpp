// The start-up path on the real main loop and the fixed 1/60 s clock: power-on, boot page,
// warning pages and the command post, the sensor board's answers through the device link, and the
// boot network check against the development content server.

#include "support/LauncherFixture.h"
#include "support/LoopbackPort.h"
#include "support/RecordingDevicePlugin.h"

#include "host/HostTestSupport.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "host/curl/CurlHttpClient.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUIWarningPage.h"
#include "shell/AppManager.h"
#include "shell/LauncherMainScript.h"
#include "solver/Warning.h"
#include "storage/Config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Frames until the state is reached (or the limit), as seconds of the fixed clock since now.
double SecondsUntil(LauncherFixture& launcher, GAME_STATE state, double limit)
{
    const double start = launcher.World().Time();
    while (LauncherMainScript::eGAME_STATE != state && launcher.World().Time() - start < limit) {
        launcher.Step(1);
    }
    return launcher.World().Time() - start;
}

bool Active(LauncherFixture& launcher, std::string_view path)
{
    const engine::GameObject* object = launcher.World().FindPath(path);
    return object && object->ActiveInHierarchy();
}

TEST(StartUpPathTest, PowerOnThroughTheWarningsToTheCommandPost)
{
    LauncherFixture launcher;
    // One second of PORTOPEN, then the 14.2 s opening.
    EXPECT_NEAR(SecondsUntil(launcher, GAME_STATE::BOOT, 20), 1.0, 3 * kFrame);
    EXPECT_NEAR(SecondsUntil(launcher, GAME_STATE::WARNING, 20), 14.2, 3 * kFrame);
    EXPECT_FALSE(Active(launcher, "Canvas/BootPanel"));
    EXPECT_TRUE(Active(launcher, "Canvas/WarningPanel/WarningPages/Warning_0"));
    launcher.ClearSounds();

    // The pages turn by themselves every 2 s; the buttons appear on the last one, agree focused.
    const std::size_t pages = launcher.World().FindPath("Canvas/WarningPanel/WarningPages")->ChildCount();
    ASSERT_GE(pages, 2U);
    const double lastPage = 2.0 * static_cast<double>(pages - 1);
    const std::string agree = "Canvas/WarningPanel/Warning_BTN/Agree";
    launcher.RunFor(lastPage - 0.1);
    EXPECT_FALSE(Active(launcher, agree));
    EXPECT_FALSE(Active(launcher, "Canvas/WarningPanel/WarningPages/Warning_" + std::to_string(pages - 1)));
    launcher.RunFor(0.2);
    EXPECT_TRUE(Active(launcher, agree));
    EXPECT_TRUE(Active(launcher, agree + "/Agree Select Image"));
    EXPECT_TRUE(Active(launcher, "Canvas/WarningPanel/Warning_BTN/Left_Btn"));
    EXPECT_TRUE(Active(launcher, "Canvas/WarningPanel/Warning_BTN/Right_Btn"));
    EXPECT_TRUE(Active(launcher, "Canvas/WarningPanel/WarningPages/Warning_" + std::to_string(pages - 1)));
    EXPECT_EQ(launcher.PlayedClips(), std::vector<std::string>(pages - 1, "Next"));

    // Return is "S" on the focused agree button; the command post follows a second later.
    launcher.QueueKeys({engine::Key::Return});
    launcher.Step(2);
    EXPECT_EQ(LauncherUIWarningPage::Instance()->Proc(), 1);
    launcher.RunFor(0.9);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::WARNING);
    EXPECT_NEAR(SecondsUntil(launcher, GAME_STATE::COMMANDPOST, 2), 0.1, 3 * kFrame);
    EXPECT_TRUE(Active(launcher, "Canvas/CommandPostUIPanel"));
    EXPECT_FALSE(Active(launcher, "Canvas/WarningPanel"));
}

// A device run with the plugin's UARTs; the sensor board speaks on the USB line.
class DeviceStartUpTest : public ::testing::Test {
protected:
    static LauncherFixture::Options DeviceRun(RecordingDevicePlugin& plugin)
    {
        LauncherFixture::Options options;
        options.plugin = &plugin;
        return options;
    }

    // Received text on the sensor board's line, the way the plugin hands it over.
    void Board(const std::string& text)
    {
        ASSERT_TRUE(plugin.usb.handlers.MsgReadData);
        plugin.usb.handlers.MsgReadData(text);
    }

    RecordingDevicePlugin plugin;
};

TEST_F(DeviceStartUpTest, A24InchBoardAnsweringPAIsTypeAOncePerRun)
{
    LauncherFixture launcher(DeviceRun(plugin));
    Config::Instance()->SetObjectValue("type", 3);  // a 24-inch device, subtype "N"
    launcher.Step(1);
    EXPECT_EQ(Warning::Instance()->m_strWarningType(), "warning_24");

    launcher.RunFor(0.9);
    EXPECT_TRUE(plugin.usb.sent.empty());
    launcher.RunFor(0.2);
    // The query goes out on both lines one second after start-up: either may carry the board.
    EXPECT_EQ(std::count(plugin.usb.sent.begin(), plugin.usb.sent.end(), "S\n"), 1);
    EXPECT_EQ(std::count(plugin.internal.sent.begin(), plugin.internal.sent.end(), "S\n"), 1);

    Board(R"({"DEV":424})");
    Board(R"({"KEY":"VLX-PA-2403"})");
    launcher.Step(2);
    EXPECT_EQ(Warning::Instance()->m_strWarningType(), "warning_24A");
    EXPECT_EQ(Config::Instance()->GetValueString("subtype"), "A");
    EXPECT_TRUE(launcher.Log().Contains("24inch type A(2) change ok"));

    Board(R"({"KEY":"VLX-NT-2403"})");
    launcher.Step(2);
    EXPECT_EQ(Warning::Instance()->m_strWarningType(), "warning_24A") << "the check acts once per run";
    EXPECT_EQ(Config::Instance()->GetValueString("subtype"), "A");
    EXPECT_FALSE(launcher.Log().Contains("24inch type N(1) change ok"));
}

TEST_F(DeviceStartUpTest, AShotAtZeroDegreesShowsTheTemperaturePopupForTwoAndAHalfSeconds)
{
    LauncherFixture launcher(DeviceRun(plugin));
    launcher.Step(2);
    Board(R"({"DEV":424})");
    launcher.Step(1);
    const std::string popup = "Canvas/Popup Message Panel";
    EXPECT_FALSE(Active(launcher, popup));

    Board(R"({"C1":120,"C2":240,"C3":530,"C4":410,"T":0})");
    launcher.Step(1);
    EXPECT_TRUE(Active(launcher, popup));
    const double shownAt = launcher.World().Time();
    launcher.RunFor(1.0);
    Board(R"({"C1":120,"C2":240,"C3":530,"C4":410,"T":0})");  // absorbed by the showing
    while (Active(launcher, popup) && launcher.World().Time() - shownAt < 5) {
        launcher.Step(1);
    }
    EXPECT_NEAR(launcher.World().Time() - shownAt, 2.5, 3 * kFrame);
    launcher.RunFor(1.0);
    EXPECT_FALSE(Active(launcher, popup));

    Board(R"({"C1":120,"C2":240,"C3":530,"C4":410,"T":21.5})");
    launcher.Step(2);
    EXPECT_FALSE(Active(launcher, popup)) << "a good temperature shows nothing";
}

// The launcher against the development content server on a loopback port, with the HTTP client
// polled once per frame as the app does. The fixed clock runs faster than the network, so the
// frames are paced while the check is outstanding.
class BootNetcheckServerTest : public ::testing::Test {
protected:
    ~BootNetcheckServerTest() override { AppManager::SetContentServer(nullptr); }

    void Serve(const std::string& address)
    {
        server = std::make_unique<host::ContentServer>(http, address, "0", "DEV-0001");
        AppManager::SetContentServer(server.get());
    }

    void StepUntilIdle(LauncherFixture& launcher)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        launcher.Step(2);  // PORTOPEN sends the check
        while (http.ActiveCount() > 0 && std::chrono::steady_clock::now() < end) {
            launcher.Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        launcher.Step(1);
    }

    host::curl::CurlHttpClient http;
    std::unique_ptr<host::ContentServer> server;
};

TEST_F(BootNetcheckServerTest, TheDevelopmentServerAnswersAndTheLauncherIsOnline)
{
    hosttest::CatalogueServer catalogue;
    Serve(catalogue.Address());
    LauncherFixture launcher;
    launcher.World().AddFrameHook([this] { http.Poll(); });
    StepUntilIdle(launcher);
    EXPECT_TRUE(LauncherUIBootPage::Instance()->bIsInternet);
    // One connectivity check; beside it only the package manager's start-up requests (the content
    // names for the desktop list and for the install records, and the records' report), which may
    // still be under way when the boot check is done.
    int checks = 0;
    for (const auto& request : catalogue.Server().SeenRequests()) {
        checks += request.path == "/vlx/core/VLX.Netcheck.php";
        EXPECT_TRUE(request.path == "/vlx/core/VLX.Netcheck.php" || request.path == "/vlx/device/VLX.GetPackages.php" ||
                    request.path == "/vlx/device/VLX.InstallCheck.php")
            << request.path;
    }
    EXPECT_EQ(checks, 1);
}

TEST_F(BootNetcheckServerTest, AServerThatIsDownLeavesItOfflineWithoutDelayingTheBoot)
{
    Serve("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()));
    LauncherFixture launcher;
    launcher.World().AddFrameHook([this] { http.Poll(); });
    StepUntilIdle(launcher);
    EXPECT_FALSE(LauncherUIBootPage::Instance()->bIsInternet);
    const double elapsed = launcher.World().Time();
    EXPECT_NEAR(elapsed + SecondsUntil(launcher, GAME_STATE::WARNING, 20), 15.2, 4 * kFrame);
}

}  // namespace
