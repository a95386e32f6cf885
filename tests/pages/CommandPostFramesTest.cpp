// The command post drawn as a window draws it, frame after frame over the frame before and
// only where something changed, against the same frames drawn whole: the list appearing, the
// ticker running, the list paging down row by row, the busy overlay opening and closing.

#include "ContentsTestSupport.h"

#include "host/sdl/FontLibrary.h"
#include "host/sdl/HeadlessFrontend.h"
#include "host/sdl/OffscreenRenderer.h"
#include "host/sdl/SceneRenderer.h"
#include "pages/LauncherUICommandPost.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandPostFramesTest, FramesDrawnOverThePreviousOneMatchFramesDrawnWhole)
{
    contentstest::ScriptedPackagesPlugin plugin;
    for (int i = 0; i < 14; ++i) {
        const std::string name = "CONTENT " + std::to_string(i);
        plugin.packages.Add(name, "com.kestrion.content" + std::to_string(i));
    }
    LauncherFixture::Options options;
    options.plugin = &plugin;
    LauncherFixture launcher(options);
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    ASSERT_TRUE(contentstest::StepUntilListShown(launcher, 0));
    LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    commandPost->StartShow();

    host::sdl::OffscreenRenderer whole(std::make_shared<host::sdl::FontLibrary>());
    whole.Scene().SetPartialFrames(false);
    int frame = 0;
    const auto compare = [&](const char* step, int frames) {
        for (int i = 0; i < frames; ++i, ++frame) {
            launcher.Step(1);
            const auto drawn = launcher.Frontend().Capture(launcher.World());
            ASSERT_TRUE(drawn);
            ASSERT_TRUE(whole.Render(launcher.World()));
            const auto expected = whole.Capture();
            ASSERT_TRUE(drawn->Pixels() == expected->Pixels()) << step << ", frame " << frame;
        }
    };
    compare("the list appears", 4);
    launcher.RunFor(16.0);
    ASSERT_TRUE(commandPost->notice_Flag) << "the ticker runs";
    compare("the ticker runs", 12);
    for (int row = 0; row < 10; ++row) {
        commandPost->OnKeypadBegan("D");
        compare("the focus moves down the list", 4);
    }
    commandPost->PackageCheck(true, "STARTING");
    compare("the busy overlay opens", 8);
    commandPost->PackageCheck(false, std::nullopt);
    compare("the busy overlay closes", 4);
}

}  // namespace
