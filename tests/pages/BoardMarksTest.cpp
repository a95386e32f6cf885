// The sensor board and the keypad on the command post's header, on the real main loop: both
// marks lit when the device simulator's boards answer, and marked again when they are unplugged;
// with no board on the device's lines the marks say so, the command post says once which lines
// were tried, and the log says it once instead of a connect line every 2 s.

#include "ContentsTestSupport.h"
#include "support/ScreenshotFolder.h"
#include "support/TempDir.h"

#include "DeviceSimulator.h"

#include "device/ZRSerialInterface.h"
#include "engine/GameObject.h"
#include "engine/Text.h"
#include "shell/BoardWatch.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using contentstest::StepUntil;

constexpr const char* kMarks = "Canvas/CommandPostUIPanel/Header/Status Marks";
constexpr const char* kNotice = "Canvas/CommandPostUIPanel/Board Notice";

std::string Text(LauncherFixture& launcher, const std::string& path)
{
    const engine::GameObject* object = launcher.World().FindPath(path);
    const engine::Text* text = object ? object->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "(none)";
}

bool Active(LauncherFixture& launcher, std::string_view path)
{
    const engine::GameObject* object = launcher.World().FindPath(path);
    return object && object->ActiveInHierarchy();
}

// Power-on, the opening, the warnings turned to their last page, "S" on AGREE.
void WalkToCommandPost(LauncherFixture& launcher)
{
    ASSERT_TRUE(StepUntil(launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::WARNING; }, 2000));
    ASSERT_TRUE(StepUntil(launcher, [&] { return Active(launcher, "Canvas/WarningPanel/Warning_BTN/Agree"); }, 1000));
    launcher.QueueKeys({engine::Key::Return});
    ASSERT_TRUE(StepUntil(launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::COMMANDPOST; }, 200));
    launcher.Step(2);
}

int LinesStartingWith(LauncherFixture& launcher, std::string_view start, engine::LogLevel level)
{
    const auto lines = launcher.Log().Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const engine::LogLine& line) {
        return line.level == level && line.text.starts_with(start);
    }));
}

TEST(BoardMarksTest, MissingBoardsAreMarkedNoticedOnceAndLoggedOncePerChange)
{
    // The device's line files point at files that do not exist: no board on either line.
    contentstest::RealDevice device;
    device.Install({"game001_1.0.2.apk", "game002_1.1.0.apk"});
    LauncherFixture::Options options;
    options.plugin = device.plugin.get();
    LauncherFixture launcher(options);
    device.Attach(launcher);
    ScreenshotFolder folder(launcher);
    ASSERT_NO_FATAL_FAILURE(WalkToCommandPost(launcher));

    EXPECT_EQ(Text(launcher, std::string(kMarks) + "/Sensor Mark/Label"), "NO SENSOR");
    EXPECT_EQ(Text(launcher, std::string(kMarks) + "/Keypad Mark/Label"), "NO KEYPAD");
    ASSERT_TRUE(Active(launcher, kNotice)) << "more than 10 s after the start without a sensor board";
    // At SDK level 23 the lines are the internal "/dev/ttyS1" and the USB "/dev/ttyUSB0".
    const std::string notice = Text(launcher, std::string(kNotice) + "/Notice Text");
    EXPECT_TRUE(notice.starts_with("THE SENSOR BOARD IS NOT CONNECTED.")) << notice;
    EXPECT_NE(notice.find("/dev/ttyS1"), std::string::npos) << notice;
    EXPECT_NE(notice.find("/dev/ttyUSB0"), std::string::npos) << notice;
    launcher.Step(30);
    folder.ShootAndCompare("board-marks-sensor-missing.png");

    launcher.RunFor(8.0);
    EXPECT_FALSE(Active(launcher, kNotice)) << "the notice goes after a few seconds";
    LauncherUICommandPost::Instance()->SetActive(false);
    launcher.Step(2);
    LauncherUICommandPost::Instance()->SetActive(true);
    launcher.RunFor(1.0);
    EXPECT_FALSE(Active(launcher, kNotice)) << "said once in a run";

    // Over more than 30 s the lines retried every 2 s; each state is logged once.
    ASSERT_GT(launcher.World().Time(), 30.0);
    EXPECT_EQ(LinesStartingWith(launcher, "sensor board not connected", engine::LogLevel::Warning), 1);
    EXPECT_EQ(LinesStartingWith(launcher, "keypad not connected", engine::LogLevel::Warning), 1);
    EXPECT_LE(LinesStartingWith(launcher, "internal uart : ", engine::LogLevel::Info), 1);
    EXPECT_LE(LinesStartingWith(launcher, "USB uart : ", engine::LogLevel::Info), 1);
}

