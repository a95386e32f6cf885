// Running a content end to end on the real main loop: the device simulator on pseudo-terminals,
// the Linux device plugin with an installed sample content that runs as a real process, and the
// launcher giving its serial lines to the content while it runs and taking them back after. Also
// the starts that fail or never take the screen, and the desktop's run from its games folder.

#include "ContentsTestSupport.h"

#include "DeviceSimulator.h"
#include "device/ZRSerialInterface.h"
#include "engine/GameObject.h"
#include "host/ProcessRunner.h"
#include "pages/LauncherUICommandPost.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

using contentstest::RealDevice;
using contentstest::ScriptedPackagesPlugin;
using contentstest::StepUntil;
using contentstest::StepUntilListShown;
using devsim::DeviceSimulator;
using devsim::Line;

// How many open files of this process are the terminal behind link (the simulator keeps one of
// its own open, so a line the launcher holds counts 2 and a released one 1).
int OpenCount(const std::filesystem::path& link)
{
    std::error_code ec;
    const std::filesystem::path terminal = std::filesystem::canonical(link, ec);
    int count = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code readError;
        if (std::filesystem::read_symlink(fd.path(), readError) == terminal) {
            ++count;
        }
    }
    return count;
}

class RunContentTest : public ::testing::Test {
protected:
    RunContentTest() { ::setenv("VLX_SAMPLE_SECONDS", "1", 1); }
    ~RunContentTest() override { ::unsetenv("VLX_SAMPLE_SECONDS"); }
};

TEST_F(RunContentTest, AShotStartsTheContentWhichHasTheLinesUntilItEnds)
{
    hosttest::TempDir links;
    DeviceSimulator::Options simOptions;
    simOptions.linkDir = links.Path();
    simOptions.profileDir = std::filesystem::path(VLX_SOURCE_DIR) / "resources/Config";
    DeviceSimulator sim(simOptions);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    RealDevice device(sim.LinkPath(Line::Sensor), sim.LinkPath(Line::Keypad));
    device.Install({"game001_1.0.2.apk"});

    LauncherFixture::Options options;
    options.plugin = device.plugin.get();
    LauncherFixture launcher(options);
    device.Attach(launcher);
    const auto linesHeld = [&] {
        return OpenCount(sim.LinkPath(Line::Sensor)) == 2 && OpenCount(sim.LinkPath(Line::Keypad)) == 2;
    };
    const auto linesReleased = [&] {
        return OpenCount(sim.LinkPath(Line::Sensor)) == 1 && OpenCount(sim.LinkPath(Line::Keypad)) == 1;
    };

    // Power-on to the command post, agreeing with the keypad's select key.
    ASSERT_TRUE(StepUntil(launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::WARNING; }, 2000));
    launcher.RunFor(7);
    ASSERT_TRUE(sim.Key("S"));
    ASSERT_TRUE(StepUntil(launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::COMMANDPOST; }, 600));
    LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    ASSERT_TRUE(StepUntil(launcher, [&] { return commandPost->Packages().size() == 1; }));
    launcher.Step(2);
    EXPECT_TRUE(linesHeld());

    const engine::Vector2 row = launcher.ScreenPointOf(
        "Canvas/CommandPostUIPanel/Tab Background Image/Item View/Viewport/Thumbnail Root/UserPackageGame 000");
    ASSERT_TRUE(sim.Shot(row.x, row.y));
    LauncherMainScript* main = launcher.MainScript();
    ASSERT_TRUE(StepUntil(launcher, [&] { return !main->bHasFocus; }, 2000)) << "the content took the screen";
    EXPECT_TRUE(commandPost->BusyOverlayShown());
    EXPECT_TRUE(StepUntil(launcher, linesReleased, 200)) << "the content has both lines";
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST) << "a run changes no state";

    // While the content runs nothing reaches the launcher's pages.
    const int area = commandPost->nSelectIndex;
    launcher.ClearSounds();
    main->OnKeypadBegan("D");
    main->OnTouchesEnded(row.x, row.y);
    launcher.QueueKeys({engine::Key::DownArrow});
    launcher.Step(3);
    EXPECT_EQ(commandPost->nSelectIndex, area);
    EXPECT_TRUE(launcher.PlayedClips().empty());

    ASSERT_TRUE(StepUntil(launcher, [&] { return main->bHasFocus; }, 20000, std::chrono::microseconds(1000)))
        << "the content ended";
    const double back = launcher.World().Time();
    EXPECT_TRUE(StepUntil(launcher, linesHeld, 600)) << "the lines are the launcher's again";
    EXPECT_TRUE(commandPost->BusyOverlayShown());
    ASSERT_TRUE(StepUntil(launcher, [&] { return !commandPost->BusyOverlayShown(); }, 600));
    EXPECT_NEAR(launcher.World().Time() - back, 3.0, 0.1) << "the overlay clears 3 s after the screen is back";

    // And the page takes input again: a shot on the row runs the content once more.
    ASSERT_TRUE(sim.Shot(row.x, row.y));
    EXPECT_TRUE(StepUntil(launcher, [&] { return !main->bHasFocus; }, 2000));
    ASSERT_TRUE(StepUntil(launcher, [&] { return main->bHasFocus; }, 20000, std::chrono::microseconds(1000)));
}

