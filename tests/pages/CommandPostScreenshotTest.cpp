// A picture of the command post from the real renderer, offline: twelve contents, so the down
// arrow shows; the keypad focus on the third row of the Favorites tab; the ticker running the
// disconnect text once the banner's 15 s have passed. It goes to the folder named by
// VLX_SCREENSHOT_DIR when it is set (docs/screenshots is made this way), else to the run's
// temporary storage, and must match the picture of the same name in docs/screenshots.

#include "ContentsTestSupport.h"

#include "support/ScreenshotFolder.h"

#include "pages/LauncherUICommandPost.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandPostScreenshotTest, OfflineListWithTheFocusOnARow)
{
    contentstest::ScriptedPackagesPlugin plugin;
    for (const char* name : {"SNIPER RANGE", "CLAY SHOOTING", "QUICK DRAW", "ZOMBIE NIGHT", "TARGET PRACTICE",
                             "WILD DUCKS", "TACTICAL DRILL", "BALLOON POP", "SPACE DEFENDER", "SKEET DUEL",
                             "NIGHT PATROL", "APPLE SHOT"}) {
        plugin.packages.Add(name, std::string("com.kestrion.") + name);
    }
    LauncherFixture::Options options;
    options.plugin = &plugin;
    LauncherFixture launcher(options);
    ScreenshotFolder folder(launcher);
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    ASSERT_TRUE(contentstest::StepUntilListShown(launcher, 0));
    LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    commandPost->StartShow();
    launcher.Step(2);
    for (const char* keys : {"D", "D", "D"}) {
        commandPost->OnKeypadBegan(keys);
        launcher.Step(1);
    }
    launcher.RunFor(16.0);
    ASSERT_TRUE(commandPost->notice_Flag);
    folder.ShootAndCompare("command-post-offline.png");
}

}  // namespace
