// The game setting page with a sensor board: the detection count both ways (the launcher's own
// count below firmware 424, the board's "HC" answer from 424 on) and a save that changes the
// screen type, after which the next shot is solved with the new screen's profile. The board is
// the device simulator, on its pseudo-terminals found by the link's port scan, or its messages
// handed to the plugin's line where a test plays a device.

#include "support/LauncherFixture.h"
#include "support/RecordingDevicePlugin.h"
#include "support/TempDir.h"

#include "DeviceSimulator.h"

#include "device/ZRSerialInterface.h"
#include "device/ZRSerialMsgSensor.h"
#include "engine/GameObject.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUISettingPage.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"
#include "solver/KestrionMath.h"
#include "storage/ZRFileManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using devsim::DeviceSimulator;
using devsim::Line;

const std::string kCount = "Canvas/Setting Panel/GameSettingPanel/Hit Error Count Text";

std::string CountText(LauncherFixture& launcher)
{
    return launcher.World().FindPath(kCount)->GetComponent<engine::Text>()->text;
}

void OpenSettings()
{
    LauncherMainScript::eGAME_STATE = GAME_STATE::SETTING;
    LauncherUISettingPage::Instance()->StartShow();
}

TEST(GameSettingDetectionCountTest, BelowFirmware424TheLauncherCountsAndAsksNothing)
{
    RecordingDevicePlugin plugin;
    LauncherFixture::Options options;
    options.plugin = &plugin;
    LauncherFixture launcher(options);
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    launcher.OpenInputGate();
    ASSERT_TRUE(plugin.usb.handlers.MsgReadData);
    plugin.usb.handlers.MsgReadData(R"({"DEV":423})");
    DeviceSimulator::Options simOptions;
    simOptions.profileDir = std::filesystem::path(VLX_SOURCE_DIR) / "resources/Config";
    DeviceSimulator sim(simOptions);
    std::string error;
    ASSERT_TRUE(sim.SetScreenType(4, "N", error)) << error;
    for (int shot = 0; shot < 3; ++shot) {
        plugin.usb.handlers.MsgReadData(sim.ShotMessage(sim.CountsForPoint(300 + 100 * shot, 700)));
        launcher.Step(2);
    }

    OpenSettings();
    EXPECT_EQ(CountText(launcher), "DETECTION COUNT\n3");
    launcher.MainScript()->OnTouchesEnded(20, 20);
    EXPECT_EQ(std::count(plugin.usb.sent.begin(), plugin.usb.sent.end(), "X\n"), 0);
    EXPECT_EQ(std::count(plugin.internal.sent.begin(), plugin.internal.sent.end(), "X\n"), 0);
}

TEST(GameSettingDetectionCountTest, From424OnEveryTouchAsksTheBoardOnBothLines)
{
    RecordingDevicePlugin plugin;
    LauncherFixture::Options options;
    options.plugin = &plugin;
    options.existingSettings = true;
    LauncherFixture launcher(options);
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = GAME_STATE::SETTING;
    launcher.OpenInputGate();
    plugin.usb.handlers.MsgReadData(R"({"DEV":424})");
    launcher.Step(1);
    const auto asked = [&] { return std::count(plugin.usb.sent.begin(), plugin.usb.sent.end(), "X\n"); };
    LauncherUISettingPage::Instance()->StartShow();
    EXPECT_EQ(asked(), 1) << "opening asks";
    EXPECT_EQ(std::count(plugin.internal.sent.begin(), plugin.internal.sent.end(), "X\n"), 1);
    launcher.MainScript()->OnTouchesEnded(20, 20);
    EXPECT_EQ(asked(), 2) << "a touch asks once";
    plugin.usb.handlers.MsgReadData(R"({"HC":1234,"EC":5})");
    launcher.Step(2);
    EXPECT_EQ(CountText(launcher), "DETECTION COUNT\n1234");

    LauncherUISettingPage::Instance()->SetProc(1);
    launcher.Step(1);
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    plugin.usb.handlers.MsgReadData(R"({"HC":99,"EC":5})");
    launcher.Step(2);
    EXPECT_EQ(CountText(launcher), "DETECTION COUNT\n1234") << "the page hears the board only while shown";
}

