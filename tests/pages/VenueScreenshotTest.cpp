// The venue's pages from the real renderer, on a desktop with three sample contents and their
// icons from the development content server: the settings with the usage row reached by the
// keypad, the attract loop of an idle command post, and the closed page outside the opening
// hours.

#include "ContentsTestSupport.h"

#include "support/ScreenshotFolder.h"

#include "pages/LauncherUIAttractPage.h"
#include "pages/LauncherUISettingPage.h"
#include "shell/IdleWatch.h"
#include "shell/LauncherMainScript.h"
#include "shell/VenueHours.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using contentstest::StepUntil;
using contentstest::StepUntilListShown;

TEST(VenueScreenshotTest, UsageRowByKeypadAttractLoopAndClosedPage)
{
    hosttest::TempDir games;
    contentstest::InstallDesktopSamples(games.Path(), {"game001_1.0.2.apk", "game003_1.0.5.apk", "game007_1.3.0.apk"});
    contentstest::ServerLink server;
    AppManager::SetDesktop(nullptr, games.Path());
    IdleWatch::SetTimes(0, 60);
    {
        LauncherFixture::Options options;
        options.existingSettings = true;
        LauncherFixture launcher(options);
        server.Attach(launcher);
        ScreenshotFolder camera(launcher);
        int clockAtZero = 12 * 3600;
        std::string error;
        VenueHours::SetHours(*OpeningHours::Parse("09:00-22:00", error), "WE ARE CLOSED\n\n영업 종료");
        VenueHours::Instance()->LocalSecondOfDay = [&] { return clockAtZero + static_cast<int>(launcher.World().Time()); };
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        ASSERT_TRUE(StepUntilListShown(launcher, 0));
        ASSERT_TRUE(StepUntil(launcher, [] {
            const auto& shown = LauncherUICommandPost::Instance()->Packages();
            return shown.size() == 3 &&
                   std::all_of(shown.begin(), shown.end(), [](const PackageInformation& p) { return p.sprite != nullptr; });
        }));
        LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
        LauncherUICommandPost::Instance()->StartShow();
        launcher.OpenInputGate();
        launcher.Step(3);
        LauncherMainScript* script = launcher.MainScript();

        // The gear, then "U" from Language: the usage row, at the bottom of the page.
        for (const char* keys : {"U", "S"}) {
            script->OnKeypadBegan(keys);
            launcher.Step(3);
        }
        ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);
        script->OnKeypadBegan("U");
        launcher.Step(3);
        camera.ShootAndCompare("settings-usage-row-keypad.png");
        LauncherUISettingPage::Instance()->SetProc(1);
        launcher.Step(3);
        ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);

        // A minute without input (this test's setting): the loop starts; the second content,
        // between two fades.
        launcher.RunFor(61);
        ASSERT_TRUE(LauncherUIAttractPage::Instance()->GetActive());
        launcher.RunFor(10);
        EXPECT_EQ(LauncherUIAttractPage::Instance()->nShowIndex, 1);
        EXPECT_EQ(LauncherUIAttractPage::Instance()->ShownName(), LauncherUICommandPost::Instance()->Packages()[1].name);
        camera.ShootAndCompare("attract-loop.png");
        script->OnKeypadBegan("S");
        launcher.Step(3);

        clockAtZero = 22 * 3600 + 30 * 60 - static_cast<int>(launcher.World().Time());
        launcher.Step(3);
        ASSERT_TRUE(launcher.World().FindPath("Canvas/ClosedUIPanel")->ActiveInHierarchy());
        camera.ShootAndCompare("closed-page.png");
    }
    VenueHours::SetHours(OpeningHours(), "CLOSED");
    IdleWatch::SetTimes(IdleWatch::kDefaultIdleReturnSeconds, IdleWatch::kDefaultAttractSeconds);
    AppManager::SetDesktop(nullptr, {});
}

}  // namespace