// "RunApp" answering false (the content is not installed) releases the overlay at once and
// leaves both lines connected.
TEST_F(RunContentTest, AStartThatFailsReleasesTheOverlayAndKeepsTheLines)
{
    ScriptedPackagesPlugin plugin;
    plugin.packages.runAnswer = false;
    LauncherFixture::Options options;
    options.plugin = &plugin;
    LauncherFixture launcher(options);
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    LauncherUICommandPost::Instance()->StartShow();
    launcher.Step(1);
    const int connects = plugin.internal.connects;
    const int disconnects = plugin.internal.disconnects;

    PackageManager::Instance()->RunItem("GONE", "com.kestrion.game999");
    launcher.Step(2);
    EXPECT_FALSE(LauncherUICommandPost::Instance()->BusyOverlayShown());
    EXPECT_EQ(plugin.packages.runs, std::vector<std::string>{"com.kestrion.game999"});
    EXPECT_EQ(plugin.internal.disconnects - disconnects, 1);
    EXPECT_EQ(plugin.internal.connects - connects, 1) << "released for the start, taken back at once";
    EXPECT_EQ(plugin.usb.connects - plugin.usb.disconnects, plugin.internal.connects - plugin.internal.disconnects);
    EXPECT_TRUE(launcher.Log().ContainsError("RunApp com.kestrion.game999 answered false"));
}

// A content that starts but never takes the screen does not leave the launcher behind its
// overlay: after 10 s the overlay goes and the lines come back.
TEST_F(RunContentTest, AContentThatNeverTakesTheScreenTimesOut)
{
    ScriptedPackagesPlugin plugin;
    LauncherFixture::Options options;
    options.plugin = &plugin;
    LauncherFixture launcher(options);
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    commandPost->StartShow();
    launcher.Step(1);

    const int connects = plugin.internal.connects;
    const int disconnects = plugin.internal.disconnects;
    PackageManager::Instance()->RunItem("QUIET", "com.kestrion.game100");
    // A content that never takes the screen releases the overlay after 10 s.
    launcher.RunFor(9.5);
    EXPECT_TRUE(commandPost->BusyOverlayShown());
    EXPECT_EQ(plugin.internal.disconnects - disconnects, 2) << "released before the start and after it";
    EXPECT_EQ(plugin.internal.connects, connects);
    launcher.RunFor(1.0);
    EXPECT_FALSE(commandPost->BusyOverlayShown());
    EXPECT_EQ(plugin.internal.connects - connects, 1) << "the lines are the launcher's again";
    EXPECT_EQ(plugin.usb.connects - plugin.usb.disconnects, plugin.internal.connects - plugin.internal.disconnects);
}

// The desktop starts the content's program from its games folder with the COM ports out of use,
// and puts them back in use when the program has ended.
TEST_F(RunContentTest, TheDesktopRunsTheProgramFromTheGamesFolder)
{
    hosttest::TempDir games;
    contentstest::InstallDesktopSamples(games.Path(), {"game001_1.0.2.apk"});
    contentstest::ServerLink server;
    host::ProcessRunner runner;
    AppManager::SetDesktop(&runner, games.Path());
    {
        LauncherFixture launcher;
        server.Attach(launcher);
        contentstest::AttachDesktopRunner(launcher, runner);
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        ASSERT_TRUE(StepUntilListShown(launcher, 0));
        LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
        ASSERT_EQ(contentstest::ShownNames(), std::vector<std::string>{"SNIPER RANGE"});
        const PackageInformation content = commandPost->Packages()[0];
        EXPECT_EQ(content.ver, "1.0.2") << "from the content's manifest";
        EXPECT_EQ(std::filesystem::path(content.package), games.Path() / "game001/bin/start.sh");
        ZRSerialInterface* link = ZRSerialInterface::Instance();
        ASSERT_TRUE(link->m_bActive);

        // The same program name running from another folder does not keep the content from starting.
        hosttest::TempDir elsewhere;
        const std::filesystem::path namesake = elsewhere.Path() / "start.sh";
        std::filesystem::copy_file(content.package, namesake);
        host::ProcessRunner other;
        std::string error;
        ASSERT_TRUE(other.Start(namesake, {}, {}, error)) << error;

        commandPost->StartShow();
        PackageManager::Instance()->RunItem(content.name, content.package);
        ASSERT_FALSE(link->m_bActive) << "the COM ports are the content's: the start was not refused";
        ASSERT_TRUE(StepUntil(launcher, [&] { return !launcher.MainScript()->bHasFocus; }, 200));
        ASSERT_TRUE(StepUntil(launcher, [&] { return launcher.MainScript()->bHasFocus; }, 20000,
                              std::chrono::microseconds(1000)));
        EXPECT_TRUE(link->m_bActive) << "back in use once the program ended";
        EXPECT_EQ(runner.LastExitStatus(), 0);

        // The content's own program already running is refused at once.
        ASSERT_TRUE(other.Start(content.package, {}, {}, error)) << error;
        PackageManager::Instance()->RunItem(content.name, content.package);
        EXPECT_TRUE(link->m_bActive);
        launcher.Step(2);
        EXPECT_FALSE(commandPost->BusyOverlayShown());
        EXPECT_TRUE(launcher.Log().ContainsError(content.package + " is already running"));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (other.IsRunning() && std::chrono::steady_clock::now() < until) {
            other.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }

        // A program outside the games folder is never started.
        PackageManager::Instance()->RunItem("ELSEWHERE", "/bin/true");
        launcher.Step(2);
        EXPECT_TRUE(link->m_bActive);
        EXPECT_FALSE(commandPost->BusyOverlayShown());
        EXPECT_TRUE(launcher.Log().ContainsError("cannot start the content: /bin/true is not a program of the games folder"));
    }
    AppManager::SetDesktop(nullptr, {});
}

}  // namespace