// The simulator on its pseudo-terminals and a launcher that finds it among its COM ports. The
// fixed clock runs far ahead of the lines, so frames are paced while waiting for the board.
class SimulatedBoardTest : public ::testing::Test {
protected:
    SimulatedBoardTest()
    {
        DeviceSimulator::Options simOptions;
        simOptions.linkDir = links.Path();
        simOptions.profileDir = std::filesystem::path(VLX_SOURCE_DIR) / "resources/Config";
        simOptions.temperature = 21.0;
        sim = std::make_unique<DeviceSimulator>(simOptions);
        std::string error;
        started = sim->Start(error);
        EXPECT_TRUE(started) << error;
        LauncherFixture::Options options;
        options.existingSettings = true;
        options.serialPorts = {sim->LinkPath(Line::Sensor).string(), sim->LinkPath(Line::Keypad).string()};
        launcher = std::make_unique<LauncherFixture>(options);
        launcher->Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    }
    ~SimulatedBoardTest() override
    {
        launcher.reset();
        sim.reset();
    }

    bool RunUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            launcher->Step(1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    void Ready()
    {
        ASSERT_TRUE(started);
        ASSERT_TRUE(RunUntil([] { return ZRSerialInterface::Instance()->bIsConnectSensor.load(); }));
        launcher->OpenInputGate();
    }

    TempDir links;
    std::unique_ptr<DeviceSimulator> sim;
    std::unique_ptr<LauncherFixture> launcher;
    bool started = false;
};

TEST_F(SimulatedBoardTest, TheBoardsHCAnswerIsTheCount)
{
    Ready();
    ASSERT_EQ(ZRSerialMsgSensor::nDevVer, 424) << "the simulator identifies as firmware 424";
    for (int shot = 0; shot < 2; ++shot) {
        ASSERT_TRUE(sim->Shot(200, 300));
    }
    ASSERT_TRUE(RunUntil([] { return ZRSerialInterface::Instance()->PendingCount() == 0; }));
    OpenSettings();
    ASSERT_TRUE(sim->WaitForQuery(Line::Sensor, "X", 1, std::chrono::seconds(5)));
    EXPECT_TRUE(RunUntil([this] { return CountText(*launcher) == "DETECTION COUNT\n2"; })) << CountText(*launcher);
}

TEST_F(SimulatedBoardTest, AfterSavingANewScreenTypeTheNextShotIsSolvedWithItsProfile)
{
    Ready();
    OpenSettings();
    GameSettingPage* page = GameSettingPage::Instance();
    const auto tap = [&](const std::string& control) {
        const engine::Vector2 at = launcher->ScreenPointOf("Canvas/Setting Panel/GameSettingPanel/" + control);
        launcher->MainScript()->OnTouchesEnded(at.x, at.y);
    };
    // From the 27-inch settings to 20 inch, saved; the installed screen is a 20-inch one.
    tap("Screen Size/20");
    tap("Save/Save Btn");
    ASSERT_TRUE(page->bIsRunSave);
    std::string error;
    ASSERT_TRUE(sim->SetScreenType(2, "N", error)) << error;
    ASSERT_TRUE(RunUntil([&] { return !page->bIsRunSave; }));

    // A shot at an empty spot of the page leaves its mark where the solver puts it.
    const double aimX = 760;
    const double aimY = 300;
    const std::array<int, 4> counts = sim->CountsForPoint(aimX, aimY);
    const std::size_t marks = InputDisplay::Instance()->Layer()->ChildCount();
    ASSERT_TRUE(sim->ShotCounts(counts));
    ASSERT_TRUE(RunUntil([&] { return InputDisplay::Instance()->Layer()->ChildCount() > marks; }));

    // The solver's screen model is the screen type (the 24-inch one shares the 20-inch model).
    const auto solve = [&](const char* profile, int model) {
        KestrionMath::NewMath solver;
        EXPECT_TRUE(solver.SetSetting(ZRFileManager::ReadSensorConfig(profile)));
        solver.NewFiguresStart(counts[0], counts[1], counts[2], counts[3], 21.0, model, 0);
        const KestrionMath::Coords point = solver.ScreenPoint();
        // Pixels from the top left to the mark's layer units: origin at the centre, y up.
        return engine::Vector2{static_cast<float>(std::nearbyint(point.x) - 540),
                               static_cast<float>(960 - std::nearbyint(point.y))};
    };
    const engine::Vector2 landed = InputDisplay::Instance()->LastPosition();
    const engine::Vector2 expected = solve("warning_20", 2);
    EXPECT_EQ(landed.x, expected.x);
    EXPECT_EQ(landed.y, expected.y);
    EXPECT_NEAR(landed.x + 540, aimX, 3);
    EXPECT_NEAR(landed.y + 960, aimY, 3);
    const engine::Vector2 old = solve("warning_27", 4);
    EXPECT_GT(std::hypot(old.x - expected.x, old.y - expected.y), 20) << "the old profile would put it elsewhere";
}

}  // namespace