TEST(BoardMarksTest, BoardsThatAnswerAreMarkedNothingIsNoticedAndAnUnplugIsLoggedOnce)
{
    hosttest::TempDir links;
    devsim::DeviceSimulator::Options simOptions;
    simOptions.linkDir = links.Path();
    simOptions.profileDir = std::filesystem::path(VLX_SOURCE_DIR) / "resources/Config";
    simOptions.temperature = 21.0;
    devsim::DeviceSimulator sim(simOptions);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    // Online, the device's list holding just the two contents installed, so no update question
    // covers the page.
    contentstest::ServerLink server([](const std::filesystem::path& folder) {
        contentstest::Json catalogue = contentstest::Json::parse(hosttest::ReadFile(folder / "catalogue.json"));
        catalogue["devices"]["default"] = contentstest::Json::array({"game001", "game002"});
        hosttest::WriteFile(folder / "catalogue.json", catalogue.dump(2));
    });
    hosttest::TempDir games;
    contentstest::InstallDesktopSamples(games.Path(), {"game001_1.0.2.apk", "game002_1.1.0.apk"});
    host::ProcessRunner runner;
    AppManager::SetDesktop(&runner, games.Path());
    {
        LauncherFixture::Options options;
        options.serialPorts = {sim.LinkPath(devsim::Line::Sensor).string(), sim.LinkPath(devsim::Line::Keypad).string()};
        LauncherFixture launcher(options);
        server.Attach(launcher);
        ScreenshotFolder folder(launcher);
        ASSERT_NO_FATAL_FAILURE(WalkToCommandPost(launcher));
        ASSERT_TRUE(StepUntil(launcher, [] {
            return BoardWatch::Instance()->SensorConnected() && BoardWatch::Instance()->KeypadConnected();
        }));
        ASSERT_TRUE(StepUntil(launcher, [] {
            return !PackageManager::Instance()->UpdateRunning() && contentstest::ShownNames().size() == 2 &&
                   !LauncherUICommandPost::Instance()->BusyOverlayShown();
        }, 6000)) << "state " << static_cast<int>(LauncherMainScript::eGAME_STATE) << ", "
                   << contentstest::ShownNames().size() << " shown, update run "
                   << PackageManager::Instance()->UpdateRunning() << ", "
                   << Text(launcher, "Canvas/NoticeUIPanel/Short Notice/Background Image Mask/Short InfoText") << "|"
                   << Text(launcher, "Canvas/NoticeUIPanel/Long Notice/Scroll View/Viewport/Content/Long Info Text");
        launcher.RunFor(1.0);
        EXPECT_EQ(Text(launcher, std::string(kMarks) + "/Sensor Mark/Label"), "SENSOR");
        EXPECT_EQ(Text(launcher, std::string(kMarks) + "/Keypad Mark/Label"), "KEYPAD");
        EXPECT_EQ(Text(launcher, std::string(kMarks) + "/Server Mark/Label"), "ONLINE");
        EXPECT_FALSE(Active(launcher, kNotice));
        EXPECT_EQ(LinesStartingWith(launcher, "sensor board not connected", engine::LogLevel::Warning), 0);
        EXPECT_EQ(LinesStartingWith(launcher, "sensor board connected", engine::LogLevel::Info), 1);
        folder.ShootAndCompare("board-marks-connected.png");

        // The boards unplugged: marked at once, logged once each.
        sim.Stop();
        ASSERT_TRUE(StepUntil(launcher, [] { return !BoardWatch::Instance()->SensorConnected(); }));
        launcher.RunFor(5.0);
        EXPECT_EQ(Text(launcher, std::string(kMarks) + "/Sensor Mark/Label"), "NO SENSOR");
        EXPECT_EQ(LinesStartingWith(launcher, "sensor board disconnected", engine::LogLevel::Warning), 1);
        EXPECT_FALSE(Active(launcher, kNotice)) << "the notice is about a board missing from the start";
    }
    AppManager::SetDesktop(nullptr, {});
}

}  // namespace
